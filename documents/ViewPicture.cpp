#include "documents/ViewPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <QPainter>

#include "host/core/thread_pool.h"

namespace tintorel {
namespace {

// Zooms this close to a whole number of device pixels per picture pixel draw without any
// resampling.
constexpr double kSameScale = 1e-9;

// The picture rectangle whose pixels cover the device rectangle at dScale, and the device
// rectangle those pixels fill.
struct SourceAndTarget {
    QRect source;
    QRectF target;
};
SourceAndTarget covering(const QRect& device, double dScale, QSize size) {
    const int x0 = std::max(0, static_cast<int>(std::floor(device.left() / dScale)));
    const int y0 = std::max(0, static_cast<int>(std::floor(device.top() / dScale)));
    const int x1 = std::min(size.width(), static_cast<int>(std::ceil((device.right() + 1) / dScale)));
    const int y1 = std::min(size.height(), static_cast<int>(std::ceil((device.bottom() + 1) / dScale)));
    if (x1 <= x0 || y1 <= y0) return {};
    return {QRect(x0, y0, x1 - x0, y1 - y0), QRectF(x0 * dScale, y0 * dScale, (x1 - x0) * dScale, (y1 - y0) * dScale)};
}

}  // namespace

QImage HalvedImage(const QImage& cImage, int iThreads) {
    const int iW = cImage.width(), iH = cImage.height();
    QImage cHalf((iW + 1) / 2, (iH + 1) / 2, QImage::Format_RGB32);
    if (cHalf.isNull()) return cHalf;
    // Rows in bands on the threads; bits() detaches once, here, before they start.
    std::uint8_t* pHalfBits = cHalf.bits();
    const std::size_t uHalfStride = static_cast<std::size_t>(cHalf.bytesPerLine());
    const int iHalfW = cHalf.width();
    detail::ParallelRanges(cHalf.height(), std::max(1, (1 << 17) / iHalfW), iThreads, [&](std::int64_t y0, std::int64_t y1) {
        for (int y = static_cast<int>(y0); y < y1; ++y) {
            const auto* pTop = reinterpret_cast<const std::uint32_t*>(cImage.constScanLine(2 * y));
            const auto* pBottom = 2 * y + 1 < iH ? reinterpret_cast<const std::uint32_t*>(cImage.constScanLine(2 * y + 1)) : pTop;
            auto* pOut = reinterpret_cast<std::uint32_t*>(pHalfBits + uHalfStride * static_cast<std::size_t>(y));
            for (int x = 0; x < iHalfW; ++x) {
                const int x0 = 2 * x, x1 = std::min(2 * x + 1, iW - 1);
                const std::uint32_t a = pTop[x0], b = pTop[x1], c = pBottom[x0], d = pBottom[x1];
                // Duplicated edge pixels weigh as much as the one they copy, so the mean is of the
                // pixels inside the picture. Red and blue, then green, are summed side by side in
                // 16-bit lanes (four bytes and the rounding stay below 1023).
                constexpr std::uint32_t kLanes = 0x00ff00ffu;
                const std::uint32_t uRedBlue = (a & kLanes) + (b & kLanes) + (c & kLanes) + (d & kLanes) + 0x00020002u;
                const std::uint32_t uGreen = ((a >> 8) & 0xffu) + ((b >> 8) & 0xffu) + ((c >> 8) & 0xffu) +
                                             ((d >> 8) & 0xffu) + 2u;
                pOut[x] = 0xff000000u | ((uRedBlue >> 2) & kLanes) | ((uGreen >> 2) << 8);
            }
        }
    });
    return cHalf;
}

void ViewPicture::SetImage(QImage cImage, int iThreads) {
    m_cImage = cImage.isNull() || cImage.format() == QImage::Format_RGB32 ? std::move(cImage)
                                                                           : cImage.convertToFormat(QImage::Format_RGB32);
    m_halves.clear();
    const QImage* pLast = &m_cImage;
    while (!pLast->isNull() && (pLast->width() > 1 || pLast->height() > 1)) {
        m_halves.push_back(HalvedImage(*pLast, iThreads));
        pLast = &m_halves.back();
    }
}

void ViewPicture::Draw(QPainter& cPainter, double dZoom, const QRect& device) const {
    if (m_cImage.isNull() || device.isEmpty() || dZoom <= 0) return;
    // Below 1 the copy halved k times is drawn at dZoom * 2^k, between 1/2 and 1.
    const QImage* pLevel = &m_cImage;
    double dScale = dZoom;
    for (const QImage& cHalf : m_halves) {
        if (dScale > 0.5 * (1 + kSameScale)) break;
        pLevel = &cHalf;
        dScale *= 2;
    }
    const SourceAndTarget t = covering(device, dScale, pLevel->size());
    if (t.source.isEmpty()) return;
    cPainter.save();
    if (std::abs(dScale - 1) < kSameScale) {
        cPainter.drawImage(t.source.topLeft(), *pLevel, t.source);
    } else {
        cPainter.setRenderHint(QPainter::SmoothPixmapTransform, dScale < 1);
        cPainter.drawImage(t.target, *pLevel, t.source);
    }
    cPainter.restore();
}

}  // namespace tintorel
