// Gray scale, fade, lighten and colourise: each pixel of one buffer changed on its own.
#include "engine/tone_worker.h"

#include <array>

#include "engine/hls_vector.h"
#include "engine/mHLSRGB.h"

// The vector helpers are always inlined: no call uses the vector calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel {

namespace {

// Gray levels of a run of pixels: written as a plain loop over whole pixels, which the
// compiler turns into vector code for each target.
TINTOREL_ALWAYS_INLINE void grayRun(std::uint8_t* __restrict p, std::int32_t lCount) {
    for (std::int32_t k = 0; k < lCount; ++k) {
        const std::uint8_t uLevel = detail::grayLevel(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
        p[3 * k] = p[3 * k + 1] = p[3 * k + 2] = uLevel;
    }
}

// (lAmount x b) \ 255 for every byte, lAmount 0..255: the product fits 16 bits, and for every
// x up to 255 x 255, x \ 255 = (x + 1 + (x >> 8)) >> 8.
TINTOREL_ALWAYS_INLINE void fadeRun(std::uint8_t* __restrict p, std::int32_t lCount, std::uint16_t uAmount) {
    for (std::int32_t i = 0; i < 3 * lCount; ++i) {
        const std::uint16_t x = static_cast<std::uint16_t>(uAmount * p[i]);
        p[i] = static_cast<std::uint8_t>((x + 1 + (x >> 8)) >> 8);
    }
}

struct ToneRun {
    std::uint16_t uAmount;   // 256 for gray scale
    TINTOREL_ALWAYS_INLINE void operator()(std::uint8_t* p, std::int32_t n) const {
        if (uAmount > 255)
            grayRun(p, n);
        else
            fadeRun(p, n, uAmount);
    }
};
void toneBaseline(std::uint8_t* p, std::int32_t n, ToneRun t) { t(p, n); }
TINTOREL_TARGET_SSE4 void toneSSE4(std::uint8_t* p, std::int32_t n, ToneRun t) { t(p, n); }
TINTOREL_TARGET_AVX2 void toneAVX2(std::uint8_t* p, std::int32_t n, ToneRun t) { t(p, n); }
TINTOREL_TARGET_AVX512 void toneAVX512(std::uint8_t* p, std::int32_t n, ToneRun t) { t(p, n); }

void (*toneRunFor(detail::VectorTarget e))(std::uint8_t*, std::int32_t, ToneRun) {
    switch (e) {
        case detail::VectorTarget::SSE4: return toneSSE4;
        case detail::VectorTarget::AVX2: return toneAVX2;
        case detail::VectorTarget::AVX512: return toneAVX512;
        default: return toneBaseline;
    }
}

}  // namespace

void cImageProcessDIB::GrayScale(cDIBSection& cTo) {
    CheckBuffer(cTo);
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget == detail::VectorTarget::Scalar) {
        detail::TransformEveryPixel(*this, cTo, [](std::uint8_t* p, std::int32_t, std::int32_t) {
            p[0] = p[1] = p[2] = detail::grayLevel(p[0], p[1], p[2]);
        });
        return;
    }
    const auto run = toneRunFor(eTarget);
    detail::TransformEveryRun(*this, cTo,
                              [run](std::uint8_t* p, std::int32_t n, std::int32_t, std::int32_t) { run(p, n, ToneRun{256}); });
}

void cImageProcessDIB::Fade(cDIBSection& cTo, std::int32_t lAmount) {
    CheckBuffer(cTo);
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget != detail::VectorTarget::Scalar && lAmount >= 0 && lAmount <= 255) {
        const auto run = toneRunFor(eTarget);
        const ToneRun tone{static_cast<std::uint16_t>(lAmount)};
        detail::TransformEveryRun(*this, cTo,
                                  [run, tone](std::uint8_t* p, std::int32_t n, std::int32_t, std::int32_t) { run(p, n, tone); });
        return;
    }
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

