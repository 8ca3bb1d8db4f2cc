#pragma once

#include <cstdint>

#include <QFrame>
#include <QImage>
#include <QRect>
#include <QWidget>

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
// buffer has no pixels.
QImage DisplayImage(const cDIBSection& cBuffer);

// The picture inside the frame: draws the display picture at one device pixel per picture
// pixel, so that on a scaled screen the picture stays sharp and its logical size shrinks.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* pParent = nullptr);
    void SetPicture(QImage cPicture);
    const QImage& Picture() const { return m_cPicture; }
    // The picture's size in the widget's (logical) pixels.
    QSize PictureSize() const;

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_cPicture;
};

// The frame of a document window (picScrollBox): the visible part of the picture, with a
// horizontal and a vertical scroll bar that appear only when the picture does not fit.
// Scrolling moves the picture to (-horizontal value, -vertical value). Arrows move by 32
// pixels, a click in the trough by 1. A hidden bar keeps its value, and with it the offset.
class ImageView : public QFrame {
    Q_OBJECT
public:
    explicit ImageView(QWidget* pParent = nullptr);

    // Render: the picture takes the buffer's size and shows its pixels. The scroll bars are
    // not laid out again (LayOutScrollBars does that, and every resize of the frame).
    void Render(const cDIBSection& cBuffer);
    // picScrollBox_Resize: the scroll-bar rules for the frame's present inner size.
    void LayOutScrollBars();

    QWidget* Inner() const { return m_pInner; }
    PictureBox* picImage() const { return m_pPicture; }
    QScrollBar* hscScroll() const { return m_pHorizontal; }
    QScrollBar* vscScroll() const { return m_pVertical; }

protected:
    void resizeEvent(QResizeEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void SetBarMaximum(QScrollBar* pBar, int iMax);

    QWidget* m_pInner;
    PictureBox* m_pPicture;
    QScrollBar* m_pHorizontal;
    QScrollBar* m_pVertical;
    QWidget* m_pCorner;   // fills the square where the two bars meet
};

}  // namespace tintorel
