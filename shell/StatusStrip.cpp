/*
 * Lays out and paints the status strip: a message pane with the progress bar over it, and three
 * panes to its right. Positions are kept in twips; a resize turns the new pixel width into twips,
 * LayOut decides which panes fit and how wide the message pane is, and Place converts the result
 * back to pixels. Texts reach the panes through SetPaneText, which keeps each tooltip in step with
 * what is cut off.
 */
#include "shell/StatusStrip.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include "platform/DesignFace.h"
#include "platform/ProgressBar.h"
#include "platform/ScreenMetrics.h"

namespace tintorel {
namespace {

StatusPane* makePane(QWidget* pParent, const char* sName, const QString& sText) {
    auto* pLabel = new StatusPane(pParent);
    pLabel->setObjectName(sName);
    // A picture name that contains markup is then shown as typed.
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

// Painting and the tooltip both use this result, so the tooltip appears exactly when the painted
// text is shortened.
QString StatusPane::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, TextArea().width()); }

// Use this and not setText(), which would leave the tooltip of the old text in place.
void StatusPane::SetPaneText(const QString& sText) {
    setText(sText);
    UpdateToolTip();
}

void StatusPane::paintEvent(QPaintEvent* pEvent) {
    // QLabel's own paintEvent is bypassed, as it would draw the full text under the shortened one.
    QFrame::paintEvent(pEvent);   // the border
    QPainter cPainter(this);
    cPainter.setPen(palette().color(foregroundRole()));
    cPainter.drawText(TextArea(), static_cast<int>(alignment()), ShownText());
}

void StatusPane::resizeEvent(QResizeEvent* pEvent) {
    QLabel::resizeEvent(pEvent);
    // A new width can change whether the text fits, even though the text is the same.
    UpdateToolTip();
}

// Trimming removes the space that the strip puts before its texts; an empty string clears the
// tooltip.
void StatusPane::UpdateToolTip() { setToolTip(ShownText() != text() ? text().trimmed() : QString()); }

StatusStrip::StatusStrip(QWidget* pParent)
    : QWidget(pParent),
      m_pStatus(makePane(this, "lblStatus", QStringLiteral("Ready."))),
      m_pZoom(makePane(this, "lblZoom", QString())),
      m_pImage(makePane(this, "lblImage", QString())),
      m_pSize(makePane(this, "lblSize", QString())),
      m_pProgress(new ProgressBar(this)) {
    setObjectName("picStatus");
    m_pProgress->setObjectName("prgMain");
    // The bar's saved settings: a smooth bar with the minimum 1, the rest at their defaults.
    PropertyBag cBag;
    cBag.WriteProperty("Smooth", 1, 0);
    cBag.WriteProperty("Min", 1, 0);
    m_pProgress->ReadProperties(cBag);
    m_pProgress->hide();
    // The bar covers the same rectangle as the message pane, so it must be on top to be seen once
    // it is shown.
    m_pProgress->raise();
    setFixedHeight(kHeight / TwipsPerPixelY(this));
    // The zoom pane holds " 1600%" whole: the text, the border on both sides, the indent
    // before the text and a few pixels to spare.
    const QFontMetrics cMetrics(m_pZoom->font());
    const int iZoomPixels = cMetrics.horizontalAdvance(QStringLiteral(" 1600%")) + 2 * m_pZoom->frameWidth() +
                            cMetrics.horizontalAdvance(u'x') / 2 + 4;
    const std::int32_t p = TwipsPerPixel();
    // The order matters: the accessors read index 0 as zoom, 1 as image and 2 as size. The zoom
    // width is a whole number of pixels times p, so Place gets the same pixels back. The two zero
    // left edges are filled in by the loop below.
    m_right = {{m_pZoom, kImageLeft, iZoomPixels * p}, {m_pImage, 0, kSideWidth}, {m_pSize, 0, kSideWidth}};
    for (std::size_t i = 1; i < m_right.size(); ++i)
        m_right[i].lLeft = m_right[i - 1].lLeft + m_right[i - 1].lWidth + 2 * p;
    Place();
}

std::int32_t StatusStrip::RightRoomTwips() const {
    std::int32_t lRoom = 0;
    for (const RightPane& t : m_right) lRoom += t.lWidth + 2 * TwipsPerPixel();
    return lRoom;
}

void StatusStrip::SetZoomText(const QString& sZoom) { m_pZoom->SetPaneText(u' ' + sZoom); }

int StatusStrip::TwipsPerPixel() const { return TwipsPerPixelX(this); }

void StatusStrip::SetStatus(const QString& sMain, const QString& sImage, const QString& sSize) {
    const QString kHash = QStringLiteral("#");
    // A "#" never appears as a pane's text; an empty argument leaves a single space.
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
    const std::int32_t R = RightRoomTwips();
    // Each step stands on its own: a width that comes out negative is skipped.
    if (64 * p > lWidthTwips - R) {
        if (lWidthTwips - 2 * m >= 0) m_lStatusWidth = lWidthTwips - 2 * m;
        m_lProgressWidth = m_lStatusWidth;
        for (auto it = m_right.rbegin(); it != m_right.rend(); ++it) it->pWidget->hide();
    } else {
        for (auto it = m_right.rbegin(); it != m_right.rend(); ++it) it->pWidget->show();
        if (lWidthTwips - 2 * m - R >= 0) m_lStatusWidth = lWidthTwips - 2 * m - R;
        m_lProgressWidth = m_lStatusWidth;
        std::int32_t lLeft = 2 * m + m_lStatusWidth;
        // Continuing the wide example, the panes start at 2160, 2940 and 4485, and the last ends
        // at 6000, the strip's full width.
        for (RightPane& t : m_right) {
            t.lLeft = lLeft + 2 * p;
            lLeft = t.lLeft + t.lWidth;
        }
    }
    Place();
}

// Division drops fractions of a pixel; at 15 twips per pixel the panes sit 4 pixels down and are
// 17 high. Hidden panes are placed too, at their last known edges.
void StatusStrip::Place() {
    const std::int32_t p = TwipsPerPixel();
    const std::int32_t pY = TwipsPerPixelY(this);
    const int iTop = kPaneTop / pY;
    const int iHeight = kPaneHeight / pY;
    m_pStatus->setGeometry(m_lStatusLeft / p, iTop, m_lStatusWidth / p, iHeight);
    m_pProgress->setGeometry(m_lStatusLeft / p, iTop, m_lProgressWidth / p, iHeight);
    for (const RightPane& t : m_right) t.pWidget->setGeometry(t.lLeft / p, iTop, t.lWidth / p, iHeight);
}

void StatusStrip::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    LayOut(pEvent->size().width() * TwipsPerPixel());
}

}  // namespace tintorel
