/*
 * Shows a picture in a scrollable, zoomable frame. Render turns the buffer into an upright 32-bit
 * image, hands it to the picture box and lays out the bars; the bars' values are the only scroll
 * state, and their valueChanged handlers move the box to match. Keys, wheel and middle-button
 * drags therefore act by setting bar values or the zoom. Whatever changes the picture's size, the
 * zoom or the inner frame's size must be followed by LayOutScrollBars, which sets the ranges that
 * later values are held to. Painting works in device pixels, while layout works in logical ones.
 */
#include "documents/ImageView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "documents/ViewZoom.h"
#include "host/core/thread_pool.h"
#include "pixel/cDIBSection.h"

namespace tintorel {
namespace {

constexpr int kWheelNotch = 120;   // eighths of a degree in one notch of a usual wheel

// The keys and the wheel scroll only a bar that has something to scroll: one whose maximum
// is above 0 (a bar whose maximum is 0 or below shows a picture that fits all but).
bool canScroll(const QScrollBar* pBar) { return pBar->isVisibleTo(pBar->parentWidget()) && pBar->maximum() > 0; }

void scrollBy(QScrollBar* pBar, int iDelta) {
    if (canScroll(pBar)) pBar->setValue(pBar->value() + iDelta);
}

void scrollTo(QScrollBar* pBar, int iValue) {
    if (canScroll(pBar)) pBar->setValue(iValue);
}

}  // namespace

// Worked out in twips and divided by the twips per pixel, the maxima are the same whole
// numbers as in pixels, so the layout is computed in pixels directly.
ScrollLayout ComputeScrollLayout(int W, int H, int PW, int PH, int V, int S) {
    // For a 200 x 100 frame, bars 16 thick and a 190 x 300 picture, both bars show: 184 < 190 and
    // 84 < 300. The horizontal maximum is 190 - 200 + 16 = 6, just what the 184 pixels left of the
    // vertical bar cannot show. With a picture only 50 high the vertical bar goes, and the
    // horizontal maximum becomes 190 - 200 = -10.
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

QImage DisplayImage(const cDIBSection& cBuffer, int iThreads) {
    if (!cBuffer.HasPixels()) return {};
    const int iWidth = cBuffer.Width(), iHeight = cBuffer.Height();
    QImage cImage(iWidth, iHeight, QImage::Format_RGB32);
    if (cImage.isNull()) return {};
    const std::uint8_t* pBits = cBuffer.DIBSectionBitsPtr();
    const std::size_t uStride = static_cast<std::size_t>(cBuffer.BytesPerScanLine());
    // Memory row 0 is the bottom row. Blue, green, red bytes are already a 32-bit pixel's
    // first three bytes on this little-endian platform: each pixel is read as 4 bytes and
    // its fourth made opaque, the last of a row byte by byte (it may end the buffer). Rows
    // are done in bands on the threads (bits() detaches once, here, before they start).
    std::uint8_t* pImageBits = cImage.bits();
    const std::size_t uImageStride = static_cast<std::size_t>(cImage.bytesPerLine());
    // The second argument stands for about 262144 pixels' worth of rows: 262 rows at a width of
    // 1000. The floor of 1 keeps it from becoming 0 for wider pictures. Each output row is written
    // from one source row alone, so bands share no written memory.
    detail::ParallelRanges(iHeight, std::max(1, (1 << 18) / iWidth), iThreads, [&](std::int64_t y0, std::int64_t y1) {
        for (std::int64_t y = y0; y < y1; ++y) {
            const std::uint8_t* pRow = pBits + uStride * static_cast<std::size_t>(iHeight - 1 - y);
            auto* pOut = reinterpret_cast<std::uint32_t*>(pImageBits + uImageStride * static_cast<std::size_t>(y));
            for (int x = 0; x + 1 < iWidth; ++x) {
                std::uint32_t uPixel;
                std::memcpy(&uPixel, pRow + 3 * x, 4);
                pOut[x] = uPixel | 0xff000000u;
            }
            const std::uint8_t* pLast = pRow + 3 * (iWidth - 1);
            pOut[iWidth - 1] = 0xff000000u | std::uint32_t{pLast[2]} << 16 | std::uint32_t{pLast[1]} << 8 | pLast[0];
        }
    });
    return cImage;
}

PictureBox::PictureBox(QWidget* pParent) : QWidget(pParent) {
    // Qt does not erase the widget before a paint, so each paint has to cover the whole area asked
    // for; that is why DrawDevicePixels also fills what lies beyond the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

// The zoom is kept, so the widget takes the new picture's size at the old zoom. The overlay is
// dropped because its position and pixels belonged to the picture being replaced.
void PictureBox::SetPicture(QImage cPicture) {
    m_cPicture.SetImage(std::move(cPicture));
    m_cOverlay = {};
    resize(PictureSize());
    update();
}

void PictureBox::SetZoom(double dZoom) {
    m_dZoom = dZoom;
    resize(PictureSize());
    update();
}

QSize PictureBox::PictureSize() const {
    if (m_cPicture.IsNull()) return {0, 0};
    return ZoomedSize(m_cPicture.Size(), m_dZoom, devicePixelRatioF());
}

void PictureBox::SetOverlay(const QRect& pictureRegion, QImage cImage) {
    m_overlayAt = pictureRegion.topLeft();
    // An image whose size differs from the region's becomes a null overlay, which also removes the
    // one shown before.
    m_cOverlay.SetImage(cImage.size() == pictureRegion.size() ? std::move(cImage) : QImage());
    update();
}

void PictureBox::SetOverlay(QPoint at, ViewPicture cOverlay) {
    m_overlayAt = at;
    m_cOverlay = std::move(cOverlay);
    update();
}

void PictureBox::ClearOverlay() {
    if (m_cOverlay.IsNull()) return;
    m_cOverlay = {};
    update();
}

void PictureBox::DrawDevicePixels(QPainter& cPainter, const QRect& device) const {
    // The widget is rounded up to whole logical pixels; the sliver beyond the picture's last
    // device pixel gets the background.
    const QSize picture = m_cPicture.Size();
    // The small subtraction stops rounding noise from adding a pixel: 100 * 1.1 comes out as
    // 110.00000000000001 in doubles, which ceil alone would turn into 111.
    const QRect drawn(0, 0, static_cast<int>(std::ceil(picture.width() * m_dZoom - 1e-7)),
                      static_cast<int>(std::ceil(picture.height() * m_dZoom - 1e-7)));
    const QRegion rest = QRegion(device).subtracted(drawn);
    for (const QRect& r : rest) cPainter.fillRect(r, palette().color(QPalette::Window));
    m_cPicture.Draw(cPainter, m_dZoom, device);
    if (m_cOverlay.IsNull()) return;
    const QPointF at(m_overlayAt.x() * m_dZoom, m_overlayAt.y() * m_dZoom);
    const QPoint whole(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    cPainter.save();
    cPainter.translate(at);
    m_cOverlay.Draw(cPainter, m_dZoom, device.translated(-whole));
    cPainter.restore();
}

void PictureBox::paintEvent(QPaintEvent* pEvent) {
    QPainter cPainter(this);
    const qreal rRatio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    const QRect logical = pEvent->rect();
    // The area is rounded outwards so that device pixels only partly inside it are drawn too. At a
    // ratio of 1.5, logical pixels 1 to 3 become device pixels 1 up to but not including 6. The +
    // 1 below is there because QRect's right and bottom are inclusive.
    const int x0 = static_cast<int>(std::floor(logical.left() * rRatio));
    const int y0 = static_cast<int>(std::floor(logical.top() * rRatio));
    const int x1 = static_cast<int>(std::ceil((logical.right() + 1) * rRatio));
    const int y1 = static_cast<int>(std::ceil((logical.bottom() + 1) * rRatio));
    // Drawn in device pixels, whatever the screen's scale.
    cPainter.scale(1 / rRatio, 1 / rRatio);
    DrawDevicePixels(cPainter, QRect(x0, y0, x1 - x0, y1 - y0));
}

// The child widgets are owned through Qt's parent links, so the raw pointers need no delete.
// Picture, bars and corner are siblings inside m_pInner, which lets one coordinate system serve
// the layout, the anchors and the visible area.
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
    setFocusPolicy(Qt::StrongFocus);
    m_pInner->setObjectName("picScrollBoxInner");
    m_pPicture->setObjectName("picImage");
    m_pHorizontal->setObjectName("hscScroll");
    m_pVertical->setObjectName("vscScroll");
    for (QScrollBar* pBar : {m_pHorizontal, m_pVertical}) {
        pBar->setRange(0, 0);
        pBar->setSingleStep(32);
        pBar->setPageStep(1);
        pBar->setFocusPolicy(Qt::NoFocus);
        pBar->hide();
        // With the filter on the bars as well, a wheel turn over a bar goes through Wheel, so Ctrl
        // zooms there too.
        pBar->installEventFilter(this);
    }
    // The bars keep their platform thickness; the layout rules use whatever it is.
    m_pHorizontal->resize(m_pHorizontal->sizeHint().width(), m_pHorizontal->sizeHint().height());
    m_pVertical->resize(m_pVertical->sizeHint().width(), m_pVertical->sizeHint().height());
    m_pPicture->move(0, 0);
    connect(m_pHorizontal, &QScrollBar::valueChanged, this, [this](int iValue) {
        // A bar with a negative maximum can hold a negative value; -10 puts the picture 10 pixels
        // right of the frame's edge.
        m_pPicture->move(-iValue, m_pPicture->y());
        emit VisibleAreaChanged();
    });
    connect(m_pVertical, &QScrollBar::valueChanged, this, [this](int iValue) {
        m_pPicture->move(m_pPicture->x(), -iValue);
        emit VisibleAreaChanged();
    });
    m_pInner->installEventFilter(this);
    m_pPicture->installEventFilter(this);
}

void ImageView::Render(const cDIBSection& cBuffer) {
    const QSize before = m_pPicture->Picture().size();
    m_pPicture->SetPicture(DisplayImage(cBuffer));
    LayOutScrollBars();
    const QSize after = m_pPicture->Picture().size();
    // The signal comes after the layout, so a listener finds the bars already fitted to the new
    // size.
    if (after != before) emit PictureSizeChanged(after);
}

void ImageView::resizeEvent(QResizeEvent* pEvent) {
    QFrame::resizeEvent(pEvent);
    // A change of the inner widget's size reaches LayOutScrollBars through eventFilter, so no
    // direct call is needed here.
    m_pInner->setGeometry(contentsRect());
}

double ImageView::FitZoom() const {
    // Both bars' thicknesses are taken off even when the bars are hidden, because
    // ComputeScrollLayout decides in the same way whether a bar shows. An 816 x 616 inner frame
    // with bars 16 thick leaves 800 x 600.
    const QSize room(m_pInner->width() - m_pVertical->width(), m_pInner->height() - m_pHorizontal->height());
    return tintorel::FitZoom(m_pPicture->Picture().size(), room, devicePixelRatioF());
}

QSize ImageView::ChromeSize() const {
    const int iBorder = 2 * frameWidth();
    return {iBorder + m_pVertical->width(), iBorder + m_pHorizontal->height()};
}

void ImageView::SetZoom(double dZoom, QPointF anchor) {
    // Clamping comes before the comparison, so a further zoom step at a limit changes nothing and
    // emits nothing.
    dZoom = ClampZoom(dZoom);
    const double dOld = Zoom();
    if (dZoom == dOld) return;
    // The offset must be read before the layout, since new ranges may clamp the bars' values and
    // lose the old position. The new values are set after it, so that they are held to the new
    // ranges and not the old ones.
    const QPoint offset(m_pHorizontal->value(), m_pVertical->value());
    m_pPicture->SetZoom(dZoom);
    LayOutScrollBars();
    const QPoint to = ZoomAbout(offset, anchor, dOld, dZoom);
    // A picture that now fits goes back to the frame's corner.
    m_pHorizontal->setValue(m_pHorizontal->isVisibleTo(this) ? to.x() : 0);
    m_pVertical->setValue(m_pVertical->isVisibleTo(this) ? to.y() : 0);
    emit ZoomChanged(dZoom);
}

void ImageView::SetZoom(double dZoom) {
    // The anchor is the middle of the part of the frame that the picture covers: a picture 100
    // wide at the left of a 400-wide frame is anchored at 50, not 200. When none of it is in view,
    // the frame's top left corner serves.
    const QRect visible = m_pInner->rect().intersected(m_pPicture->geometry());
    SetZoom(dZoom, visible.isEmpty() ? QPointF() : QRectF(visible).center());
}

void ImageView::ZoomIn() { SetZoom(tintorel::ZoomIn(Zoom())); }
void ImageView::ZoomOut() { SetZoom(tintorel::ZoomOut(Zoom())); }
void ImageView::ActualPixels() { SetZoom(1.0); }
void ImageView::FitInWindow() { SetZoom(FitZoom(), QPointF()); }

QRect ImageView::VisiblePictureRect() const {
    QRect frame = m_pInner->rect();
    // QRect's right edge is inclusive, hence the - 1. isVisibleTo asks whether the bar would show
    // with this view, so the answer also holds while the window itself is hidden.
    if (m_pVertical->isVisibleTo(this)) frame.setRight(m_pVertical->x() - 1);
    if (m_pHorizontal->isVisibleTo(this)) frame.setBottom(m_pHorizontal->y() - 1);
    const QRect logical = frame.intersected(m_pPicture->geometry()).translated(-m_pPicture->pos());
    if (logical.isEmpty()) return {};
    const double dPerLogical = devicePixelRatioF() / Zoom();   // picture pixels per logical pixel
    // The edges are rounded outwards so that partly visible picture pixels count. At a device
    // ratio of 2 and zoom 0.5 there are 4 picture pixels per logical pixel, so logical columns 10
    // to 19 give picture columns 40 to 79. The final intersection cuts off what the rounding adds
    // beyond the picture.
    const int x0 = static_cast<int>(std::floor(logical.left() * dPerLogical));
    const int y0 = static_cast<int>(std::floor(logical.top() * dPerLogical));
    const int x1 = static_cast<int>(std::ceil((logical.right() + 1) * dPerLogical));
    const int y1 = static_cast<int>(std::ceil((logical.bottom() + 1) * dPerLogical));
    return QRect(x0, y0, x1 - x0, y1 - y0).intersected(QRect(QPoint(), m_pPicture->Picture().size()));
}

// The handled keys are accepted even when the bar has nothing to scroll; other keys go on to the
// base class. The page steps are the visible extents that LayOutScrollBars last set.
void ImageView::keyPressEvent(QKeyEvent* pEvent) {
    QScrollBar* pH = m_pHorizontal;
    QScrollBar* pV = m_pVertical;
    switch (pEvent->key()) {
        case Qt::Key_Left: scrollBy(pH, -pH->singleStep()); break;
        case Qt::Key_Right: scrollBy(pH, pH->singleStep()); break;
        case Qt::Key_Up: scrollBy(pV, -pV->singleStep()); break;
        case Qt::Key_Down: scrollBy(pV, pV->singleStep()); break;
        case Qt::Key_PageUp: scrollBy(pV, -pV->pageStep()); break;
        case Qt::Key_PageDown: scrollBy(pV, pV->pageStep()); break;
        // Home and End go to the picture's top left and bottom right corners.
        case Qt::Key_Home:
            scrollTo(pH, 0);
            scrollTo(pV, 0);
            break;
        case Qt::Key_End:
            scrollTo(pH, pH->maximum());
            scrollTo(pV, pV->maximum());
            break;
        default: QFrame::keyPressEvent(pEvent); return;
    }
    pEvent->accept();
}

bool ImageView::Wheel(QWheelEvent* pEvent, QPointF anchor) {
    if (pEvent->modifiers() & Qt::ControlModifier) {
        // Fine-grained wheels send parts of a notch, so the remainder is carried between events:
        // two turns of 60 make one zoom step, and a single 300 makes two and leaves 60.
        m_iWheelRest += pEvent->angleDelta().y();
        while (m_iWheelRest >= kWheelNotch) {
            m_iWheelRest -= kWheelNotch;
            SetZoom(tintorel::ZoomIn(Zoom()), anchor);
        }
        while (m_iWheelRest <= -kWheelNotch) {
            m_iWheelRest += kWheelNotch;
            SetZoom(tintorel::ZoomOut(Zoom()), anchor);
        }
        return true;
    }
    // Devices that report pixels scroll by exactly those. Otherwise the turn is converted through
    // the user's lines setting: one notch at 3 lines gives 120 * 3 * 32 / 120 = 96 pixels.
    QPoint delta = pEvent->pixelDelta();
    if (delta.isNull()) {
        const int iLines = QApplication::wheelScrollLines();
        delta = pEvent->angleDelta() * iLines * m_pVertical->singleStep() / kWheelNotch;
    }
    // A delta that already has a sideways part is left as it is; turning it again would lose that
    // part.
    if ((pEvent->modifiers() & Qt::ShiftModifier) && delta.x() == 0) delta = QPoint(delta.y(), 0);
    scrollBy(m_pHorizontal, -delta.x());
    scrollBy(m_pVertical, -delta.y());
    return true;
}

// The cast relies on eventFilter passing only mouse press, move and release events.
bool ImageView::Pan(QEvent* pEvent) {
    auto* pMouse = static_cast<QMouseEvent*>(pEvent);
    switch (pEvent->type()) {
        case QEvent::MouseButtonPress:
            if (pMouse->button() != Qt::MiddleButton) return false;
            m_bPanning = true;
            m_panFrom = pMouse->globalPosition().toPoint();
            m_panOffset = QPoint(m_pHorizontal->value(), m_pVertical->value());
            m_pInner->setCursor(Qt::ClosedHandCursor);
            return true;
        case QEvent::MouseMove: {
            if (!m_bPanning) return false;
            // Global positions are used because the picture box moves under the cursor, which
            // would shift positions local to it. The target is worked out from the start of the
            // drag, not from the last move, so clamping at an edge builds up no error: from an
            // offset of 100, a drag 30 to the right gives 70.
            const QPoint to = m_panOffset - (pMouse->globalPosition().toPoint() - m_panFrom);
            scrollTo(m_pHorizontal, to.x());
            scrollTo(m_pVertical, to.y());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (pMouse->button() != Qt::MiddleButton || !m_bPanning) return false;
            m_bPanning = false;
            m_pInner->unsetCursor();
            return true;
        default: return false;
    }
}

bool ImageView::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // The inner widget already has its new size when this event arrives, so the layout can read
    // it. The event is then passed on, not consumed.
    if (pWatched == m_pInner && pEvent->type() == QEvent::Resize) LayOutScrollBars();
    switch (pEvent->type()) {
        case QEvent::Wheel: {
            auto* pWheel = static_cast<QWheelEvent*>(pEvent);
            // The watched object may be the picture, a bar or the inner widget, each with its own
            // coordinates; SetZoom needs the anchor in those of the inner widget.
            const QPointF anchor = m_pInner->mapFromGlobal(pWheel->globalPosition());
            if (Wheel(pWheel, anchor)) return true;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if ((pWatched == m_pInner || pWatched == m_pPicture) && Pan(pEvent)) return true;
            break;
        default: break;
    }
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
    // This is the zoomed size in logical pixels, the unit of W and H, not the picture's own pixel
    // size.
    const QSize cPicture = m_pPicture->PictureSize();
    const int V = m_pVertical->width();
    const int S = m_pHorizontal->height();
    const ScrollLayout t = ComputeScrollLayout(W, H, cPicture.width(), cPicture.height(), V, S);
    m_pHorizontal->setVisible(t.bHorizontal);
    m_pVertical->setVisible(t.bVertical);
    // A step whose size comes out negative (a frame smaller than the bars) is skipped. A
    // click in the trough moves by the extent in view.
    if (t.bHorizontal) {
        // Setting the range may clamp the bar's value, and the picture then moves at once through
        // the valueChanged handler. A hidden bar is not touched, so its old range and value
        // remain.
        SetBarMaximum(m_pHorizontal, t.iHorizontalMax);
        m_pHorizontal->setSingleStep(32);
        m_pHorizontal->setPageStep(std::max(1, t.horizontalRect.width()));
        if (t.horizontalRect.width() >= 0 && t.horizontalRect.top() >= 0) m_pHorizontal->setGeometry(t.horizontalRect);
    }
    if (t.bVertical) {
        SetBarMaximum(m_pVertical, t.iVerticalMax);
        m_pVertical->setSingleStep(32);
        m_pVertical->setPageStep(std::max(1, t.verticalRect.height()));
        if (t.verticalRect.height() >= 0 && t.verticalRect.left() >= 0) m_pVertical->setGeometry(t.verticalRect);
    }
    m_pCorner->setVisible(t.bHorizontal && t.bVertical);
    if (t.bHorizontal && t.bVertical) m_pCorner->setGeometry(W - V, H - S, V, S);
    // The picture box has the same parent and may extend beneath the bars and the corner, so these
    // must be stacked above it.
    m_pHorizontal->raise();
    m_pVertical->raise();
    m_pCorner->raise();
    // Emitted on every layout, even when no bar's value changed, because a new frame size or zoom
    // alters the visible part by itself. One zoom can therefore emit it several times.
    emit VisibleAreaChanged();
}

}  // namespace tintorel
