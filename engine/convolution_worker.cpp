#include "engine/convolution_worker.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tintorel::detail {
namespace {

struct Tap {
    std::ptrdiff_t lOffset;   // bytes from the pixel being computed
    std::int32_t lValue;
};

inline std::uint8_t clampToByte(std::int64_t lValue) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(lValue, 0, 255));
}

// Acc is the accumulator: 32-bit when the kernel's bounds show that no sum can leave that
// range, 64-bit otherwise (a 9 x 9 user kernel with large values passes 2^31 long before the
// clamp, and a wrapped sum would turn white into black).
template <class Acc>
void convolve(const PixelPlane& cSrc, const PixelPlane& cDst, const std::vector<Tap>& taps,
              std::int32_t lWeight, std::int32_t lHalf, std::int32_t x0, std::int32_t x1) {
    const Acc lDivisor = lWeight != 0 ? lWeight : 1;
    for (std::int32_t r = lHalf; r < cSrc.lHeight - lHalf; ++r) {
        const std::uint8_t* pSrcRow = cSrc.pBits + std::ptrdiff_t(r) * cSrc.lStride;
        std::uint8_t* pDstRow = cDst.pBits + std::ptrdiff_t(r) * cDst.lStride;
        for (std::int32_t x = x0; x < x1; ++x) {
            const std::uint8_t* p = pSrcRow + std::ptrdiff_t(x) * 3;
            Acc lBlue = 0, lGreen = 0, lRed = 0;
            for (const Tap& t : taps) {
                const std::uint8_t* q = p + t.lOffset;
                lBlue += Acc{t.lValue} * q[0];
                lGreen += Acc{t.lValue} * q[1];
                lRed += Acc{t.lValue} * q[2];
            }
            std::uint8_t* d = pDstRow + std::ptrdiff_t(x) * 3;
            d[0] = clampToByte(lBlue / lDivisor);
            d[1] = clampToByte(lGreen / lDivisor);
            d[2] = clampToByte(lRed / lDivisor);
        }
    }
}

}  // namespace

void convolveColumns(const PixelPlane& cSrc, const PixelPlane& cDst, const KernelView& cKernel,
                     std::int32_t x0, std::int32_t x1) {
    const std::int32_t lSide = 2 * cKernel.lHalf + 1;
    std::vector<Tap> taps;
    std::int64_t lBound = 0;   // largest possible |sum| of one channel
    for (std::int32_t iY = -cKernel.lHalf; iY <= cKernel.lHalf; ++iY)
        for (std::int32_t iX = -cKernel.lHalf; iX <= cKernel.lHalf; ++iX) {
            const std::int32_t lValue = cKernel.pValues[(iY + cKernel.lHalf) * lSide + iX + cKernel.lHalf];
            if (lValue == 0) continue;
            taps.push_back({std::ptrdiff_t(iY) * cSrc.lStride + std::ptrdiff_t(iX) * 3, lValue});
            lBound += std::llabs(std::int64_t{lValue}) * 255;
        }
    if (lBound <= INT32_MAX)
        convolve<std::int32_t>(cSrc, cDst, taps, cKernel.lWeight, cKernel.lHalf, x0, x1);
    else
        convolve<std::int64_t>(cSrc, cDst, taps, cKernel.lWeight, cKernel.lHalf, x0, x1);
}

}  // namespace tintorel::detail
