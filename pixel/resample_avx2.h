#pragma once

// The AVX2 loops of the bilinear resampling (resample_rows.cpp), written with the
// instructions the compiler does not find on its own: the rounded high-half multiply, and
// byte shuffles of both 128-bit lanes at once. Only for a processor with AVX2.

#include <cstddef>
#include <cstdint>

namespace tintorel::detail {

// o[i] = a[i] + ((sHalfWeight (b[i] - a[i]) + 2^14) >> 15): the vertical blend for a weight
// W = 2 sHalfWeight from which no exact half can come. Does the first bytes, a multiple of
// 32, and returns how many; the caller does the rest.
std::int32_t ResampleVerticalRoundAVX2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* o, std::int32_t n,
                                       std::int16_t sHalfWeight);

// The horizontal blend of the 16-bit lanes with one weight per byte, halves to even (blend16
// in resample_rows.cpp). Does the first bytes, a multiple of 32, and returns how many.
std::ptrdiff_t ResampleHorizontalAVX2(const std::uint8_t* pNear, const std::uint8_t* pFar, const std::uint16_t* pW,
                                      std::uint8_t* o, std::ptrdiff_t n);

// The near and far bytes of lChunks chunks of four pixels by byte shuffles of the vertical
// row: pWindowAt holds two window offsets per chunk, the shuffles sixteen bytes per chunk;
// with bTwoWindows the second window serves bytes 6..11. Writes twelve bytes a chunk and
// up to twelve bytes of slack beyond the last.
void ResampleGatherAVX2(const std::uint8_t* pVertical, const std::int32_t* pWindowAt, const std::uint8_t* pNearShuffle,
                        const std::uint8_t* pFarShuffle, std::int32_t lChunks, bool bTwoWindows, std::uint8_t* pNear,
                        std::uint8_t* pFar);

}  // namespace tintorel::detail
