#include "dialogs/ElidingList.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tintorel {

ElidingList::ElidingList(QWidget* pParent) : QComboBox(pParent) {
    setProperty("tintorelElides", true);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { UpdateToolTip(); });
}

QRect ElidingList::TextArea() const {
    QStyleOptionComboBox cOption;
    initStyleOption(&cOption);
    // The entry is drawn one pixel inside the edit field on each side.
    return style()->subControlRect(QStyle::CC_ComboBox, &cOption, QStyle::SC_ComboBoxEditField, this).adjusted(1, 0, -1, 0);
}

QString ElidingList::ShownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, TextArea().width());
}

void ElidingList::paintEvent(QPaintEvent*) {
    // As QComboBox paints itself, with the entry's text cut to the box.
    QStylePainter cPainter(this);
    QStyleOptionComboBox cOption;
    initStyleOption(&cOption);
    cPainter.drawComplexControl(QStyle::CC_ComboBox, cOption);
    cOption.currentText = ShownText();
    cPainter.drawControl(QStyle::CE_ComboBoxLabel, cOption);
}

void ElidingList::resizeEvent(QResizeEvent* pEvent) {
    QComboBox::resizeEvent(pEvent);
    UpdateToolTip();
}

void ElidingList::UpdateToolTip() { setToolTip(ShownText() != currentText() ? currentText() : QString()); }

}  // namespace tintorel
