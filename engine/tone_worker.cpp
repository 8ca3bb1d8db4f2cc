// Fade, lighten and colourise: each pixel of one buffer changed on its own.
#include "engine/tone_worker.h"

#include <array>
#include <cstddef>
#include <vector>

#include <immintrin.h>

#include "engine/hls_vector.h"
#include "engine/mHLSRGB.h"
#include "host/core/thread_pool.h"
#include "host/core/vector_dispatch.h"

// The vector helpers are always inlined: no call uses the vector calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel {

namespace {

// (lAmount x b) \ 255 for every byte, lAmount 0..255: the product fits 16 bits, and for every
// x up to 255 x 255, x \ 255 = (x + 1 + (x >> 8)) >> 8.
TINTOREL_ALWAYS_INLINE void fadeRun(std::uint8_t* __restrict p, std::int32_t lCount, std::uint16_t uAmount) {
    for (std::int32_t i = 0; i < 3 * lCount; ++i) {
        const std::uint16_t x = static_cast<std::uint16_t>(uAmount * p[i]);
        p[i] = static_cast<std::uint8_t>((x + 1 + (x >> 8)) >> 8);
    }
}

struct ToneRun {
    std::uint16_t uAmount;
    TINTOREL_ALWAYS_INLINE void operator()(std::uint8_t* p, std::int32_t n) const { fadeRun(p, n, uAmount); }
};
TINTOREL_ALWAYS_INLINE void toneRun(std::uint8_t* p, std::int32_t n, ToneRun t) { t(p, n); }
using ToneRuns = detail::TargetCopies<toneRun>;

}  // namespace

