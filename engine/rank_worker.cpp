#include "engine/rank_worker.h"

#include <algorithm>
#include <cstring>

#include "host/core/vector_target.h"

// The vector helpers are always inlined: no call uses the vector calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel::detail {
namespace {

TINTOREL_ALWAYS_INLINE std::uint8_t min3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::min(std::min(a, b), c); }
TINTOREL_ALWAYS_INLINE std::uint8_t max3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::max(std::max(a, b), c); }
TINTOREL_ALWAYS_INLINE std::uint8_t med3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

// Each channel byte's window is its own byte position in three rows, and the positions 3
// bytes to either side. The work is done on whole rows of bytes: every column of three is
// sorted once (low, middle, high), then the nine-value answer comes from three sorted
// columns. For the median that is med3(max of lows, med3 of middles, min of highs), which
// equals the fifth smallest of the nine.
namespace {

// Strips wider than this are worked in pieces of this many columns, so the sorted columns
// fit arrays on the stack (nothing is allocated, nothing can fail).
constexpr std::int32_t kPieceColumns = 512;

// Thirty-two bytes at a time in explicit byte vectors (min and max are single instructions on
// every target), the tails one byte at a time.
using V32b = std::uint8_t __attribute__((vector_size(32)));
TINTOREL_ALWAYS_INLINE V32b vmin(const V32b& a, const V32b& b) { return a < b ? a : b; }
TINTOREL_ALWAYS_INLINE V32b vmax(const V32b& a, const V32b& b) { return a < b ? b : a; }
TINTOREL_ALWAYS_INLINE V32b vmed(const V32b& a, const V32b& b, const V32b& c) {
    return vmax(vmin(a, b), vmin(vmax(a, b), c));
}
TINTOREL_ALWAYS_INLINE V32b load(const std::uint8_t* p) {
    V32b v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
TINTOREL_ALWAYS_INLINE void store(std::uint8_t* p, const V32b& v) { std::memcpy(p, &v, sizeof v); }

// One row of a piece: a, b, c are the rows below, at and above, from one pixel left of the
// piece; lCount bytes of them are read, lOut = lCount - 6 bytes written from d on.
template <Rank eRank>
TINTOREL_ALWAYS_INLINE void rankPieceRow(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                         std::uint8_t* d, std::ptrdiff_t lCount, std::uint8_t* lo, std::uint8_t* mid,
                                         std::uint8_t* hi, std::ptrdiff_t lAhead) {
    const std::ptrdiff_t lOut = lCount - 6;
    std::ptrdiff_t i = 0;
    for (; i + 32 <= lCount; i += 32) {
        __builtin_prefetch(c + i + lAhead, 0, 2);
        const V32b va = load(a + i), vb = load(b + i), vc = load(c + i);
        if constexpr (eRank != Rank::Maximum) store(lo + i, vmin(vmin(va, vb), vc));
        if constexpr (eRank != Rank::Minimum) store(hi + i, vmax(vmax(va, vb), vc));
        if constexpr (eRank == Rank::Median) store(mid + i, vmed(va, vb, vc));
    }
    for (; i < lCount; ++i) {
        lo[i] = min3(a[i], b[i], c[i]);
        mid[i] = med3(a[i], b[i], c[i]);
        hi[i] = max3(a[i], b[i], c[i]);
    }
    i = 0;
    for (; i + 32 <= lOut; i += 32) {
        V32b out;
        if constexpr (eRank == Rank::Minimum) out = vmin(vmin(load(lo + i), load(lo + i + 3)), load(lo + i + 6));
        if constexpr (eRank == Rank::Maximum) out = vmax(vmax(load(hi + i), load(hi + i + 3)), load(hi + i + 6));
        if constexpr (eRank == Rank::Median)
            out = vmed(vmax(vmax(load(lo + i), load(lo + i + 3)), load(lo + i + 6)),
                       vmed(load(mid + i), load(mid + i + 3), load(mid + i + 6)),
                       vmin(vmin(load(hi + i), load(hi + i + 3)), load(hi + i + 6)));
        store(d + i, out);
    }
    for (; i < lOut; ++i) {
        if constexpr (eRank == Rank::Minimum) d[i] = min3(lo[i], lo[i + 3], lo[i + 6]);
        if constexpr (eRank == Rank::Maximum) d[i] = max3(hi[i], hi[i + 3], hi[i + 6]);
        if constexpr (eRank == Rank::Median)
            d[i] = med3(max3(lo[i], lo[i + 3], lo[i + 6]), med3(mid[i], mid[i + 3], mid[i + 6]),
                        min3(hi[i], hi[i + 3], hi[i + 6]));
    }
}

// Row by row, each row in pieces, so the rows are read in memory order.
template <Rank eRank>
TINTOREL_ALWAYS_INLINE void rankRowsOf(const PixelPlane& cSrc, const PixelPlane& cDst, std::int32_t x0, std::int32_t x1,
                                       std::int32_t r0, std::int32_t r1) {
    std::uint8_t lo[(kPieceColumns + 2) * 3], mid[(kPieceColumns + 2) * 3], hi[(kPieceColumns + 2) * 3];
    for (std::int32_t r = r0; r < r1; ++r)
        for (std::int32_t xp = x0; xp < x1; xp += kPieceColumns) {
            const std::int32_t xe = std::min(x1, xp + kPieceColumns);
            // Byte positions from one pixel left of the piece to one pixel right of it.
            const std::uint8_t* a = cSrc.pBits + std::ptrdiff_t(r - 1) * cSrc.lStride + std::ptrdiff_t(xp - 1) * 3;
            std::uint8_t* d = cDst.At(xp, r);
            rankPieceRow<eRank>(a, a + cSrc.lStride, a + 2 * cSrc.lStride, d, std::ptrdiff_t(xe - xp + 2) * 3, lo, mid, hi, cSrc.lStride);
        }
}

TINTOREL_ALWAYS_INLINE void rankRows(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0,
                                     std::int32_t x1, std::int32_t r0, std::int32_t r1) {
    switch (eRank) {
        case Rank::Minimum: rankRowsOf<Rank::Minimum>(cSrc, cDst, x0, x1, r0, r1); break;
        case Rank::Maximum: rankRowsOf<Rank::Maximum>(cSrc, cDst, x0, x1, r0, r1); break;
        case Rank::Median: rankRowsOf<Rank::Median>(cSrc, cDst, x0, x1, r0, r1); break;
    }
}

// The plain loop: per pixel and channel, the nine values sorted.
void rankScalar(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1,
                std::int32_t r0, std::int32_t r1) {
    for (std::int32_t x = x0; x < x1; ++x)
        for (std::int32_t r = r0; r < r1; ++r)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t v[9];
                int i = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        v[i++] = cSrc.pBits[std::ptrdiff_t(r + dy) * cSrc.lStride + std::ptrdiff_t(x + dx) * 3 + c];
                std::sort(v, v + 9);
                cDst.At(x, r)[c] =
                    eRank == Rank::Minimum ? v[0] : (eRank == Rank::Maximum ? v[8] : v[4]);
            }
}

using RankRows = void (*)(const PixelPlane&, const PixelPlane&, Rank, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t);
void rankBaseline(const PixelPlane& s, const PixelPlane& d, Rank e, std::int32_t x0, std::int32_t x1, std::int32_t r0,
                  std::int32_t r1) {
    rankRows(s, d, e, x0, x1, r0, r1);
}
TINTOREL_TARGET_SSE4 void rankSSE4(const PixelPlane& s, const PixelPlane& d, Rank e, std::int32_t x0, std::int32_t x1,
                                   std::int32_t r0, std::int32_t r1) {
    rankRows(s, d, e, x0, x1, r0, r1);
}
TINTOREL_TARGET_AVX2 void rankAVX2(const PixelPlane& s, const PixelPlane& d, Rank e, std::int32_t x0, std::int32_t x1,
                                   std::int32_t r0, std::int32_t r1) {
    rankRows(s, d, e, x0, x1, r0, r1);
}
TINTOREL_TARGET_AVX512 void rankAVX512(const PixelPlane& s, const PixelPlane& d, Rank e, std::int32_t x0,
                                       std::int32_t x1, std::int32_t r0, std::int32_t r1) {
    rankRows(s, d, e, x0, x1, r0, r1);
}

}  // namespace

void rankColumns(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1,
                 std::int32_t r0, std::int32_t r1) {
    r0 = std::max(r0, 1);
    r1 = std::min(r1, cSrc.lHeight - 1);
    if (x0 >= x1 || r0 >= r1) return;
    RankRows run = rankBaseline;
    switch (ActiveVectorTarget()) {
        case VectorTarget::Scalar: run = rankScalar; break;
        case VectorTarget::SSE4: run = rankSSE4; break;
        case VectorTarget::AVX2: run = rankAVX2; break;
        case VectorTarget::AVX512: run = rankAVX512; break;
        default: break;
    }
    run(cSrc, cDst, eRank, x0, x1, r0, r1);
}

}  // namespace tintorel::detail
