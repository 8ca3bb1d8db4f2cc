// Gray scale, fade, lighten and colourise: each pixel of one buffer changed on its own.
#include "engine/tone_worker.h"

#include <array>
#include <cstddef>
#include <vector>

#include <immintrin.h>

#include "engine/hls_vector.h"
#include "engine/key_shuffles.h"
#include "engine/mHLSRGB.h"
#include "host/core/thread_pool.h"
#include "host/core/vector_dispatch.h"

// The vector helpers are always inlined: no call uses the vector calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel {

namespace {

// Gray levels of a run of pixels, one pixel at a time: the Baseline target's loop, and the
// vector loops' for runs shorter than their blocks.
TINTOREL_ALWAYS_INLINE void grayRun(std::uint8_t* __restrict p, std::int32_t lCount) {
    for (std::int32_t k = 0; k < lCount; ++k) {
        const std::uint8_t uLevel = detail::grayLevel(p[3 * k], p[3 * k + 1], p[3 * k + 2]);
        p[3 * k] = p[3 * k + 1] = p[3 * k + 2] = uLevel;
    }
}

// The vector runs, in blocks of 16 pixels (SSE4) or 32 (AVX2), each read and written in
// place as whole 16- or 32-byte pieces within the block.
//
// The sum 71b + 707g + 222r + 500 of grayLevel from two multiply-adds, exactly: a pixel's
// bytes, shuffled to (g, b, g, r) and multiplied by (10, 1, -1, 74) with adjacent products
// summed, give the 16-bit pair (10g + b, 74r - g), within 0..2805 and -255..18870, so the
// step never saturates; 71 x (first + 7) + 3 x (second + 1) is then the sum, in 32 bits.
//
// The level in 16-bit lanes: for a sum s (at most 255500), y = s >> 3 is at most 31937 and
// s / 1000 = y / 125 = (y x 33555) >> 22 for every y below 59074. s is a multiple of 1000
// exactly when s - 1000 x level is 0, and that difference lies in 0..999, so it is 0 exactly
// when its low 16 bits are: the test takes the low halves of s and of 1000 x level.
//
// The shuffles and weights are those of key_shuffles.h; the +500 is added to the pairs as
// words (7, 1), since 71 x 7 + 3 x 1 = 500.
using detail::keyPairs4;
using detail::keyPairs8;
using detail::kPairOrder;
using detail::kSpread;
using detail::load16;
using detail::load32;
constexpr int kPairOffsets = 0x00010007, kSumWeights = detail::kKeyWeights;
constexpr std::int16_t kMagic = static_cast<std::int16_t>(33555);

// The sums of the four pixels the order picks from v, in 32-bit lanes.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE __m128i graySums4(__m128i v, __m128i order) {
    const __m128i pairs = keyPairs4(v, order);
    return _mm_madd_epi16(_mm_add_epi16(pairs, _mm_set1_epi32(kPairOffsets)), _mm_set1_epi32(kSumWeights));
}
// The levels of two sets of four sums, as eight 16-bit lanes: y = sum >> 3 and the sums' low
// halves narrowed (both fit), the quotient by 125, and an exact half taken down to even.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE __m128i levelsOf(__m128i a, __m128i b) {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const __m128i y = _mm_packus_epi32(_mm_srli_epi32(a, 3), _mm_srli_epi32(b, 3));
    const __m128i level = _mm_srli_epi16(_mm_mulhi_epu16(y, _mm_set1_epi16(kMagic)), 6);
    const __m128i tie = _mm_cmpeq_epi16(_mm_mullo_epi16(level, _mm_set1_epi16(1000)),
                                        _mm_packus_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low)));
    return _mm_andnot_si128(_mm_and_si128(tie, _mm_set1_epi16(1)), level);
}

// Sixteen pixels from p on.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void gray16(std::uint8_t* p) {
    const __m128i order0 = load16(kPairOrder.a), order4 = load16(kPairOrder.a + 16);
    const __m128i s0 = graySums4(load16(p), order0), s1 = graySums4(load16(p + 12), order0);
    const __m128i s2 = graySums4(load16(p + 24), order0), s3 = graySums4(load16(p + 32), order4);
    const __m128i levels = _mm_packus_epi16(levelsOf(s0, s1), levelsOf(s2, s3));   // one byte per pixel
    for (int k = 0; k < 3; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), _mm_shuffle_epi8(levels, load16(kSpread.a + 16 * k)));
}

