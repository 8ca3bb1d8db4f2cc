#include "engine/tile_write_back.h"

#include <cstdlib>
#include <cstring>

#include "engine/column_strips.h"
#include "host/core/thread_pool.h"

namespace tintorel::detail {

void WriteBack::Row(std::int32_t r, std::int32_t x0, std::int32_t x1) const {
    if (x0 >= x1) return;
    const std::uint8_t* f = cBuffer.pBits + std::ptrdiff_t(r) * cBuffer.lStride + std::ptrdiff_t(x0) * 3;
    std::uint8_t* t = cImage.pBits + std::ptrdiff_t(r) * cImage.lStride + std::ptrdiff_t(x0) * 3;
    const std::int32_t lBytes = (x1 - x0) * 3;
    if (!bAdd) {
        std::memcpy(t, f, static_cast<std::size_t>(lBytes));
        return;
    }
    const std::int64_t lBound = (std::llabs(std::int64_t{lFrom}) + std::llabs(std::int64_t{lTo})) * 255 + std::llabs(std::int64_t{lConstant});
    add({f, t, lBytes, lFrom, lTo, lConstant, lBound <= 32767});
}

void WriteBack::Frames(int iThreads) const {
    const std::int32_t n = lHalf, lWidth = cImage.lWidth, lHeight = cImage.lHeight;
    const std::int32_t lStrip = StripWidthOf(lStripWidth);
    // The rows of the filter's inside that some tile's own inside covers: those of a band
    // except its first and last n.
    auto ownRow = [&](std::int32_t r) {
        const std::int32_t lBand = r / kBandRows;
        const std::int32_t lFirst = std::max(lBand * kBandRows, n);
        const std::int32_t lEnd = std::min(lBand * kBandRows + kBandRows, lHeight - n);
        return r >= lFirst + n && r < lEnd - n;
    };
    ParallelRanges(lHeight, 64, iThreads, [&](std::int64_t i0, std::int64_t i1) {
        for (std::int32_t r = static_cast<std::int32_t>(i0); r < i1; ++r) {
            if (r < n || r >= lHeight - n) {
                // The edge band: the filter leaves it as it was, an addition still combines it.
                if (bAdd) Row(r, 0, lWidth);
                continue;
            }
            if (!ownRow(r)) {
                if (bAdd) Row(r, 0, lWidth);
                else Row(r, n, lWidth - n);
                continue;
            }
            if (bAdd) {
                Row(r, 0, n);
                Row(r, lWidth - n, lWidth);
            }
            // Each strip's first and last n columns, or all of a strip too narrow for an inside.
            for (std::int32_t x0 = n; x0 < lWidth - n; x0 += lStrip) {
                const std::int32_t x1 = std::min(x0 + lStrip, lWidth - n);
                if (x1 - x0 <= 2 * n) {
                    Row(r, x0, x1);
                } else {
                    Row(r, x0, x0 + n);
                    Row(r, x1 - n, x1);
                }
            }
        }
    });
}

WriteBack CopyBack(const PixelPlane& cBuffer, const PixelPlane& cImage, std::int32_t lHalf, std::int32_t lStripWidth) {
    WriteBack w;
    w.cBuffer = cBuffer;
    w.cImage = cImage;
    w.lHalf = lHalf;
    w.lStripWidth = lStripWidth;
    return w;
}

WriteBack AddBack(const PixelPlane& cBuffer, const PixelPlane& cImage, std::int32_t lHalf, std::int32_t lStripWidth,
                  std::int32_t lFrom, std::int32_t lTo, std::int32_t lConstant) {
    WriteBack w = CopyBack(cBuffer, cImage, lHalf, lStripWidth);
    w.bAdd = true;
    w.lFrom = lFrom;
    w.lTo = lTo;
    w.lConstant = lConstant;
    w.add = ActiveAddRow();
    return w;
}

}  // namespace tintorel::detail
