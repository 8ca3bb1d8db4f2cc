#pragma once

#include <cstdint>

namespace tintorel {

// Conversions between 8-bit red, green, blue and the HLS double hexcone in single precision.
// Hue is in sixths of the colour circle (0 red, 2 green, 4 blue, -1 magenta); saturation
// and lightness run from 0 to 1.
//
// Every step is single-precision arithmetic except the last one of RGBFromHLS: a channel's
// value times 255 is taken exactly (in double precision) and rounded half to even, so
// RGBFromHLS(2, 0.5, 128 / 255) gives green 191, where a single-precision product would
// round up to 192. RGBFromHLS clamps its results to 0..255, so a hue outside -1..5 or a
// saturation or lightness outside 0..1 still gives bytes (a NaN channel gives 0).
void HLSFromRGB(std::int32_t lRed, std::int32_t lGreen, std::int32_t lBlue, float& fHue, float& fSaturation,
                float& fLuminance);
void RGBFromHLS(float fHue, float fSaturation, float fLuminance, std::int32_t& lRed, std::int32_t& lGreen,
                std::int32_t& lBlue);
float LargestOfThree(float a, float b, float c);
float SmallestOfThree(float a, float b, float c);

}  // namespace tintorel
