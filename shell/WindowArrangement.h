#pragma once

#include <vector>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QMdiArea;
class QWidget;

namespace tintorel {

// Arrangement codes of the Window menu.
inline constexpr int kArrangeCascade = 0;
inline constexpr int kArrangeTileHorizontal = 1;
inline constexpr int kArrangeTileVertical = 2;
inline constexpr int kArrangeIcons = 3;

// QMdiArea tiles only in a grid of its own, cascades by its windows' size hints (which
// shrinks a picture window to its title bar) and has no icon arrangement, so all four are
// laid out here.
//
// Cascaded, the windows keep their sizes, in list order from the area's top left, each one a
// title bar's height (iStep) lower and further right than the one before; a window whose
// title bar would fall below the area, or beyond its right edge, starts again at the top
// left. Each is cut to fit the area from where it stands.
std::vector<QRect> CascadeRects(const QRect& area, const std::vector<QSize>& sizes, int iStep);
//
// Tiled horizontally, n windows lie one above another, each the area's full width; tiled
// vertically, side by side, each its full height. The area is shared out to the pixel, the
// last window taking what division leaves.
std::vector<QRect> TileRects(const QRect& area, int n, bool bHorizontally);
// Minimised windows ("icons") in a row along the area's bottom edge from the left, starting
// a new row above when one is full.
std::vector<QPoint> IconPositions(const QRect& area, const std::vector<QSize>& sizes);

// Applies an arrangement code to the area's windows: tiling and cascading restore maximised
// windows and leave minimised ones in their row along the bottom, which they keep free. After
// a cascade the windows overlap in list order, the active one on top.
void ArrangeWindows(QMdiArea& cArea, int eArrange);

// Where a top-level window of inner size wanted goes on a screen whose free part is
// available, with frame the room the window system's frame takes around it: centred, and
// cut so that frame and all lie inside available.
QRect WindowWithin(const QRect& available, QSize wanted, const QMargins& frame);
// Moves and sizes a top-level window that is about to be shown onto its screen's free part.
void PlaceOnScreen(QWidget& cWindow);

}  // namespace tintorel
