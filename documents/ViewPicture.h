#pragma once

#include <vector>

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

namespace tintorel {

// The picture with each side halved (rounded up): each pixel the rounded mean of the 2 x 2
// block it covers, of the pixels that lie inside the picture at the right and bottom edges.
// Its rows are done on iThreads threads (0: every core).
QImage HalvedImage(const QImage& cImage, int iThreads = 0);

// A picture as a view draws it at any zoom: the 32-bit upright picture and a pyramid of
// halved copies down to one pixel, made once when the picture is set, so that drawing a
// reduced view reads a copy no more than twice its size.
class ViewPicture {
public:
    ViewPicture() = default;
    explicit ViewPicture(QImage cImage) { SetImage(std::move(cImage)); }
    // iThreads: the threads that make the halved copies (0: every core).
    void SetImage(QImage cImage, int iThreads = 0);
    const QImage& Image() const { return m_cImage; }
    QSize Size() const { return m_cImage.size(); }
    bool IsNull() const { return m_cImage.isNull(); }

    // Draws what falls inside device (device pixels of the picture drawn at dZoom, measured
    // from its top left corner) at those coordinates of cPainter: above 1 each picture pixel
    // as a sharp square, below 1 smoothed from the nearest larger copy.
    void Draw(QPainter& cPainter, double dZoom, const QRect& device) const;

private:
    QImage m_cImage;
    std::vector<QImage> m_halves;   // [0] is half the size, [1] a quarter, ...
};

}  // namespace tintorel
