/*
 * Measures whether each control's text fits the room its style leaves for it, and shrinks the
 * fonts until it does. FitDialogFonts applies a reduction, then asks ClippedTexts, which walks the
 * child widgets and passes each through controlFits to the measuring function for its kind. Two
 * dynamic properties keep state on the widgets themselves: one exempts a control from measuring,
 * the other remembers its unreduced point size. Texts and geometry must be in place before
 * fitting, since both are measured as they stand.
 */
#include "dialogs/TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QVariant>

namespace tintorel {
namespace {

constexpr const char* kUserText = "tintorelUserText";
constexpr const char* kDesignPoints = "tintorelDesignPoints";
constexpr double kMostSmaller = 1.0;
constexpr double kStep = 0.25;

// The text as shown: "&" marks an access key, "&&" is a literal "&".
QString shown(const QString& sText) {
    QString s;
    for (qsizetype i = 0; i < sText.size(); ++i) {
        // Skipping the marker and copying what follows turns "&Uniform" into "Uniform" and "A&&B"
        // into "A&B"; a lone "&" at the very end is kept.
        if (sText[i] == u'&' && i + 1 < sText.size()) ++i;
        s += sText[i];
    }
    return s;
}

bool fitsWidth(const QFontMetrics& fm, const QString& sText, int iWidth) {
    return fm.horizontalAdvance(sText) <= iWidth;
}

bool labelFits(const QLabel& cLabel) {
    if (cLabel.text().isEmpty()) return true;
    const QFontMetrics fm(cLabel.font());
    // Without a buddy a label draws "&" as it is, so there it has to be measured too.
    const QString sText = cLabel.buddy() != nullptr ? shown(cLabel.text()) : cLabel.text();
    QRect cArea = cLabel.contentsRect().adjusted(cLabel.margin(), cLabel.margin(), -cLabel.margin(), -cLabel.margin());
    int iIndent = cLabel.indent();
    // With a negative indent, a framed QLabel insets its text by half the width of an "x", which
    // is lost to the text.
    if (iIndent < 0 && cLabel.frameWidth() > 0) iIndent = fm.horizontalAdvance(u'x') / 2;
    if (iIndent > 0) cArea.adjust(cLabel.alignment() & Qt::AlignLeft ? iIndent : 0, 0,
                                  cLabel.alignment() & Qt::AlignRight ? -iIndent : 0, 0);
    if (!cLabel.wordWrap()) return fitsWidth(fm, sText, cArea.width()) && fm.height() <= cArea.height();
    // The text is wrapped at the area's width, so the width test below catches a single word too
    // long to break, and the height test catches too many lines.
    const QRect cNeeded = fm.boundingRect(cArea, static_cast<int>(cLabel.alignment()) | Qt::TextWordWrap, sText);
    return cNeeded.width() <= cArea.width() && cNeeded.height() <= cArea.height();
}

bool buttonFits(const QAbstractButton& cButton) {
    if (cButton.text().isEmpty()) return true;
    QStyleOptionButton cOption;
    cOption.initFrom(&cButton);
    cOption.text = cButton.text();
    QStyle::SubElement eContents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(&cButton) != nullptr) eContents = QStyle::SE_CheckBoxContents;
    if (qobject_cast<const QRadioButton*>(&cButton) != nullptr) eContents = QStyle::SE_RadioButtonContents;
    const QRect cArea = cButton.style()->subElementRect(eContents, &cOption, &cButton);
    const QFontMetrics fm(cButton.font());
    // Check boxes and option buttons draw their text from the contents' left edge.
    const int iNeeded = fm.horizontalAdvance(shown(cButton.text()));
    return iNeeded <= cArea.width() && fm.height() <= cButton.height();
}

bool groupFits(const QGroupBox& cGroup) {
    if (cGroup.title().isEmpty()) return true;
    const QFontMetrics fm(cGroup.font());
    return fitsWidth(fm, shown(cGroup.title()), cGroup.width());
}

bool listFits(const QComboBox& cList, QString& sCut) {
    if (cList.isEditable()) return true;   // its text is typed into the box
    QStyleOptionComboBox cOption;
    cOption.initFrom(&cList);
    cOption.editable = false;
    cOption.frame = cList.hasFrame();
    cOption.subControls = QStyle::SC_All;
    // The entry is drawn one pixel inside the edit field on each side.
    const int iField =
        cList.style()->subControlRect(QStyle::CC_ComboBox, &cOption, QStyle::SC_ComboBoxEditField, &cList).width() - 2;
    // Where the list pops up over the box, Qt makes it as wide as its longest entry; otherwise
    // it drops down at the box's width.
    const bool bWidens = cList.style()->styleHint(QStyle::SH_ComboBox_Popup, &cOption, &cList) != 0;
    // A drop-down not yet laid out may have no viewport width; the box's own width then stands in
    // for it.
    const int iDropped = cList.view()->viewport()->width() > 0 ? cList.view()->viewport()->width() : cList.width();
    // A closed box that elides its entry shows the whole of it as a tooltip.
    const bool bElides = cList.property("tintorelElides").toBool();
    const QFontMetrics fm(cList.font());
    for (int i = 0; i < cList.count(); ++i) {
        const int iNeeded = fm.horizontalAdvance(cList.itemText(i));
        // An entry has to show whole both closed and dropped down; each test is waived where
        // eliding or a widening popup deals with long entries.
        const bool bClosed = bElides || iNeeded <= iField;
        const bool bOpen = bWidens || iNeeded <= iDropped;
        if (!bClosed || !bOpen) {
            sCut = cList.itemText(i);
            return false;
        }
    }
    return true;
}

// Whether a control's text fits; sCut gets the text that does not.
bool controlFits(const QWidget& cControl, QString& sCut) {
    if (const auto* pLabel = qobject_cast<const QLabel*>(&cControl)) {
        // Filled in before the test, so sCut names a cut text only when the result is false.
        sCut = pLabel->text();
        return labelFits(*pLabel);
    }
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(&cControl)) {
        sCut = pButton->text();
        return buttonFits(*pButton);
    }
    if (const auto* pGroup = qobject_cast<const QGroupBox*>(&cControl)) {
        sCut = pGroup->title();
        return groupFits(*pGroup);
    }
    if (const auto* pList = qobject_cast<const QComboBox*>(&cControl)) return listFits(*pList, sCut);
    return true;
}

