#include "engine/rank_worker.h"

#include <algorithm>
#include <array>

namespace tintorel::detail {
namespace {

inline void sort2(std::uint8_t& a, std::uint8_t& b) {
    const std::uint8_t lo = std::min(a, b);
    b = std::max(a, b);
    a = lo;
}

// The median of nine by the classic 19-exchange network; the result lands in v[4].
std::uint8_t median9(std::array<std::uint8_t, 9> v) {
    sort2(v[1], v[2]); sort2(v[4], v[5]); sort2(v[7], v[8]);
    sort2(v[0], v[1]); sort2(v[3], v[4]); sort2(v[6], v[7]);
    sort2(v[1], v[2]); sort2(v[4], v[5]); sort2(v[7], v[8]);
    sort2(v[0], v[3]); sort2(v[5], v[8]); sort2(v[4], v[7]);
    sort2(v[3], v[6]); sort2(v[1], v[4]); sort2(v[2], v[5]);
    sort2(v[4], v[7]); sort2(v[4], v[2]); sort2(v[6], v[4]);
    sort2(v[4], v[2]);
    return v[4];
}

}  // namespace

void rankColumns(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1) {
    for (std::int32_t r = 1; r < cSrc.lHeight - 1; ++r) {
        std::uint8_t* pDstRow = cDst.pBits + std::ptrdiff_t(r) * cDst.lStride;
        for (std::int32_t x = x0; x < x1; ++x) {
            for (int c = 0; c < 3; ++c) {
                std::array<std::uint8_t, 9> v;
                int i = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        v[i++] = cSrc.pBits[std::ptrdiff_t(r + dy) * cSrc.lStride + std::ptrdiff_t(x + dx) * 3 + c];
                std::uint8_t uResult;
                switch (eRank) {
                    case Rank::Minimum: uResult = *std::min_element(v.begin(), v.end()); break;
                    case Rank::Maximum: uResult = *std::max_element(v.begin(), v.end()); break;
                    default: uResult = median9(v); break;
                }
                pDstRow[std::ptrdiff_t(x) * 3 + c] = uResult;
            }
        }
    }
}

}  // namespace tintorel::detail
