#include "engine/rank_worker.h"

#include <algorithm>

#include "host/core/vector_target.h"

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

TINTOREL_ALWAYS_INLINE void rankPiece(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0,
                                      std::int32_t x1, std::int32_t r0, std::int32_t r1) {
    // Byte positions from one pixel left of the piece to one pixel right of it.
    const std::ptrdiff_t lFirst = std::ptrdiff_t(x0 - 1) * 3, lCount = std::ptrdiff_t(x1 - x0 + 2) * 3;
    std::uint8_t lo[(kPieceColumns + 2) * 3], mid[(kPieceColumns + 2) * 3], hi[(kPieceColumns + 2) * 3];
    const std::ptrdiff_t lOut = std::ptrdiff_t(x1 - x0) * 3;
    for (std::int32_t r = r0; r < r1; ++r) {
        const std::uint8_t* a = cSrc.pBits + std::ptrdiff_t(r - 1) * cSrc.lStride + lFirst;
        const std::uint8_t* b = a + cSrc.lStride;
        const std::uint8_t* c = b + cSrc.lStride;
        std::uint8_t* d = cDst.pBits + std::ptrdiff_t(r) * cDst.lStride + std::ptrdiff_t(x0) * 3;
        switch (eRank) {
            case Rank::Minimum:
                for (std::ptrdiff_t i = 0; i < lCount; ++i) lo[i] = min3(a[i], b[i], c[i]);
                for (std::ptrdiff_t i = 0; i < lOut; ++i) d[i] = min3(lo[i], lo[i + 3], lo[i + 6]);
                break;
            case Rank::Maximum:
                for (std::ptrdiff_t i = 0; i < lCount; ++i) hi[i] = max3(a[i], b[i], c[i]);
                for (std::ptrdiff_t i = 0; i < lOut; ++i) d[i] = max3(hi[i], hi[i + 3], hi[i + 6]);
                break;
            case Rank::Median:
                for (std::ptrdiff_t i = 0; i < lCount; ++i) {
                    lo[i] = min3(a[i], b[i], c[i]);
                    mid[i] = med3(a[i], b[i], c[i]);
                    hi[i] = max3(a[i], b[i], c[i]);
                }
                for (std::ptrdiff_t i = 0; i < lOut; ++i)
                    d[i] = med3(max3(lo[i], lo[i + 3], lo[i + 6]), med3(mid[i], mid[i + 3], mid[i + 6]),
                                min3(hi[i], hi[i + 3], hi[i + 6]));
                break;
        }
    }
}

TINTOREL_ALWAYS_INLINE void rankRows(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0,
                                     std::int32_t x1, std::int32_t r0, std::int32_t r1) {
    for (std::int32_t x = x0; x < x1; x += kPieceColumns)
        rankPiece(cSrc, cDst, eRank, x, std::min(x1, x + kPieceColumns), r0, r1);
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
                cDst.pBits[std::ptrdiff_t(r) * cDst.lStride + std::ptrdiff_t(x) * 3 + c] =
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
