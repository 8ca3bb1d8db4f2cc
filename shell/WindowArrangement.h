#pragma once

#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

class QMdiArea;

namespace tintorel {

// Arrangement codes of the Window menu.
inline constexpr int kArrangeCascade = 0;
inline constexpr int kArrangeTileHorizontal = 1;
inline constexpr int kArrangeTileVertical = 2;
inline constexpr int kArrangeIcons = 3;

// QMdiArea cascades but tiles only in a grid of its own and has no icon arrangement, so the
// other three are laid out here.
//
// Tiled horizontally, n windows lie one above another, each the area's full width; tiled
// vertically, side by side, each its full height. The area is shared out to the pixel, the
// last window taking what division leaves.
std::vector<QRect> TileRects(const QRect& area, int n, bool bHorizontally);
// Minimised windows ("icons") in a row along the area's bottom edge from the left, starting
// a new row above when one is full.
std::vector<QPoint> IconPositions(const QRect& area, const std::vector<QSize>& sizes);

// Applies an arrangement code to the area's windows: tiling restores maximised windows and
// leaves minimised ones in their row along the bottom, which it keeps free.
void ArrangeWindows(QMdiArea& cArea, int eArrange);

}  // namespace tintorel
