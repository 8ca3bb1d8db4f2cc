#include "engine/tile_write_back.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "engine/column_strips.h"
#include "host/core/thread_pool.h"
#include "host/core/vector_dispatch.h"
#include "host/core/vector_types.h"

namespace tintorel::detail {
namespace {

// The two additions of the built-in filters, in byte lanes (no widening): "the buffer plus a
// constant c", min(f, 255 - c) + c, and "twice the picture less the buffer", t + min(t - f,
// 255 - t) where t >= f and t - min(f - t, t) where t < f; both clamp to 0..255 exactly as
// the 16-bit sum does.

template <bool bTwiceLess>
TINTOREL_ALWAYS_INLINE void combineRow(const AddRowJob& j) {
    const auto c = static_cast<std::uint8_t>(j.lConstant);
    const U8x32 limit = U8x32{} + static_cast<std::uint8_t>(255 - c);
    std::int32_t i = 0;
    for (; i + 32 <= j.lBytes; i += 32) {
        U8x32 f, t, out;
        std::memcpy(&f, j.f + i, 32);
        std::memcpy(&t, j.t + i, 32);
        if constexpr (bTwiceLess) {
            const U8x32 up = t - f, down = f - t, room = 255 - t;
            const U8x32 raised = t + (up < room ? up : room), lowered = t - (down < t ? down : t);
            out = t >= f ? raised : lowered;
        } else {
            out = (f < limit ? f : limit) + c;
        }
        std::memcpy(j.t + i, &out, 32);
    }
    for (; i < j.lBytes; ++i) {
        const std::int32_t v = bTwiceLess ? 2 * j.t[i] - j.f[i] : j.f[i] + c;
        j.t[i] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
}

template <bool bTwiceLess>
using CombineRows = TargetCopies<combineRow<bTwiceLess>>;

}  // namespace

bool RingPays(int iThreads) {
    constexpr unsigned kFewestThreads = 8;
    return (iThreads == 0 ? CoreCount() : static_cast<unsigned>(std::max(iThreads, 0))) >= kFewestThreads;
}

RowRing ThreadRowRing(std::int32_t n, std::int32_t lColumns) {
    if (n < 0 || n > 64) return {};
    const std::int32_t lBlocks = 1 + (n + kWriteBackRows - 1) / kWriteBackRows;
    RowRing cRing = ThreadRows(lBlocks * kWriteBackRows, lColumns);
    if (cRing.pBits != nullptr) cRing.lBlocks = lBlocks;
    return cRing;
}

RowRing ThreadRows(std::int32_t lRows, std::int32_t lColumns) {
    // Rows of whole-row strips of the default width fit; slack after each row for the
    // filters' wide stores at a row's end.
    constexpr std::int32_t kMostColumns = 8192, kSlack = 64;
    if (lColumns > kMostColumns || lRows < 0 || lRows > 512) return {};
    const std::int32_t lStride = (3 * lColumns + kSlack + 63) & ~63;
    const std::size_t uBytes = std::size_t(lRows) * std::size_t(lStride);
    struct Ring {
        std::unique_ptr<std::uint8_t[]> p;
        std::size_t uBytes = 0;
    };
    thread_local Ring t;
    if (t.uBytes < uBytes) {
        t.p.reset(new (std::nothrow) std::uint8_t[uBytes + 64]);
        t.uBytes = t.p ? uBytes : 0;
        if (!t.p) return {};
    }
    auto* pAligned = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(t.p.get()) + 63) & ~std::uintptr_t{63});
    return {pAligned, lStride, 0};
}

void WriteBack::Row(std::int32_t r, std::int32_t x0, std::int32_t x1) const {
    RowFrom(cBuffer.At(x0, r), r, x0, x1);
}

void WriteBack::RowFrom(const std::uint8_t* f, std::int32_t r, std::int32_t x0, std::int32_t x1) const {
    if (x0 >= x1) return;
    std::uint8_t* t = cImage.At(x0, r);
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
    }, cStop);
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
    if (lFrom == 1 && lTo == 0 && lConstant >= 0 && lConstant <= 255)
        w.add = CombineRows<false>::For(ActiveVectorTarget());
    else if (lFrom == -1 && lTo == 2 && lConstant == 0)
        w.add = CombineRows<true>::For(ActiveVectorTarget());
    else
        w.add = ActiveAddRow();
    return w;
}

}  // namespace tintorel::detail
