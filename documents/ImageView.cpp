#include "documents/ImageView.h"

#include <cmath>
#include <utility>

#include <QEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include "pixel/cDIBSection.h"

namespace tintorel {

// Worked out in twips and divided by the twips per pixel, the maxima are the same whole
// numbers as in pixels, so the layout is computed in pixels directly.
ScrollLayout ComputeScrollLayout(int W, int H, int PW, int PH, int V, int S) {
    ScrollLayout t;
    t.bHorizontal = W - V < PW;
    t.bVertical = H - S < PH;
    if (t.bHorizontal) {
        t.iHorizontalMax = t.bVertical ? PW - W + V : PW - W;
        t.horizontalRect = QRect(0, H - S, t.bVertical ? W - V : W, S);
    }
    if (t.bVertical) {
        t.iVerticalMax = t.bHorizontal ? PH - H + S : PH - H;
        t.verticalRect = QRect(W - V, 0, V, t.bHorizontal ? H - S : H);
    }
    return t;
}

QImage DisplayImage(const cDIBSection& cBuffer) {
    if (!cBuffer.HasPixels()) return {};
    const QImage cWrap(cBuffer.DIBSectionBitsPtr(), cBuffer.Width(), cBuffer.Height(), cBuffer.BytesPerScanLine(),
                       QImage::Format_BGR888);
    QImage cImage = cWrap.convertToFormat(QImage::Format_RGB32);
    cImage.mirror(false, true);   // memory row 0 is the bottom row
    return cImage;
}

PictureBox::PictureBox(QWidget* pParent) : QWidget(pParent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void PictureBox::SetPicture(QImage cPicture) {
    m_cPicture = std::move(cPicture);
    resize(PictureSize());
    update();
}

QSize PictureBox::PictureSize() const {
    if (m_cPicture.isNull()) return {0, 0};
    const qreal rRatio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    return {static_cast<int>(std::ceil(m_cPicture.width() / rRatio)),
            static_cast<int>(std::ceil(m_cPicture.height() / rRatio))};
}

void PictureBox::paintEvent(QPaintEvent* pEvent) {
    QPainter painter(this);
    if (m_cPicture.isNull()) return;
    // One device pixel per picture pixel, whatever the screen's scale.
    m_cPicture.setDevicePixelRatio(devicePixelRatioF());
    painter.setClipRegion(pEvent->region());
    painter.drawImage(QPointF(0, 0), m_cPicture);
}

ImageView::ImageView(QWidget* pParent)
    : QFrame(pParent),
      m_pInner(new QWidget(this)),
      m_pPicture(new PictureBox(m_pInner)),
      m_pHorizontal(new QScrollBar(Qt::Horizontal, m_pInner)),
      m_pVertical(new QScrollBar(Qt::Vertical, m_pInner)),
      m_pCorner(new QWidget(m_pInner)) {
    m_pCorner->setAutoFillBackground(true);
    m_pCorner->setBackgroundRole(QPalette::Button);
    m_pCorner->hide();
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_pInner->setObjectName("picScrollBoxInner");
    m_pPicture->setObjectName("picImage");
    m_pHorizontal->setObjectName("hscScroll");
    m_pVertical->setObjectName("vscScroll");
    for (QScrollBar* pBar : {m_pHorizontal, m_pVertical}) {
        pBar->setRange(0, 0);
        pBar->setSingleStep(32);
        pBar->setPageStep(1);
        pBar->hide();
    }
    // The bars keep their platform thickness; the layout rules use whatever it is.
    m_pHorizontal->resize(m_pHorizontal->sizeHint().width(), m_pHorizontal->sizeHint().height());
    m_pVertical->resize(m_pVertical->sizeHint().width(), m_pVertical->sizeHint().height());
    m_pPicture->move(0, 0);
    connect(m_pHorizontal, &QScrollBar::valueChanged, this,
            [this](int iValue) { m_pPicture->move(-iValue, m_pPicture->y()); });
    connect(m_pVertical, &QScrollBar::valueChanged, this,
            [this](int iValue) { m_pPicture->move(m_pPicture->x(), -iValue); });
    m_pInner->installEventFilter(this);
}

void ImageView::Render(const cDIBSection& cBuffer) {
    m_pPicture->SetPicture(DisplayImage(cBuffer));
    m_pPicture->update();
}

void ImageView::resizeEvent(QResizeEvent* pEvent) {
    QFrame::resizeEvent(pEvent);
    m_pInner->setGeometry(contentsRect());
}

bool ImageView::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pInner && pEvent->type() == QEvent::Resize) LayOutScrollBars();
    return QFrame::eventFilter(pWatched, pEvent);
}

// A scroll bar's maximum may be below its minimum of 0, as the window system allows; Qt's
// bars need minimum <= maximum, so such a bar runs from the maximum to 0, drawn reversed so
// that 0 stays at the start.
void ImageView::SetBarMaximum(QScrollBar* pBar, int iMax) {
    if (iMax >= 0) {
        pBar->setInvertedAppearance(false);
        pBar->setInvertedControls(false);
        pBar->setRange(0, iMax);
    } else {
        pBar->setInvertedAppearance(true);
        pBar->setInvertedControls(true);
        pBar->setRange(iMax, 0);
    }
}

void ImageView::LayOutScrollBars() {
    const int W = m_pInner->width();
    const int H = m_pInner->height();
    const QSize cPicture = m_pPicture->PictureSize();
    const int V = m_pVertical->width();
    const int S = m_pHorizontal->height();
    const ScrollLayout t = ComputeScrollLayout(W, H, cPicture.width(), cPicture.height(), V, S);
    m_pHorizontal->setVisible(t.bHorizontal);
    m_pVertical->setVisible(t.bVertical);
    // A step whose size comes out negative (a frame smaller than the bars) is skipped.
    if (t.bHorizontal) {
        SetBarMaximum(m_pHorizontal, t.iHorizontalMax);
        m_pHorizontal->setSingleStep(32);
        if (t.horizontalRect.width() >= 0 && t.horizontalRect.top() >= 0) m_pHorizontal->setGeometry(t.horizontalRect);
    }
    if (t.bVertical) {
        SetBarMaximum(m_pVertical, t.iVerticalMax);
        m_pVertical->setSingleStep(32);
        if (t.verticalRect.height() >= 0 && t.verticalRect.left() >= 0) m_pVertical->setGeometry(t.verticalRect);
    }
    m_pCorner->setVisible(t.bHorizontal && t.bVertical);
    if (t.bHorizontal && t.bVertical) m_pCorner->setGeometry(W - V, H - S, V, S);
    m_pHorizontal->raise();
    m_pVertical->raise();
    m_pCorner->raise();
}

}  // namespace tintorel
