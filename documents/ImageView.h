#pragma once

#include <cstdint>

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "documents/ViewPicture.h"

class QScrollBar;

namespace tintorel {

class cDIBSection;

// Where the scroll bars go for a frame of inner size W x H showing a picture of PW x PH, with
// a vertical bar V wide and a horizontal bar S high. A bar shows exactly when the picture is
// larger than the frame less the other bar's thickness (subtracted whether that bar shows or
// not). A shown bar's maximum lets the last column or row come into view just next to the
// other bar; it may be 0 or negative when the picture is smaller than the frame itself.
struct ScrollLayout {
    bool bHorizontal = false;
    bool bVertical = false;
    int iHorizontalMax = 0;
    int iVerticalMax = 0;
    QRect horizontalRect;
    QRect verticalRect;
};
ScrollLayout ComputeScrollLayout(int W, int H, int PW, int PH, int V, int S);

// A 32-bit upright copy of a buffer's picture, the view's display picture; null when the
// buffer has no pixels. Its rows are done on iThreads threads (0: every core).
QImage DisplayImage(const cDIBSection& cBuffer, int iThreads = 0);

// The picture inside the frame, drawn at the view's zoom in device pixels (at 1, one device
// pixel per picture pixel, so that on a scaled screen the picture stays sharp and its
// logical size shrinks). Only the part a paint asks for is drawn. An overlay, when set, is
// drawn over its region of the picture in the same way.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* pParent = nullptr);
    void SetPicture(QImage cPicture);
    const QImage& Picture() const { return m_cPicture.Image(); }
    void SetZoom(double dZoom);
    double Zoom() const { return m_dZoom; }
    // The picture's size at the zoom, in the widget's (logical) pixels.
    QSize PictureSize() const;
    void SetOverlay(const QRect& pictureRegion, QImage cImage);
    // The same with the overlay made already (off the GUI thread), its top left corner at.
    void SetOverlay(QPoint at, ViewPicture cOverlay);
    void ClearOverlay();
    bool HasOverlay() const { return !m_cOverlay.IsNull(); }

    // Draws the part of the zoomed picture in device (device pixels from the picture's top
    // left corner) onto cPainter, whose coordinates are those device pixels; what lies
    // outside the picture gets the frame's background.
    void DrawDevicePixels(QPainter& cPainter, const QRect& device) const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    ViewPicture m_cPicture;
    ViewPicture m_cOverlay;
    QPoint m_overlayAt;
    double m_dZoom = 1.0;
};

// The frame of a document window (picScrollBox): the visible part of the picture, with a
// horizontal and a vertical scroll bar that appear only when the picture does not fit.
// Scrolling moves the picture to (-horizontal value, -vertical value). Arrows move by 32
// pixels, a click in the trough by the visible extent. A hidden bar keeps its value, and
// with it the offset.
//
// The wheel scrolls up and down, with Shift sideways, with Ctrl it zooms about the point
// under the cursor; the arrow keys, Page Up and Down, Home and End scroll; dragging with the
// middle button pans. Each view keeps its own zoom.
class ImageView : public QFrame {
    Q_OBJECT
public:
    explicit ImageView(QWidget* pParent = nullptr);

    // Render: the picture takes the buffer's size and shows its pixels, and the scroll bars
    // fit the new size at once.
    void Render(const cDIBSection& cBuffer);
    // picScrollBox_Resize: the scroll-bar rules for the frame's present inner size.
    void LayOutScrollBars();

    double Zoom() const { return m_pPicture->Zoom(); }
    // Changes the zoom keeping the picture point under anchor (frame pixels) in place; the
    // frame's centre when none is given.
    void SetZoom(double dZoom, QPointF anchor);
    void SetZoom(double dZoom);
    void ZoomIn();
    void ZoomOut();
    void ActualPixels();
    void FitInWindow();
    // The zoom at which the whole picture fits in the frame with no scroll bar.
    double FitZoom() const;
    // The room around the picture, frame pixels: the border and the scroll bars' thickness.
    QSize ChromeSize() const;

    // Shows cImage, a picture of pictureRegion's size, over that region of the picture in
    // place of the picture's own pixels, until cleared or the picture is rendered anew.
    void SetOverlay(const QRect& pictureRegion, QImage cImage) { m_pPicture->SetOverlay(pictureRegion, std::move(cImage)); }
    void SetOverlay(QPoint at, ViewPicture cOverlay) { m_pPicture->SetOverlay(at, std::move(cOverlay)); }
    void ClearOverlay() { m_pPicture->ClearOverlay(); }
    // The part of the picture now in view, in picture pixels.
    QRect VisiblePictureRect() const;

    QWidget* Inner() const { return m_pInner; }
    PictureBox* picImage() const { return m_pPicture; }
    QScrollBar* hscScroll() const { return m_pHorizontal; }
    QScrollBar* vscScroll() const { return m_pVertical; }

signals:
    void ZoomChanged(double dZoom);
    // Render gave the picture a new size (or its first).
    void PictureSizeChanged(QSize size);
    // What VisiblePictureRect gives may have changed: the view scrolled, zoomed or resized.
    void VisibleAreaChanged();

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void SetBarMaximum(QScrollBar* pBar, int iMax);
    bool Wheel(QWheelEvent* pEvent, QPointF anchor);
    bool Pan(QEvent* pEvent);

    QWidget* m_pInner;
    PictureBox* m_pPicture;
    QScrollBar* m_pHorizontal;
    QScrollBar* m_pVertical;
    QWidget* m_pCorner;   // fills the square where the two bars meet
    QPoint m_panFrom;     // where a middle-button drag started, global
    QPoint m_panOffset;   // the bars' values then
    bool m_bPanning = false;
    int m_iWheelRest = 0;   // wheel eighths of a degree not yet turned into zoom steps
};

}  // namespace tintorel
