/*
 * Picks a new window's zoom and size: the whole picture at zoom 1 if the window fits in area,
 * otherwise a fitted zoom no smaller than kSmallestStartZoom.
 */
#include "documents/NewWindowSize.h"

#include "documents/ViewZoom.h"

namespace tintorel {

NewWindowSize ChooseNewWindowSize(QSize picture, double dRatio, QSize extra, QSize area) {
    NewWindowSize t;
    t.window = ZoomedSize(picture, 1.0, dRatio) + extra;
    if (t.window.width() > area.width() || t.window.height() > area.height()) {
        const double dFit = FitZoom(picture, area - extra, dRatio, false);
        t.dZoom = dFit >= kSmallestStartZoom ? dFit : kSmallestStartZoom;
        t.window = ZoomedSize(picture, t.dZoom, dRatio) + extra;
    }
    // A zoom held at the 1/4 floor can still leave the window larger than area, so the size is cut
    // here.
    return {t.dZoom, t.window.boundedTo(area)};
}

}  // namespace tintorel