void cImageProcessDIB::Fade(cDIBSection& cTo, std::int32_t lAmount) {
    CheckBuffer(cTo);
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget != detail::VectorTarget::Scalar && lAmount >= 0 && lAmount <= 255) {
        const auto run = ToneRuns::For(eTarget);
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

// What Lighten and Colourise do to one pixel's HLS values. kHue: whether the step needs the
// hue worked out; hueOut: the hue the pixels go back with.
struct LightenStep {
    static constexpr bool kHue = true;
    float fFactor;
    void operator()(float&, float&, float& fLuminance) const {
        fLuminance = fFactor * fLuminance;
        if (fLuminance > 1.0f) fLuminance = 1.0f;
    }
    void operator()(detail::F32x8&, detail::F32x8&, detail::F32x8& l) const {
        l = fFactor * l;
        l = detail::select(l > 1.0f, detail::F32x8{} + 1.0f, l);
    }
    detail::F32x8 hueOut(const detail::F32x8& h) const { return h; }
};

// Every pixel takes the hue; a pixel whose hue is exactly 0 (every gray, and every
// red-dominant pixel whose green equals its blue) takes the saturation 0.5, so grays take on
// colour. Only whether the old hue is 0 matters, which the vector conversion tells without
// working the hue out.
struct ColouriseStep {
    static constexpr bool kHue = false;
    float fHue;
    void operator()(float& fOldHue, float& fSaturation, float&) const {
        if (fOldHue == 0.0f) fSaturation = 0.5f;
        fOldHue = fHue;
    }
    void operator()(detail::F32x8& h, detail::F32x8& s, detail::F32x8&) const {
        s = detail::select(h == 0.0f, detail::F32x8{} + 0.5f, s);
    }
    float hueOut(const detail::F32x8&) const { return fHue; }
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

// The step on eight pixels' channels 0..255 through the vector conversions; the channels
// come back 0..1, for storePixels8.
template <class Step>
TINTOREL_ALWAYS_INLINE void hls8(detail::F32x8& red, detail::F32x8& green, detail::F32x8& blue, const Step& step) {
    detail::HLS8 c = detail::hlsFromRgb8<Step::kHue>(red, green, blue);
    step(c.h, c.s, c.l);
    detail::rgbFromHls8(step.hueOut(c.h), c.s, c.l, red, green, blue);
}

// Eight pixels at a time, loaded and stored byte by byte; the rest one by one.
template <class Step>
TINTOREL_ALWAYS_INLINE void hlsRun(std::uint8_t* p, std::int32_t lCount, const Step& step) {
    std::int32_t i = 0;
    for (detail::F32x8 red, green, blue; i + 8 <= lCount; i += 8, p += 24) {
        detail::loadPixels8(p, red, green, blue);
        hls8(red, green, blue, step);
        detail::storePixels8(p, red, green, blue);
    }
    for (; i < lCount; ++i, p += 3) hlsPixel(p, step);
}

// The same, loaded and stored by byte shuffles, kGroups times eight pixels at a time.
template <int kGroups, class Step>
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void hlsRunShuffled(std::uint8_t* p, std::int32_t lCount, const Step& step) {
    std::int32_t i = 0;
    // Groups of eight side by side, so that their long dependency chains (two divisions
    // among them) overlap: about a fifth faster with two groups, a little more with four
    // where there are 32 vector registers (AVX-512).
    for (detail::F32x8 r[kGroups], g[kGroups], b[kGroups]; i + 8 * kGroups <= lCount; i += 8 * kGroups, p += 24 * kGroups) {
        for (int k = 0; k < kGroups; ++k) detail::loadPixels8Shuffled(p + 24 * k, r[k], g[k], b[k]);
        for (int k = 0; k < kGroups; ++k) hls8(r[k], g[k], b[k], step);
        for (int k = 0; k < kGroups; ++k) detail::storePixels8Shuffled(p + 24 * k, r[k], g[k], b[k]);
    }
    for (detail::F32x8 red, green, blue; i + 8 <= lCount; i += 8, p += 24) {
        detail::loadPixels8Shuffled(p, red, green, blue);
        hls8(red, green, blue, step);
        detail::storePixels8Shuffled(p, red, green, blue);
    }
    for (; i < lCount; ++i, p += 3) hlsPixel(p, step);
}

template <class Step>
using HlsRuns = detail::TargetCopies<hlsRun<Step>, hlsRunShuffled<2, Step>, hlsRunShuffled<2, Step>, hlsRunShuffled<4, Step>>;

template <class Step>
void transformHls(const cImageProcessDIB& cEngine, cDIBSection& cTo, const Step& step) {
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget == detail::VectorTarget::Scalar) {
        // The reference: the scalar procedures, pixel by pixel.
        detail::TransformEveryPixel(cEngine, cTo, [&](std::uint8_t* p, std::int32_t, std::int32_t) { hlsPixel(p, step); });
        return;
    }
    const auto run = HlsRuns<Step>::For(eTarget);
    detail::TransformEveryRun(cEngine, cTo, [&](std::uint8_t* p, std::int32_t n, std::int32_t, std::int32_t) { run(p, n, step); });
}

}  // namespace

void cImageProcessDIB::Lighten(cDIBSection& cTo, std::int32_t lAmount) {
    CheckBuffer(cTo);
    transformHls(*this, cTo, LightenStep{static_cast<float>(lAmount) / 100.0f + 1.0f});
}

