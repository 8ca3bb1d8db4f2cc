#pragma once

// Bilinear resampling between two 24-bit pixel buffers: where a destination pixel samples the
// source, and the fast row loops that reproduce the plain loop's bytes.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/core/stop_check.h"
#include "host/core/vector_target.h"

namespace tintorel::detail {

// A sample position along one axis: the left (or lower) neighbour, the other neighbour, and
// the fraction of the other one.
struct ResampleSample {
    std::int32_t lNear;
    std::int32_t lFar;
    double dFraction;
};

// Position i x fRatio: the product and its floor in double precision, the fraction taken
// from the product rounded to single precision and held in single precision, as the
// arithmetic is defined. The neighbours are clamped to the last index: a source one pixel
// across has nothing beyond it (its fraction is 0), and for destinations beyond 2^24 the
// single-precision ratio can round up far enough to push the far neighbour past the end.
inline ResampleSample ResampleSampleAt(std::int32_t i, float fRatio, std::int32_t lLast) {
    const double dPosition = static_cast<double>(i) * static_cast<double>(fRatio);
    const double dFloor = std::floor(dPosition);
    const float fFraction = static_cast<float>(static_cast<double>(static_cast<float>(dPosition)) - dFloor);
    const std::int32_t lNear = static_cast<std::int32_t>(std::min(dFloor, static_cast<double>(lLast)));
    return {lNear, std::min(lNear + 1, lLast), static_cast<double>(fFraction)};
}

// The ratio of one axis: divided in double precision and held in single precision.
inline float ResampleRatio(std::int32_t lSource, std::int32_t lDest) {
    return static_cast<float>(static_cast<double>(lSource - 1) / static_cast<double>(lDest));
}

// Two pixel buffers: three bytes per pixel, rows lStride bytes apart; and a stop request
// that ends the work between bands of rows, leaving the destination part written.
struct ResampleBuffers {
    const std::uint8_t* pSrc;
    std::ptrdiff_t lSrcStride;
    std::int32_t lSrcWidth, lSrcHeight;
    std::uint8_t* pDst;
    std::ptrdiff_t lDstStride;
    std::int32_t lDstWidth, lDstHeight;
    StopCheck cStop;
};

// Fills the destination with the bilinear resample of the source, byte for byte what the
// plain loop gives, with the loops compiled for eTarget (not Scalar), on iThreads threads
// (0: one per core). False, with nothing written, for what is left to the plain loop: a
// source side beyond 2^24 pixels, a rounding mode other than to nearest, and destinations
// narrower or lower than 8 pixels, where planning the columns or the rows would cost more
// than the loop itself.
bool ResampleRows(const ResampleBuffers& b, int iThreads, VectorTarget eTarget);

}  // namespace tintorel::detail
