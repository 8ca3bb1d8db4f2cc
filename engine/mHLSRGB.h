#pragma once

#include <cstdint>

namespace tintorel {

// Conversions between 8-bit red, green, blue and the HLS double hexcone in single precision.
// Hue is in sixths of the colour circle (0 red, 2 green, 4 blue, -1 magenta); saturation
// and lightness run from 0 to 1.
void HLSFromRGB(std::int32_t lRed, std::int32_t lGreen, std::int32_t lBlue, float& fHue, float& fSaturation,
                float& fLuminance);
void RGBFromHLS(float fHue, float fSaturation, float fLuminance, std::int32_t& lRed, std::int32_t& lGreen,
                std::int32_t& lBlue);
float LargestOfThree(float a, float b, float c);
float SmallestOfThree(float a, float b, float c);

}  // namespace tintorel
