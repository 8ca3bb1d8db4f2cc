#pragma once

#include <cstdint>

namespace tintorel::detail {

// A square kernel of side 2 x lHalf + 1, row iY + lHalf and column iX + lHalf, and its weight.
struct KernelView {
    std::int32_t lHalf = 0;
    const std::int32_t* pValues = nullptr;
    std::int32_t lWeight = 0;
};

// The geometry of a 24-bit bottom-up buffer's pixel memory.
struct PixelPlane {
    std::uint8_t* pBits = nullptr;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::int32_t lStride = 0;
};

// Convolves the columns [x0, x1) of the memory rows [r0, r1) that are interior (lHalf to
// H - lHalf - 1) from cSrc into cDst: the exact kernel sum, divided by the weight with
// truncation toward zero (a weight of 0 divides by 1), clamped to 0..255. Reads only cSrc,
// writes only cDst.
void convolveColumns(const PixelPlane& cSrc, const PixelPlane& cDst, const KernelView& cKernel, std::int32_t x0,
                     std::int32_t x1, std::int32_t r0, std::int32_t r1);

}  // namespace tintorel::detail