namespace {

// Colourise through a table. A pixel's new colour depends only on its largest and smallest
// channel and on whether its hue is 0: the lightness and saturation come from the largest and
// smallest alone, the old hue only decides whether the saturation becomes 0.5, and the new
// hue is the same for every pixel. So the table holds, for index (largest << 9) |
// (smallest << 1) | (hue is 0), the new blue, green and red bytes (in that order from the
// lowest byte), each worked out by the scalar procedures on one pixel of that kind.
constexpr std::size_t kColouriseEntries = std::size_t{1} << 17;

std::vector<std::uint32_t> colouriseTable(const ColouriseStep& step, int iThreads, StopCheck cStop) {
    std::vector<std::uint32_t> aTable(kColouriseEntries, 0);
    detail::ParallelRanges(256, 16, iThreads, [&](std::int64_t l0, std::int64_t l1) {
        for (std::int32_t lMax = static_cast<std::int32_t>(l0); lMax < l1; ++lMax)
            for (std::int32_t lMin = 0; lMin <= lMax; ++lMin)
                for (int iZero = 0; iZero < 2; ++iZero) {
                    if (iZero == 0 && lMin == lMax) continue;   // a gray's hue is always 0
                    // Red largest with green equal to blue has hue 0; green largest, red and
                    // blue smallest, has hue 2.
                    std::uint8_t p[3];   // blue, green, red
                    if (iZero != 0) {
                        p[0] = p[1] = static_cast<std::uint8_t>(lMin);
                        p[2] = static_cast<std::uint8_t>(lMax);
                    } else {
                        p[0] = p[2] = static_cast<std::uint8_t>(lMin);
                        p[1] = static_cast<std::uint8_t>(lMax);
                    }
                    hlsPixel(p, step);
                    aTable[(std::size_t(lMax) << 9) | (std::size_t(lMin) << 1) | std::size_t(iZero)] =
                        p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
                }
    }, cStop);
    return aTable;
}

// Eight pixels at a time: their largest and smallest channels and zero-hue flags by byte
// operations, the table entries by one gather, and the entries' three bytes packed back; the
// rest one by one.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE void colouriseRunGather(std::uint8_t* p, std::int32_t lCount,
                                                                     const std::uint32_t* pTable,
                                                                     const ColouriseStep& step) {
    // Each 32-bit entry's three bytes, four entries a lane, then the lanes' twelve bytes closed up.
    static constexpr detail::ShuffleOrder kPack = {{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1}};
    const __m256i pack = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kPack.a)));
    const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::int32_t i = 0;
    for (; i + 8 <= lCount; i += 8, p += 24) {
        __m128i blueGreen, red;
        detail::loadChannelBytes8(p, blueGreen, red);
        const __m128i blue = blueGreen, green = _mm_srli_si128(blueGreen, 8);
        const __m128i largest = _mm_max_epu8(_mm_max_epu8(blue, green), red);
        const __m128i smallest = _mm_min_epu8(_mm_min_epu8(blue, green), red);
        // Hue 0: gray, or red the largest (red is tested first) with green equal to blue.
        const __m128i zero = _mm_or_si128(_mm_cmpeq_epi8(largest, smallest),
                                          _mm_and_si128(_mm_cmpeq_epi8(red, largest), _mm_cmpeq_epi8(green, blue)));
        const __m256i index = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu8_epi32(largest), 9), _mm256_slli_epi32(_mm256_cvtepu8_epi32(smallest), 1)),
            _mm256_cvtepu8_epi32(_mm_and_si128(zero, _mm_set1_epi8(1))));
        const __m256i entries = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pTable), index, 4);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(entries, pack), close);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(bytes, 1));
    }
    for (; i < lCount; ++i, p += 3) hlsPixel(p, step);
}

TINTOREL_TARGET_AVX2 void colouriseAVX2(std::uint8_t* p, std::int32_t n, const std::uint32_t* t, const ColouriseStep& s) {
    colouriseRunGather(p, n, t, s);
}
TINTOREL_TARGET_AVX512 void colouriseAVX512(std::uint8_t* p, std::int32_t n, const std::uint32_t* t, const ColouriseStep& s) {
    colouriseRunGather(p, n, t, s);
}

}  // namespace

// fSaturation is not used: every pixel keeps its own saturation (see ColouriseStep).
void cImageProcessDIB::Colourise(cDIBSection& cTo, float fHue, float /*fSaturation*/) {
    CheckBuffer(cTo);
    const ColouriseStep step{fHue};
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget != detail::VectorTarget::AVX2 && eTarget != detail::VectorTarget::AVX512) return transformHls(*this, cTo, step);
    const std::vector<std::uint32_t> aTable = colouriseTable(step, ThreadCount(), StopRequest());
    const auto run = eTarget == detail::VectorTarget::AVX2 ? colouriseAVX2 : colouriseAVX512;
    detail::TransformEveryRun(*this, cTo, [&](std::uint8_t* p, std::int32_t n, std::int32_t, std::int32_t) {
        run(p, n, aTable.data(), step);
    });
}

}  // namespace tintorel