// A run in blocks, the last block ending at the run's end: it may repeat pixels the block
// before it did, which is harmless, since a gray pixel keeps its level. Runs under one block
// go the plain way.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void grayRunSSE4(std::uint8_t* p, std::int32_t lCount) {
    if (lCount < 16) return grayRun(p, lCount);
    std::int32_t k = 0;
    for (; k + 16 <= lCount; k += 16) gray16(p + 3 * k);
    if (k < lCount) gray16(p + 3 * (lCount - 16));
}

// The sums of pixels 4i..4i+3 (low half) and 16 + 4i..16 + 4i + 3 (high half) of the block
// at p (see keyPairs8).
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i graySums8(const std::uint8_t* p, int i, __m256i order) {
    const __m256i pairs = keyPairs8(p, i, order);
    return _mm256_madd_epi16(_mm256_add_epi16(pairs, _mm256_set1_epi32(kPairOffsets)), _mm256_set1_epi32(kSumWeights));
}
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i levelsOf(__m256i a, __m256i b) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i y = _mm256_packus_epi32(_mm256_srli_epi32(a, 3), _mm256_srli_epi32(b, 3));
    const __m256i level = _mm256_srli_epi16(_mm256_mulhi_epu16(y, _mm256_set1_epi16(kMagic)), 6);
    const __m256i tie = _mm256_cmpeq_epi16(_mm256_mullo_epi16(level, _mm256_set1_epi16(1000)),
                                           _mm256_packus_epi32(_mm256_and_si256(a, low), _mm256_and_si256(b, low)));
    return _mm256_andnot_si256(_mm256_and_si256(tie, _mm256_set1_epi16(1)), level);
}

// Thirty-two pixels from p on. Packing works within halves, so the levels of pixels 0..15
// end in the low half and 16..31 in the high; the block's three 32-byte pieces need, in
// their halves, pixels 0..5 and 5..10, 10..15 and 16..21, then 21..26 and 26..31.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE void gray32(std::uint8_t* p) {
    const __m256i order = load32(kPairOrder.a);
    const __m256i s0 = graySums8(p, 0, order), s1 = graySums8(p, 1, order);
    const __m256i s2 = graySums8(p, 2, order), s3 = graySums8(p, 3, order);
    const __m256i levels = _mm256_packus_epi16(levelsOf(s0, s1), levelsOf(s2, s3));
    const __m256i pieces[3] = {_mm256_permute4x64_epi64(levels, 0x44), levels, _mm256_permute4x64_epi64(levels, 0xEE)};
    for (int k = 0; k < 3; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32 * k),
                            _mm256_shuffle_epi8(pieces[k], load32(kSpread.a + 32 * k)));
}

// The same in blocks of 32; runs under one block go in blocks of 16.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE void grayRunAVX2(std::uint8_t* p, std::int32_t lCount) {
    if (lCount < 32) return grayRunSSE4(p, lCount);
    std::int32_t k = 0;
    for (; k + 32 <= lCount; k += 32) gray32(p + 3 * k);
    if (k < lCount) gray32(p + 3 * (lCount - 32));
}

// AVX-512 runs the AVX2 loop, which already keeps pace with memory.
using GrayRuns = detail::TargetCopies<grayRun, grayRunSSE4, grayRunAVX2>;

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

void cImageProcessDIB::GrayScale(cDIBSection& cTo) {
    CheckBuffer(cTo);
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget == detail::VectorTarget::Scalar) {
        detail::TransformEveryPixel(*this, cTo, [](std::uint8_t* p, std::int32_t, std::int32_t) {
            p[0] = p[1] = p[2] = detail::grayLevel(p[0], p[1], p[2]);
        });
        return;
    }
    const auto run = GrayRuns::For(eTarget);
    detail::TransformEveryRun(*this, cTo, [run](std::uint8_t* p, std::int32_t n, std::int32_t, std::int32_t) { run(p, n); });
}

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
