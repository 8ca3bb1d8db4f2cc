#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Kernel.h"
#include "engine/pixel_plane.h"
#include "host/core/vector_target.h"

namespace tintorel::detail {

// One nonzero kernel cell: its distance in bytes from the pixel being computed, and its value.
struct Tap {
    std::ptrdiff_t lOffset;
    std::int32_t lValue;
};

// Two taps whose bytes are multiplied and added in one instruction (pmaddubsw): weights of at
// most 64 in magnitude, so no pair's sum of products passes 32767 and nothing saturates.
struct TapPair {
    std::ptrdiff_t lOffsetA, lOffsetB;
    std::int16_t iWeights;   // the weight of A in the low byte, of B in the high byte
};

// A kernel made ready for one filter run over planes of one row stride, on the vector target
// active when it was made: its taps, and the lanes and division its bounds allow. Everything
// that needs memory is made here, so the tiles allocate nothing and cannot fail.
// The kernel must outlive it.
struct PreparedKernel {
    PreparedKernel(const Kernel& cKernel, std::int32_t lWeight, std::int32_t lStride);

    const Kernel* pKernel;
    std::int32_t lWeight;
    VectorTarget eTarget;
    std::vector<Tap> taps;
    std::vector<TapPair> pairs;   // set when the AVX2 pair loop applies
    std::int64_t lBound = 0;      // the largest |sum| one channel can reach
    std::int64_t lDivisor = 1;    // the weight, or 1 for a weight of 0
};

// Convolves the columns [x0, x1) of the memory rows [r0, r1) that are interior (Half() to
// H - Half() - 1) from cSrc into cDst: the exact kernel sum, divided by the weight with
// truncation toward zero (a weight of 0 divides by 1), clamped to 0..255. Reads only cSrc,
// and only the pixels within Half() of those columns and rows; writes only cDst.
void convolveColumns(const PixelPlane& cSrc, const PixelPlane& cDst, const PreparedKernel& cKernel, std::int32_t x0,
                     std::int32_t x1, std::int32_t r0, std::int32_t r1);

}  // namespace tintorel::detail
