#include "shell/StatusStrip.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "platform/DesignFace.h"
#include "platform/ProgressBar.h"
#include "platform/ScreenMetrics.h"

namespace tintorel {
namespace {

StatusPane* makePane(QWidget* pParent, const char* sName, const QString& sText) {
    auto* pLabel = new StatusPane(pParent);
    pLabel->setObjectName(sName);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setFrameStyle(QFrame::Box | QFrame::Plain);   // single-line border
    pLabel->setLineWidth(1);
    pLabel->setFont(DesignFont(8.25));
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pLabel->SetPaneText(sText);
    return pLabel;
}

}  // namespace

QRect StatusPane::TextArea() const {
    // Where QLabel puts a framed label's text: inside the frame, half an "x" in.
    const int iIndent = indent() >= 0 ? indent() : (frameWidth() > 0 ? fontMetrics().horizontalAdvance(u'x') / 2 : 0);
    return contentsRect().adjusted(margin() + iIndent, margin(), -margin(), -margin());
}

QString StatusPane::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, TextArea().width()); }

void StatusPane::SetPaneText(const QString& sText) {
    setText(sText);
    UpdateToolTip();
}

void StatusPane::paintEvent(QPaintEvent* pEvent) {
    QFrame::paintEvent(pEvent);   // the border
    QPainter cPainter(this);
    cPainter.setPen(palette().color(foregroundRole()));
    cPainter.drawText(TextArea(), static_cast<int>(alignment()), ShownText());
}

void StatusPane::resizeEvent(QResizeEvent* pEvent) {
    QLabel::resizeEvent(pEvent);
    UpdateToolTip();
}

void StatusPane::UpdateToolTip() { setToolTip(ShownText() != text() ? text().trimmed() : QString()); }

StatusStrip::StatusStrip(QWidget* pParent)
    : QWidget(pParent),
      m_pStatus(makePane(this, "lblStatus", QStringLiteral("Ready."))),
      m_pImage(makePane(this, "lblImage", QString())),
      m_pSize(makePane(this, "lblSize", QString())),
      m_pProgress(new ProgressBar(this)),
      m_pCancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName("picStatus");
    m_pProgress->setObjectName("prgMain");
    // The bar's saved settings: a smooth bar with the minimum 1, the rest at their defaults.
    PropertyBag cBag;
    cBag.WriteProperty("Smooth", 1, 0);
    cBag.WriteProperty("Min", 1, 0);
    m_pProgress->ReadProperties(cBag);
    m_pProgress->hide();
    m_pProgress->raise();
    m_pCancel->setObjectName("cmdCancel");
    m_pCancel->setFont(DesignFont(8.25));
    m_pCancel->setFocusPolicy(Qt::NoFocus);   // the keys stay with the pictures
    m_pCancel->hide();
    setFixedHeight(kHeight / TwipsPerPixelY(this));
    Place();
}

int StatusStrip::TwipsPerPixel() const { return TwipsPerPixelX(this); }

void StatusStrip::SetStatus(const QString& sMain, const QString& sImage, const QString& sSize) {
    const QString kHash = QStringLiteral("#");
    if (sMain != kHash) m_pStatus->SetPaneText(u' ' + sMain);
    if (sImage != kHash) m_pImage->SetPaneText(u' ' + sImage);
    if (sSize != kHash) m_pSize->SetPaneText(u' ' + sSize);
}

void StatusStrip::RepaintNow() {
    if (isVisible()) repaint();   // the panes and the bar with it
}

void StatusStrip::LayOut(std::int32_t lWidthTwips) {
    const std::int32_t p = TwipsPerPixel();
    const std::int32_t m = m_lStatusLeft;
    const auto R = static_cast<std::int32_t>(std::nearbyint(double(kSideWidth) + kSideWidth + 4.0 * p));
    // Each step stands on its own: a width that comes out negative is skipped.
    if (64 * p > lWidthTwips - R) {
        if (lWidthTwips - 2 * m >= 0) m_lStatusWidth = lWidthTwips - 2 * m;
        m_lProgressWidth = m_lStatusWidth;
        m_pSize->hide();
        m_pImage->hide();
    } else {
        m_pSize->show();
        m_pImage->show();
        if (lWidthTwips - 2 * m - R >= 0) m_lStatusWidth = lWidthTwips - 2 * m - R;
        m_lProgressWidth = m_lStatusWidth;
        m_lImageLeft = 2 * m + m_lStatusWidth + 2 * p;
        m_lSizeLeft = m_lImageLeft + kSideWidth + 2 * p;
    }
    Place();
}

void StatusStrip::Place() {
    const std::int32_t p = TwipsPerPixel();
    const std::int32_t pY = TwipsPerPixelY(this);
    const int iTop = kPaneTop / pY;
    const int iHeight = kPaneHeight / pY;
    m_pStatus->setGeometry(m_lStatusLeft / p, iTop, m_lStatusWidth / p, iHeight);
    m_pProgress->setGeometry(m_lStatusLeft / p, iTop, m_lProgressWidth / p, iHeight);
    m_pImage->setGeometry(m_lImageLeft / p, iTop, kSideWidth / p, iHeight);
    m_pSize->setGeometry(m_lSizeLeft / p, iTop, kSideWidth / p, iHeight);
    if (m_pCancel->isVisibleTo(this)) {
        const int iLeft = m_lStatusLeft / p;
        const int iWidth = m_lProgressWidth / p;
        const int iButton = std::min(m_pCancel->sizeHint().width(), iWidth / 3);
        const int iBar = iWidth / 2;
        m_pProgress->setGeometry(iLeft + iBar, iTop, iWidth - iBar - iButton, iHeight);
        m_pCancel->setGeometry(iLeft + iWidth - iButton, iTop, iButton, iHeight);
        m_pCancel->raise();
    }
}

void StatusStrip::SetCancelShown(bool bShown) {
    m_pCancel->setVisible(bShown);
    Place();
}

void StatusStrip::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    LayOut(pEvent->size().width() * TwipsPerPixel());
}

}  // namespace tintorel
