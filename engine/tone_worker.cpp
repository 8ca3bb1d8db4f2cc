// Gray scale, fade, lighten and colourise: each pixel of one buffer changed on its own.
#include "engine/tone_worker.h"

#include <array>

#include "engine/mHLSRGB.h"

namespace tintorel {

void cImageProcessDIB::GrayScale(cDIBSection& cTo) {
    CheckBuffer(cTo);
    detail::TransformEveryPixel(*this, cTo, [](std::uint8_t* p, std::int32_t, std::int32_t) {
        p[0] = p[1] = p[2] = detail::grayLevel(p[0], p[1], p[2]);
    });
}

void cImageProcessDIB::Fade(cDIBSection& cTo, std::int32_t lAmount) {
    CheckBuffer(cTo);
    // (lAmount x b) \ 255 for each of the 256 byte values, in 64 bits and clamped, so an
    // amount outside 0..255 gives black or white instead of wrapping.
    std::array<std::uint8_t, 256> aFaded{};
    for (std::int32_t b = 0; b < 256; ++b) aFaded[b] = detail::clampToByte(std::int64_t{lAmount} * b / 255);
    detail::TransformEveryPixel(*this, cTo, [&aFaded](std::uint8_t* p, std::int32_t, std::int32_t) {
        p[0] = aFaded[p[0]];
        p[1] = aFaded[p[1]];
        p[2] = aFaded[p[2]];
    });
}

void cImageProcessDIB::Lighten(cDIBSection& cTo, std::int32_t lAmount) {
    CheckBuffer(cTo);
    const float fFactor = static_cast<float>(lAmount) / 100.0f + 1.0f;
    detail::TransformEveryPixel(*this, cTo, [fFactor](std::uint8_t* p, std::int32_t, std::int32_t) {
        float fHue, fSaturation, fLuminance;
        HLSFromRGB(p[2], p[1], p[0], fHue, fSaturation, fLuminance);
        fLuminance = fFactor * fLuminance;
        if (fLuminance > 1.0f) fLuminance = 1.0f;
        std::int32_t lRed, lGreen, lBlue;
        RGBFromHLS(fHue, fSaturation, fLuminance, lRed, lGreen, lBlue);
        p[0] = static_cast<std::uint8_t>(lBlue);
        p[1] = static_cast<std::uint8_t>(lGreen);
        p[2] = static_cast<std::uint8_t>(lRed);
    });
}

// fSaturation is not used: every pixel keeps its own saturation, except that a pixel whose
// hue is exactly 0 (every gray, and every red-dominant pixel whose green equals its blue)
// takes 0.5, so that grays take on colour.
void cImageProcessDIB::Colourise(cDIBSection& cTo, float fHue, float /*fSaturation*/) {
    CheckBuffer(cTo);
    detail::TransformEveryPixel(*this, cTo, [fHue](std::uint8_t* p, std::int32_t, std::int32_t) {
        float fOldHue, fSat, fLuminance;
        HLSFromRGB(p[2], p[1], p[0], fOldHue, fSat, fLuminance);
        if (fOldHue == 0.0f) fSat = 0.5f;
        std::int32_t lRed, lGreen, lBlue;
        RGBFromHLS(fHue, fSat, fLuminance, lRed, lGreen, lBlue);
        p[0] = static_cast<std::uint8_t>(lBlue);
        p[1] = static_cast<std::uint8_t>(lGreen);
        p[2] = static_cast<std::uint8_t>(lRed);
    });
}

}  // namespace tintorel
