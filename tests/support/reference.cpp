/*
 * Computes filter results pixel by pixel as a yardstick for the engine. Both functions start from
 * a copy of the source and overwrite interior pixels only, reading from the source throughout so
 * that no result feeds into a neighbour's.
 */
#include "support/reference.h"

#include <algorithm>
#include <array>

#include "support/pictures.h"

namespace tintorel::test {

cDIBSection referenceKernel(const cDIBSection& cSrc, std::int32_t lSize, const std::vector<std::int32_t>& values,
                            std::int32_t lWeight) {
    cDIBSection cDst = copyOf(cSrc);
    // lSize must be odd, as the window spans n cells either side of the centre. A picture narrower
    // or lower than the window comes back unchanged.
    const std::int32_t n = lSize / 2;
    for (std::int32_t x = n; x < cSrc.Width() - n; ++x)
        for (std::int32_t r = n; r < cSrc.Height() - n; ++r)
            for (int c = 0; c < 3; ++c) {
                std::int64_t lSum = 0;
                for (std::int32_t iX = -n; iX <= n; ++iX)
                    for (std::int32_t iY = -n; iY <= n; ++iY)
                        lSum += std::int64_t{values[std::size_t((iY + n) * lSize + iX + n)]} * at(cSrc, x + iX, r + iY, c);
                // A weight of 0 divides by 1. Division drops the fraction: a sum of 1000 with
                // weight 9 gives 111.
                const std::int64_t lQuotient = lSum / (lWeight == 0 ? 1 : lWeight);
                at(cDst, x, r, c) = static_cast<std::uint8_t>(std::clamp<std::int64_t>(lQuotient, 0, 255));
            }
    return cDst;
}

cDIBSection referenceRank(const cDIBSection& cSrc, int iType) {
    cDIBSection cDst = copyOf(cSrc);
    for (std::int32_t x = 1; x < cSrc.Width() - 1; ++x)
        for (std::int32_t r = 1; r < cSrc.Height() - 1; ++r)
            for (int c = 0; c < 3; ++c) {
                std::array<std::uint8_t, 9> v;
                int i = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) v[i++] = at(cSrc, x + dx, r + dy, c);
                std::sort(v.begin(), v.end());
                // Any type other than 10 or 11 yields the median.
                at(cDst, x, r, c) = iType == 10 ? v[0] : (iType == 11 ? v[8] : v[4]);
            }
    return cDst;
}

}  // namespace tintorel::test
