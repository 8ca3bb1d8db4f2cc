#pragma once

// The AVX-512 loops of the bilinear resampling: the AVX2 loops (resample_avx2.h) at twice the
// width, each computing exactly what its AVX2 twin computes. Each does what it can in whole
// vectors, then hands the rest to its twin; it returns how many bytes (or chunks) the two did.
// Only for a processor with AVX-512 (F, BW).

#include <cstddef>
#include <cstdint>

namespace tintorel::detail {

std::int32_t ResampleVerticalRoundAVX512(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* o, std::int32_t n,
                                         std::int16_t sHalfWeight);

std::ptrdiff_t ResampleHorizontalAVX512(const std::uint8_t* pNear, const std::uint8_t* pFar, const std::uint16_t* pW,
                                        std::uint8_t* o, std::ptrdiff_t n);

// Every chunk, as ResampleGatherAVX2 does it.
void ResampleGatherAVX512(const std::uint8_t* pVertical, const std::int32_t* pWindowAt, const std::uint8_t* pNearShuffle,
                          const std::uint8_t* pFarShuffle, std::int32_t lChunks, bool bTwoWindows, std::uint8_t* pNear,
                          std::uint8_t* pFar);

}  // namespace tintorel::detail
