#pragma once

#include <span>

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

namespace tintorel {

// The zoom of a view is the number of device pixels one picture pixel takes along each axis:
// 1 is Actual Pixels, one picture pixel per device pixel whatever the screen's scale.

// Zoom In and Zoom Out walk these steps, from 1/16 to 32.
std::span<const double> ZoomSteps();
inline constexpr double kMinZoom = 1.0 / 16;
inline constexpr double kMaxZoom = 32;

// The next step above (below) dZoom; the last (first) step stays where it is. A zoom between
// two steps (one that Fit in Window chose) goes to the nearer step in that direction.
double ZoomIn(double dZoom);
double ZoomOut(double dZoom);
double ClampZoom(double dZoom);

// The extent, in logical pixels of a screen whose device pixel ratio is dRatio, of a picture
// extent of iPicture pixels at dZoom: rounded up, so the last picture pixel shows whole.
int ZoomedExtent(int iPicture, double dZoom, double dRatio);
QSize ZoomedSize(QSize picture, double dZoom, double dRatio);

// The largest zoom at which the whole picture fits in room (logical pixels), kept within the
// steps' range when bClamp.
double FitZoom(QSize picture, QSize room, double dRatio, bool bClamp = true);

// The scroll offset (the bars' values, logical pixels) that keeps the picture point under
// anchor (logical pixels from the frame's top left) in its place when the zoom changes from
// dOld to dNew.
QPoint ZoomAbout(QPoint offset, QPointF anchor, double dOld, double dNew);

// The zoom as the status strip shows it: "200%", "33.3%", "6.25%".
QString ZoomText(double dZoom);

}  // namespace tintorel
