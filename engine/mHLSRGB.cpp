/*
 * Converts a colour between byte channels and hue, lightness and saturation. Both directions work
 * from the largest and smallest channel: HLSFromRGB derives lightness from their sum, saturation
 * from their difference and hue from which channel is largest, and RGBFromHLS rebuilds the two
 * extremes and places the third channel between them. The functions share no state.
 */
#include "engine/mHLSRGB.h"

#include "engine/colour_math.h"

namespace tintorel {
namespace {

// fChannel x 255, rounded half to even and clamped to 0..255. The product of a float and 255
// needs at most 32 significant bits, so it is exact in double precision.
std::int32_t channelToByte(float fChannel) { return detail::roundToByte(static_cast<double>(fChannel) * 255.0); }

}  // namespace

float LargestOfThree(float a, float b, float c) {
    float fMax = a;
    if (b > fMax) fMax = b;
    if (c > fMax) fMax = c;
    return fMax;
}

float SmallestOfThree(float a, float b, float c) {
    float fMin = a;
    if (b < fMin) fMin = b;
    if (c < fMin) fMin = c;
    return fMin;
}

void HLSFromRGB(std::int32_t lRed, std::int32_t lGreen, std::int32_t lBlue, float& fHue, float& fSaturation,
                float& fLuminance) {
    const float r = static_cast<float>(lRed) / 255.0f;
    const float g = static_cast<float>(lGreen) / 255.0f;
    const float b = static_cast<float>(lBlue) / 255.0f;
    const float fMax = LargestOfThree(r, g, b);
    const float fMin = SmallestOfThree(r, g, b);
    fLuminance = (fMax + fMin) / 2.0f;
    // Grays leave here, so d is never 0 below; neither is the saturation's divisor, which vanishes
    // only for black or white.
    if (fMax == fMin) {
        fSaturation = 0.0f;
        fHue = 0.0f;
        return;
    }
    const float d = fMax - fMin;
    if (fLuminance <= 0.5f)
        fSaturation = d / (fMax + fMin);
    else
        fSaturation = d / (2.0f - fMax - fMin);
    // Red is tested before green and green before blue: yellow gives 1 and cyan 3.
    if (r == fMax)
        fHue = (g - b) / d;
    else if (g == fMax)
        fHue = 2.0f + (b - r) / d;
    else
        fHue = 4.0f + (r - g) / d;
}

void RGBFromHLS(float fHue, float fSaturation, float fLuminance, std::int32_t& lRed, std::int32_t& lGreen,
                std::int32_t& lBlue) {
    float r, g, b;
    if (fSaturation == 0.0f) {
        r = g = b = fLuminance;
    } else {
        // Inverts the two saturation formulas: the extremes lie equally far from the lightness, so
        // lightness 0.75 with saturation 1 gives 0.5 and 1.
        const float fMin =
            fLuminance <= 0.5f ? fLuminance * (1.0f - fSaturation) : fLuminance - fSaturation * (1.0f - fLuminance);
        const float fMax = 2.0f * fLuminance - fMin;
        const float fSpan = fMax - fMin;
        // Hue is negative here, so subtracting raises blue: -0.5 puts it halfway between fMin and
        // fMax.
        if (fHue < 0.0f) {
            r = fMax;
            g = fMin;
            b = fMin - fHue * fSpan;
        } else if (fHue < 1.0f) {
            r = fMax;
            g = fMin + fHue * fSpan;
            b = fMin;
        } else if (fHue < 2.0f) {
            r = fMin - (fHue - 2.0f) * fSpan;
            g = fMax;
            b = fMin;
        } else if (fHue < 3.0f) {
            r = fMin;
            g = fMax;
            b = fMin + (fHue - 2.0f) * fSpan;
        } else if (fHue < 4.0f) {
            r = fMin;
            g = fMin - (fHue - 4.0f) * fSpan;
            b = fMax;
        } else {
            // Nothing wraps the hue: 5 gives magenta as -1 does, and beyond 5 red passes fMax.
            r = fMin + (fHue - 4.0f) * fSpan;
            g = fMin;
            b = fMax;
        }
    }
    lRed = channelToByte(r);
    lGreen = channelToByte(g);
    lBlue = channelToByte(b);
}

}  // namespace tintorel