// The first call records the design size and each call subtracts from that, not from the current
// font, so reductions do not add up: 8.25 points with dSmaller 0.5 gives 7.75, whatever was set
// before.
void setPoints(QWidget& cWidget, double dSmaller) {
    if (!cWidget.property(kDesignPoints).isValid()) cWidget.setProperty(kDesignPoints, cWidget.font().pointSizeF());
    QFont cFont = cWidget.font();
    cFont.setPointSizeF(cWidget.property(kDesignPoints).toDouble() - dSmaller);
    cWidget.setFont(cFont);
}

}  // namespace

void MarkUserText(QWidget* pControl) { pControl->setProperty(kUserText, true); }

QStringList ClippedTexts(const QWidget& cWindow) {
    QStringList cut;
    for (const QWidget* pControl : cWindow.findChildren<QWidget*>()) {
        // isHidden rather than isVisible: the children of a window not yet shown are not visible,
        // but must still be measured.
        if (pControl->isHidden() || pControl->property(kUserText).toBool()) continue;
        QString sText;
        if (!controlFits(*pControl, sText)) cut << pControl->objectName() + QStringLiteral(": ") + sText;
    }
    return cut;
}

double FitDialogFonts(QWidget& cWindow) {
    QList<QWidget*> own{&cWindow};
    // Controls without a font of their own inherit the window's and shrink along with it, so only
    // those with a font set on them need adjusting one by one.
    for (QWidget* pControl : cWindow.findChildren<QWidget*>())
        if (pControl->testAttribute(Qt::WA_SetFont)) own << pControl;
    double dSmaller = 0.0;
    for (;; dSmaller += kStep) {
        for (QWidget* pWidget : own) setPoints(*pWidget, dSmaller);
        // Tries 0, 0.25, 0.5, 0.75 and 1 point smaller. The last is kept without measuring, since
        // 1.25 would pass the limit. A repeated call starts from the design size again, so fonts
        // can also grow back.
        if (dSmaller + kStep > kMostSmaller + 1e-9 || ClippedTexts(cWindow).isEmpty()) break;
    }
    return dSmaller;
}

}  // namespace tintorel
