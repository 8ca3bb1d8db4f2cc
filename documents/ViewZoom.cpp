#include "documents/ViewZoom.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tintorel {
namespace {

constexpr std::array<double, 18> kSteps{1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0,
                                        2.0,      3.0,      4.0,     6.0,     8.0,     12.0,    16.0,    24.0,    32.0};
// A zoom this close to a step counts as the step: 1/3 written as a double, or a fit that
// lands on a step, must not make Zoom In stop short at the same step.
constexpr double kSameStep = 1e-9;
// Zoomed extents are rounded up, but not for the last bits of a product such as 3 x (1/3).
constexpr double kRoundingSlack = 1e-7;

}  // namespace

std::span<const double> ZoomSteps() { return kSteps; }

double ZoomIn(double dZoom) {
    for (const double d : kSteps)
        if (d > dZoom * (1 + kSameStep)) return d;
    return kSteps.back();
}

double ZoomOut(double dZoom) {
    for (auto it = kSteps.rbegin(); it != kSteps.rend(); ++it)
        if (*it < dZoom * (1 - kSameStep)) return *it;
    return kSteps.front();
}

double ClampZoom(double dZoom) { return std::clamp(dZoom, kMinZoom, kMaxZoom); }

int ZoomedExtent(int iPicture, double dZoom, double dRatio) {
    if (iPicture <= 0) return 0;
    const double dExtent = iPicture * dZoom / (dRatio > 0 ? dRatio : 1.0);
    return std::max(1, static_cast<int>(std::ceil(dExtent - kRoundingSlack)));
}

QSize ZoomedSize(QSize picture, double dZoom, double dRatio) {
    return {ZoomedExtent(picture.width(), dZoom, dRatio), ZoomedExtent(picture.height(), dZoom, dRatio)};
}

double FitZoom(QSize picture, QSize room, double dRatio, bool bClamp) {
    if (picture.isEmpty()) return 1.0;
    const double dDevice = dRatio > 0 ? dRatio : 1.0;
    const double dFit = std::min(std::max(room.width(), 1) * dDevice / picture.width(),
                                 std::max(room.height(), 1) * dDevice / picture.height());
    return bClamp ? ClampZoom(dFit) : dFit;
}

QPoint ZoomAbout(QPoint offset, QPointF anchor, double dOld, double dNew) {
    const double dFactor = dNew / dOld;
    return {static_cast<int>(std::lround((offset.x() + anchor.x()) * dFactor - anchor.x())),
            static_cast<int>(std::lround((offset.y() + anchor.y()) * dFactor - anchor.y()))};
}

QString ZoomText(double dZoom) {
    const double dPercent = dZoom * 100;
    // Three significant digits below 100%, whole percents above.
    if (dPercent >= 99.95) return QString::number(std::lround(dPercent)) + u'%';
    const int iDecimals = dPercent >= 9.995 ? 1 : 2;
    QString s = QString::number(dPercent, 'f', iDecimals);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    return s + u'%';
}

}  // namespace tintorel
