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

// clamp(sum / divisor truncated toward zero, 0, 255), exactly, through one double division,
// which vectorises where integer division doesn't. Sums stay below 2^47 and divisors below
// 2^31 in magnitude, so both convert to double exactly. Where the true quotient Q lies in
// (-1, 256), the division's rounding error (at most 256 x 2^-53) is far smaller than Q's
// distance to the next integer when Q is not one (at least 1 / |divisor| > 2^-31), so the
// truncation is the integer one; beyond that range rounding is monotone, so the clamp gives
// 0 or 255 as it would for the exact quotient.
template <class Acc>
inline std::uint8_t quotientByte(Acc lSum, double fDivisor) {
    const double fQuotient = std::clamp(static_cast<double>(lSum) / fDivisor, 0.0, 255.0);
    return static_cast<std::uint8_t>(static_cast<std::int32_t>(fQuotient));
}

// Acc is the accumulator: 32-bit when the kernel's bounds show that no sum can leave that
// range, 64-bit otherwise (a 9 x 9 user kernel with large values passes 2^31 long before the
// clamp, and a wrapped sum would turn white into black). Each row of the strip is summed tap
// by tap over all its bytes at once (a channel byte's neighbours lie 3 bytes apart), which
// the compiler turns into vector code; the sums are exact, so their order doesn't matter.
template <class Acc>
void convolve(const PixelPlane& cSrc, const PixelPlane& cDst, const std::vector<Tap>& taps,
              std::int32_t lWeight, std::int32_t lHalf, std::int32_t x0, std::int32_t x1) {
    const double fDivisor = lWeight != 0 ? lWeight : 1;
    const std::ptrdiff_t lBytes = std::ptrdiff_t(x1 - x0) * 3;
    std::vector<Acc> sums(static_cast<std::size_t>(lBytes));
    Acc* acc = sums.data();
    for (std::int32_t r = lHalf; r < cSrc.lHeight - lHalf; ++r) {
        const std::uint8_t* p = cSrc.pBits + std::ptrdiff_t(r) * cSrc.lStride + std::ptrdiff_t(x0) * 3;
        std::fill(sums.begin(), sums.end(), Acc{0});
        for (const Tap& t : taps) {
            const std::uint8_t* q = p + t.lOffset;
            const Acc lValue = t.lValue;
            for (std::ptrdiff_t i = 0; i < lBytes; ++i) acc[i] += lValue * q[i];
        }
        std::uint8_t* d = cDst.pBits + std::ptrdiff_t(r) * cDst.lStride + std::ptrdiff_t(x0) * 3;
        for (std::ptrdiff_t i = 0; i < lBytes; ++i) d[i] = quotientByte(acc[i], fDivisor);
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
