#pragma once

#include <QSize>

namespace tintorel {

// The zoom and size a new document window starts with. At Actual Pixels the window is the
// picture plus extra (the window's frame, the margins, the scroll bars' room); when that is
// larger than area, the picture is fitted into area less extra, unless that would go below
// 1/4: then it starts at 1/4 with scroll bars, as large as area allows. The window is never
// larger than area.
struct NewWindowSize {
    double dZoom = 1.0;
    QSize window;
};
inline constexpr double kSmallestStartZoom = 1.0 / 4;
NewWindowSize ChooseNewWindowSize(QSize picture, double dRatio, QSize extra, QSize area);

}  // namespace tintorel
