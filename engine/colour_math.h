#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/pixel_plane.h"
#include "pixel/cDIBSection.h"

// Small helpers shared by the tone, noise, dither and palette workers.
namespace tintorel::detail {

inline PixelPlane planeOf(const cDIBSection& c) {
    return {c.DIBSectionBitsPtr(), c.Width(), c.Height(), c.BytesPerScanLine()};
}

inline std::uint8_t* pixelAt(const PixelPlane& p, std::int32_t x, std::int32_t r) {
    return p.pBits + std::ptrdiff_t(r) * p.lStride + std::ptrdiff_t(x) * 3;
}

inline std::uint8_t clampToByte(std::int64_t lValue) {
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(lValue, 0, 255));
}

// d rounded to the nearest integer, halves to even, then clamped to 0..255. Values at or past
// an end clamp first, which gives the same byte and keeps huge or NaN values away from the
// integer conversion. Adding and taking away 2^52 + 2^51 rounds in the current rounding mode
// (to nearest, halves to even) for |d| below 2^51, without std::nearbyint's library call.
inline std::uint8_t roundToByte(double d) {
    if (!(d >= 0.0)) return 0;
    if (d >= 255.0) return 255;
    constexpr double kRound = 6755399441055744.0;
    return static_cast<std::uint8_t>((d + kRound) - kRound);
}

// (71 blue + 707 green + 222 red) / 1000, exactly, rounded half to even: rounded half up,
// then an exact half (rare) that went up to an odd level comes back down.
inline std::uint8_t grayLevel(std::uint8_t uBlue, std::uint8_t uGreen, std::uint8_t uRed) {
    const std::int32_t lSum = 71 * uBlue + 707 * uGreen + 222 * uRed + 500;
    std::int32_t lLevel = lSum / 1000;
    if (lSum % 1000 == 0) lLevel &= ~1;
    return static_cast<std::uint8_t>(lLevel);
}

}  // namespace tintorel::detail