namespace {

// What Lighten and Colourise do to one pixel's HLS values.
struct LightenStep {
    float fFactor;
    void operator()(float&, float&, float& fLuminance) const {
        fLuminance = fFactor * fLuminance;
        if (fLuminance > 1.0f) fLuminance = 1.0f;
    }
    void operator()(detail::V8f&, detail::V8f&, detail::V8f& l) const {
        l = fFactor * l;
        l = detail::select(l > 1.0f, detail::V8f{} + 1.0f, l);
    }
};

// Every pixel takes the hue; a pixel whose hue is exactly 0 (every gray, and every
// red-dominant pixel whose green equals its blue) takes the saturation 0.5, so grays take on
// colour.
struct ColouriseStep {
    float fHue;
    void operator()(float& fOldHue, float& fSaturation, float&) const {
        if (fOldHue == 0.0f) fSaturation = 0.5f;
        fOldHue = fHue;
    }
    void operator()(detail::V8f& h, detail::V8f& s, detail::V8f&) const {
        s = detail::select(h == 0.0f, detail::V8f{} + 0.5f, s);
        h = detail::V8f{} + fHue;
    }
};

template <class Step>
void hlsPixel(std::uint8_t* p, const Step& step) {
    float fHue, fSaturation, fLuminance;
    HLSFromRGB(p[2], p[1], p[0], fHue, fSaturation, fLuminance);
    step(fHue, fSaturation, fLuminance);
    std::int32_t lRed, lGreen, lBlue;
    RGBFromHLS(fHue, fSaturation, fLuminance, lRed, lGreen, lBlue);
    p[0] = static_cast<std::uint8_t>(lBlue);
    p[1] = static_cast<std::uint8_t>(lGreen);
    p[2] = static_cast<std::uint8_t>(lRed);
}

// Eight pixels at a time through the vector conversions, the rest one by one.
template <class Step>
TINTOREL_ALWAYS_INLINE void hlsRun(std::uint8_t* p, std::int32_t lCount, const Step& step) {
    std::int32_t i = 0;
    for (; i + 8 <= lCount; i += 8, p += 24) {
        detail::V8f red, green, blue;
        for (int k = 0; k < 8; ++k) {
            blue[k] = p[3 * k];
            green[k] = p[3 * k + 1];
            red[k] = p[3 * k + 2];
        }
        detail::HLS8 c = detail::hlsFromRgb8(red, green, blue);
        step(c.h, c.s, c.l);
        std::uint8_t r[8], g[8], b[8];
        detail::rgbFromHls8(c.h, c.s, c.l, r, g, b);
        for (int k = 0; k < 8; ++k) {
            p[3 * k] = b[k];
            p[3 * k + 1] = g[k];
            p[3 * k + 2] = r[k];
        }
    }
    for (; i < lCount; ++i, p += 3) hlsPixel(p, step);
}

template <class Step>
void hlsRunBaseline(std::uint8_t* p, std::int32_t n, const Step& s) { hlsRun(p, n, s); }
template <class Step>
TINTOREL_TARGET_SSE4 void hlsRunSSE4(std::uint8_t* p, std::int32_t n, const Step& s) { hlsRun(p, n, s); }
template <class Step>
TINTOREL_TARGET_AVX2 void hlsRunAVX2(std::uint8_t* p, std::int32_t n, const Step& s) { hlsRun(p, n, s); }
template <class Step>
TINTOREL_TARGET_AVX512 void hlsRunAVX512(std::uint8_t* p, std::int32_t n, const Step& s) { hlsRun(p, n, s); }

template <class Step>
void transformHls(const cImageProcessDIB& cEngine, cDIBSection& cTo, const Step& step) {
    using Run = void (*)(std::uint8_t*, std::int32_t, const Step&);
    Run run = hlsRunBaseline<Step>;
    switch (detail::ActiveVectorTarget()) {
        case detail::VectorTarget::Scalar:
            // The reference: the scalar procedures, pixel by pixel.
            detail::TransformEveryPixel(cEngine, cTo, [&](std::uint8_t* p, std::int32_t, std::int32_t) { hlsPixel(p, step); });
            return;
        case detail::VectorTarget::SSE4: run = hlsRunSSE4<Step>; break;
        case detail::VectorTarget::AVX2: run = hlsRunAVX2<Step>; break;
        case detail::VectorTarget::AVX512: run = hlsRunAVX512<Step>; break;
        default: break;
    }
    detail::TransformEveryRun(cEngine, cTo, [&](std::uint8_t* p, std::int32_t n, std::int32_t, std::int32_t) { run(p, n, step); });
}

}  // namespace

void cImageProcessDIB::Lighten(cDIBSection& cTo, std::int32_t lAmount) {
    CheckBuffer(cTo);
    transformHls(*this, cTo, LightenStep{static_cast<float>(lAmount) / 100.0f + 1.0f});
}

// fSaturation is not used: every pixel keeps its own saturation (see ColouriseStep).
void cImageProcessDIB::Colourise(cDIBSection& cTo, float fHue, float /*fSaturation*/) {
    CheckBuffer(cTo);
    transformHls(*this, cTo, ColouriseStep{fHue});
}

}  // namespace tintorel
