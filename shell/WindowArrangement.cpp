/*
 * Computes window layouts as plain rectangles and points, then applies them. ArrangeWindows splits
 * the area's windows into minimised and open ones, places the icons first, and passes what is left
 * above them to CascadeRects or TileRects. PlaceOnScreen does the same for one top-level window
 * with WindowWithin. QRect's right and bottom are the last pixels inside, so 1 is added wherever
 * the edge beyond is meant.
 */
#include "shell/WindowArrangement.h"

#include <algorithm>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace tintorel {

std::vector<QRect> TileRects(const QRect& area, int n, bool bHorizontally) {
    std::vector<QRect> rects;
    // Also keeps the division below from meeting n = 0.
    if (n <= 0 || area.isEmpty()) return rects;
    const int iTotal = bHorizontally ? area.height() : area.width();
    const int iEach = iTotal / n;
    for (int i = 0; i < n; ++i) {
        const int iStart = i * iEach;
        // Three windows in 100 pixels get 33, 33 and 100 - 66 = 34.
        const int iSize = i == n - 1 ? iTotal - iStart : iEach;
        rects.push_back(bHorizontally ? QRect(area.left(), area.top() + iStart, area.width(), iSize)
                                      : QRect(area.left() + iStart, area.top(), iSize, area.height()));
    }
    return rects;
}

std::vector<QPoint> IconPositions(const QRect& area, const std::vector<QSize>& sizes) {
    std::vector<QPoint> points;
    int x = area.left();
    int iRowBottom = area.bottom() + 1;
    int iRowHeight = 0;
    for (const QSize& s : sizes) {
        // The first test keeps an icon wider than the area from leaving an empty row behind. In an
        // area 300 wide, a second icon of 160 would end at 320 and so starts the row above.
        if (x > area.left() && x + s.width() > area.right() + 1) {
            iRowBottom -= iRowHeight;
            x = area.left();
            iRowHeight = 0;
        }
        // The tallest icon sets how far up the next row starts, so rows don't overlap.
        iRowHeight = std::max(iRowHeight, s.height());
        points.emplace_back(x, iRowBottom - s.height());
        x += s.width();
    }
    return points;
}

std::vector<QRect> CascadeRects(const QRect& area, const std::vector<QSize>& sizes, int iStep) {
    std::vector<QRect> rects;
    if (area.isEmpty()) return rects;
    QPoint at = area.topLeft();
    for (const QSize& s : sizes) {
        // A window goes back to the top left when less than one step is left. With a height of 100
        // and a step of 30, windows start at 0, 30 and 60; at 90 the title bar would end at 120,
        // so the next starts at 0.
        if (at != area.topLeft() && (at.y() + iStep > area.bottom() + 1 || at.x() + iStep > area.right() + 1))
            at = area.topLeft();
        const int iWidth = std::min(s.width(), area.right() + 1 - at.x());
        const int iHeight = std::min(s.height(), area.bottom() + 1 - at.y());
        rects.emplace_back(at, QSize(iWidth, iHeight));
        at += QPoint(iStep, iStep);
    }
    return rects;
}

void ArrangeWindows(QMdiArea& cArea, int eArrange) {
    const QRect area = cArea.viewport()->rect();
    std::vector<QMdiSubWindow*> open, icons;
    for (QMdiSubWindow* pWindow : cArea.subWindowList(QMdiArea::CreationOrder)) {
        if (!pWindow->isVisible() && !pWindow->isMinimized()) continue;
        (pWindow->isMinimized() ? icons : open).push_back(pWindow);
    }
    std::vector<QSize> sizes;
    for (QMdiSubWindow* pIcon : icons) sizes.push_back(pIcon->size());
    const std::vector<QPoint> points = IconPositions(area, sizes);
    for (std::size_t i = 0; i < icons.size(); ++i) icons[i]->move(points[i]);
    if (eArrange == kArrangeIcons) return;

    QRect tileArea = area;
    if (!points.empty()) {
        int iTop = area.bottom() + 1;
        for (std::size_t i = 0; i < points.size(); ++i) iTop = std::min(iTop, points[i].y());
        // The highest icon's top bounds the room for open windows. Icons that fill the height
        // leave this rectangle empty, and the layout functions then return nothing.
        tileArea.setBottom(iTop - 1);
    }
    // Must come before the sizes are read, or the cascade would use the maximised size.
    for (QMdiSubWindow* pWindow : open)
        if (pWindow->isMaximized()) pWindow->showNormal();
    if (eArrange == kArrangeCascade) {
        if (open.empty()) return;
        std::vector<QSize> openSizes;
        for (QMdiSubWindow* pWindow : open) openSizes.push_back(pWindow->size());
        const int iStep = open.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, open.front());
        const std::vector<QRect> rects = CascadeRects(tileArea, openSizes, iStep);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            open[i]->setGeometry(rects[i]);
            open[i]->raise();
        }
        if (QMdiSubWindow* pActive = cArea.currentSubWindow()) pActive->raise();
        return;
    }
    const std::vector<QRect> rects = TileRects(tileArea, static_cast<int>(open.size()),
                                               eArrange == kArrangeTileHorizontal);
    // Counting over rects, not open, keeps the index valid when no rectangles came back; the
    // windows then stay where they are.
    for (std::size_t i = 0; i < rects.size(); ++i) open[i]->setGeometry(rects[i]);
}

QRect WindowWithin(const QRect& available, QSize wanted, const QMargins& frame) {
    const QRect room = available.marginsRemoved(frame);
    // The lower limit is applied last, so a screen smaller than the frame still gives a size of at
    // least 1 by 1. With 1000 pixels available and margins of 8, the room is 984 wide; a window of
    // 600 starts at 8 + 192 = 200.
    const QSize size = wanted.boundedTo(room.size()).expandedTo(QSize(1, 1));
    return {room.left() + (room.width() - size.width()) / 2, room.top() + (room.height() - size.height()) / 2,
            size.width(), size.height()};
}

void PlaceOnScreen(QWidget& cWindow) {
    const QScreen* pScreen = cWindow.screen();
    if (pScreen == nullptr) return;
    // The frame is not known before the window system has put one around the window: room
    // for a usual title bar and borders is kept.
    const int iTitle = cWindow.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QMargins frame(8, iTitle + 8, 8, 8);
    // setGeometry places the inner area without the frame, which is why the frame is taken off
    // beforehand.
    cWindow.setGeometry(WindowWithin(pScreen->availableGeometry(), cWindow.size(), frame));
}

}  // namespace tintorel
