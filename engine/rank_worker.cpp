#include "engine/rank_worker.h"

#include <algorithm>
#include <vector>

namespace tintorel::detail {
namespace {

inline std::uint8_t min3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::min(std::min(a, b), c); }
inline std::uint8_t max3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::max(std::max(a, b), c); }
inline std::uint8_t med3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

// Each channel byte's window is its own byte position in three rows, and the positions 3
// bytes to either side. The work is done on whole rows of bytes: every column of three is
// sorted once (low, middle, high), then the nine-value answer comes from three sorted
// columns. For the median that is med3(max of lows, med3 of middles, min of highs), which
// equals the fifth smallest of the nine.
void rankColumns(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1,
                 std::int32_t r0, std::int32_t r1) {
    r0 = std::max(r0, 1);
    r1 = std::min(r1, cSrc.lHeight - 1);
    if (x0 >= x1 || r0 >= r1) return;
    // Byte positions from one pixel left of the strip to one pixel right of it.
    const std::ptrdiff_t lFirst = std::ptrdiff_t(x0 - 1) * 3, lCount = std::ptrdiff_t(x1 - x0 + 2) * 3;
    std::vector<std::uint8_t> lo(static_cast<std::size_t>(lCount)), mid(lo.size()), hi(lo.size());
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

}  // namespace tintorel::detail
