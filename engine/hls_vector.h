#pragma once

// The HLS conversions of mHLSRGB, eight pixels at a time. Every lane performs exactly the
// single-precision operations of the scalar procedures, in the same order (the build never
// fuses a multiply with an add), and branches become selections, so each lane's result is
// bit for bit the scalar one. Used by the tone operations' fast path; the scalar procedures
// stay the reference.

#include <cstdint>

#include <immintrin.h>

#include "host/core/vector_target.h"
#include "host/core/vector_types.h"

// The helpers below pass vectors by value but are always inlined, so no call ever uses the
// vector calling convention that this warning is about. (A helper that is not inlined, such
// as a lambda, must never take or return a vector by value: its callers compiled for wider
// registers would pass it differently from how it expects.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel::detail {



struct HLS8 {
    F32x8 h, s, l;
};

TINTOREL_ALWAYS_INLINE F32x8 select(I32x8 mask, F32x8 a, F32x8 b) { return mask ? a : b; }
// The same choice for a condition that holds for every lane alike.
TINTOREL_ALWAYS_INLINE F32x8 select(bool bCondition, F32x8 a, F32x8 b) { return bCondition ? a : b; }

// The channels of eight pixels (blue, green, red bytes from p on) as floats 0..255, byte by
// byte (for targets without byte shuffles).
TINTOREL_ALWAYS_INLINE void loadPixels8(const std::uint8_t* p, F32x8& red, F32x8& green, F32x8& blue) {
    for (int k = 0; k < 8; ++k) {
        blue[k] = p[3 * k];
        green[k] = p[3 * k + 1];
        red[k] = p[3 * k + 2];
    }
}

// Sixteen byte indices for a shuffle; -1 (0x80) gives 0.
struct ShuffleOrder {
    alignas(16) std::int8_t a[16];
};

// The same from two 16-byte loads within the 24 bytes (p[0..15] and p[8..23]) and byte
// shuffles: each channel's bytes are picked from both loads and the halves combined.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE F32x8 widenLow8(__m128i v) {
    const __m128i low = _mm_cvtepu8_epi32(v), high = _mm_cvtepu8_epi32(_mm_srli_si128(v, 4));
    I32x4 l, h;
    __builtin_memcpy(&l, &low, 16);
    __builtin_memcpy(&h, &high, 16);
    return __builtin_convertvector(__builtin_shufflevector(l, h, 0, 1, 2, 3, 4, 5, 6, 7), F32x8);
}
// The bytes of eight pixels by channel: blue in bytes 0..7 and green in 8..15 of blueGreen,
// red in 0..7 of red.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void loadChannelBytes8(const std::uint8_t* p, __m128i& blueGreen, __m128i& red) {
    // Blue then green from the first load (bytes 0..15) and the second (bytes 8..23), then red.
    static constexpr ShuffleOrder kFirst = {{0, 3, 6, 9, 12, 15, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1}};
    static constexpr ShuffleOrder kSecond = {{-1, -1, -1, -1, -1, -1, 10, 13, -1, -1, -1, -1, -1, 8, 11, 14}};
    static constexpr ShuffleOrder kRedFirst = {{2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
    static constexpr ShuffleOrder kRedSecond = {{-1, -1, -1, -1, -1, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1}};
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
    auto order = [](const ShuffleOrder& o) { return _mm_load_si128(reinterpret_cast<const __m128i*>(o.a)); };
    blueGreen = _mm_or_si128(_mm_shuffle_epi8(a, order(kFirst)), _mm_shuffle_epi8(b, order(kSecond)));
    red = _mm_or_si128(_mm_shuffle_epi8(a, order(kRedFirst)), _mm_shuffle_epi8(b, order(kRedSecond)));
}
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void loadPixels8Shuffled(const std::uint8_t* p, F32x8& red, F32x8& green,
                                                                      F32x8& blue) {
    __m128i blueGreen, reds;
    loadChannelBytes8(p, blueGreen, reds);
    blue = widenLow8(blueGreen);
    green = widenLow8(_mm_srli_si128(blueGreen, 8));
    red = widenLow8(reds);
}

// x / 255 in single precision for whole numbers x 0..255: the double product with 1 / 255
// rounded to single precision is that quotient for each of the 256 values (a test checks
// them all), and costs less than a division.
TINTOREL_ALWAYS_INLINE F32x8 over255(const F32x8& x) {
    return __builtin_convertvector(__builtin_convertvector(x, F64x8) * (1.0 / 255.0), F32x8);
}

// HLSFromRGB for eight pixels whose channels are given as floats 0..255. Where the scalar
// procedure has two formulas, each lane picks its operands first and divides once, which is
// the same division. Without bHue the hue is not worked out: h is then 0 exactly where the
// hue is 0 (a gray, or red the largest with green equal to blue, since the hue's numerator
// green - blue is a difference of distinct multiples of 1/255 otherwise) and 1 elsewhere.
template <bool bHue = true>
TINTOREL_ALWAYS_INLINE HLS8 hlsFromRgb8(F32x8 red, F32x8 green, F32x8 blue) {
    const F32x8 r = over255(red), g = over255(green), b = over255(blue);
    F32x8 fMax = r;
    fMax = select(g > fMax, g, fMax);
    fMax = select(b > fMax, b, fMax);
    F32x8 fMin = r;
    fMin = select(g < fMin, g, fMin);
    fMin = select(b < fMin, b, fMin);
    const F32x8 l = (fMax + fMin) / 2.0f;
    const I32x8 gray = fMax == fMin;
    const F32x8 d = fMax - fMin;
    // The gray lanes divide by zero here; their results are replaced below.
    const F32x8 s = d / select(l <= 0.5f, fMax + fMin, 2.0f - fMax - fMin);
    const F32x8 zero = {};
    const I32x8 redMax = r == fMax, greenMax = g == fMax;
    F32x8 h;
    if constexpr (bHue) {
        const F32x8 q = select(redMax, g - b, select(greenMax, b - r, r - g)) / d;
        h = select(redMax, q, select(greenMax, 2.0f + q, 4.0f + q));
    } else {
        h = select(redMax & (g == b), zero, zero + 1.0f);
    }
    return {select(gray, zero, h), select(gray, zero, s), l};
}

// f x 255 for eight floats, exact in double precision, rounded half to even and clamped to
// 0..255 (NaN gives 0), as whole numbers. The clamp is done in double and the result turned
// into 32-bit lanes, for which every vector target has a conversion.
TINTOREL_ALWAYS_INLINE I32x4 channelBytes4(F64x4 x) {
    x *= 255.0;
    const F64x4 kRound = F64x4{} + 6755399441055744.0;   // 2^52 + 2^51: rounds in the current mode
    const F64x4 rounded = (x + kRound) - kRound;
    return __builtin_convertvector(x >= 255.0 ? F64x4{} + 255.0 : (x >= 0.0 ? rounded : F64x4{}), I32x4);
}
// The same for eight floats at once (one AVX-512 register, two AVX2 ones), whole numbers in
// 32-bit lanes.
TINTOREL_ALWAYS_INLINE I32x8 channelLevels8(const F32x8& v) {
    F64x8 x = __builtin_convertvector(v, F64x8) * 255.0;
    const F64x8 kRound = F64x8{} + 6755399441055744.0;
    const F64x8 rounded = (x + kRound) - kRound;
    return __builtin_convertvector(x >= 255.0 ? F64x8{} + 255.0 : (x >= 0.0 ? rounded : F64x8{}), I32x8);
}

// The eight channel bytes of v (see channelBytes4), byte by byte.
TINTOREL_ALWAYS_INLINE void storeChannelBytes(const F32x8& v, std::uint8_t* pOut, int iStep) {
    const I32x4 low = channelBytes4(__builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), F64x4));
    const I32x4 high = channelBytes4(__builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), F64x4));
    for (int i = 0; i < 4; ++i) {
        pOut[iStep * i] = static_cast<std::uint8_t>(low[i]);
        pOut[iStep * (i + 4)] = static_cast<std::uint8_t>(high[i]);
    }
}

// Eight pixels' channels 0..255 (see channelBytes4) written as blue, green, red bytes from p on.
TINTOREL_ALWAYS_INLINE void storePixels8(std::uint8_t* p, const F32x8& red, const F32x8& green, const F32x8& blue) {
    storeChannelBytes(blue, p, 3);
    storeChannelBytes(green, p + 1, 3);
    storeChannelBytes(red, p + 2, 3);
}

// The same by packing and byte shuffles, in one 16-byte and one 8-byte store.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE __m128i channelBytes8(const F32x8& v) {
    const I32x8 levels = channelLevels8(v);
    __m128i l, h;
    __builtin_memcpy(&l, &levels, 16);
    __builtin_memcpy(&h, reinterpret_cast<const char*>(&levels) + 16, 16);
    const __m128i words = _mm_packus_epi32(l, h);
    return _mm_packus_epi16(words, words);   // the eight bytes, twice
}
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void storePixels8Shuffled(std::uint8_t* p, const F32x8& red, const F32x8& green,
                                                                       const F32x8& blue) {
    // From blue (bytes 0..7) and green (8..15) of one register and red of another.
    static constexpr ShuffleOrder kFirst = {{0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5}};
    static constexpr ShuffleOrder kFirstRed = {{-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1}};
    static constexpr ShuffleOrder kLast = {{13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1}};
    static constexpr ShuffleOrder kLastRed = {{-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1}};
    auto order = [](const ShuffleOrder& o) { return _mm_load_si128(reinterpret_cast<const __m128i*>(o.a)); };
    const __m128i blueGreen = _mm_unpacklo_epi64(channelBytes8(blue), channelBytes8(green));
    const __m128i reds = channelBytes8(red);
    const __m128i first = _mm_or_si128(_mm_shuffle_epi8(blueGreen, order(kFirst)), _mm_shuffle_epi8(reds, order(kFirstRed)));
    const __m128i last = _mm_or_si128(_mm_shuffle_epi8(blueGreen, order(kLast)), _mm_shuffle_epi8(reds, order(kLastRed)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), last);
}

// RGBFromHLS for eight pixels, up to the channels 0..1 (which storePixels8 turns into bytes).
// The hue is a vector, or one float for every lane (then the sextant is chosen once).
template <class Hue>
TINTOREL_ALWAYS_INLINE void rgbFromHls8(Hue h, F32x8 s, F32x8 l, F32x8& red, F32x8& green, F32x8& blue) {
    const F32x8 fMin = select(l <= 0.5f, l * (1.0f - s), l - s * (1.0f - l));
    const F32x8 fMax = 2.0f * l - fMin;
    const F32x8 fSpan = fMax - fMin;
    const auto below0 = h < 0.0f, below1 = h < 1.0f, below2 = h < 2.0f, below3 = h < 3.0f, below4 = h < 4.0f;
    // Each sextant's formulas, chosen from the highest to the lowest.
    F32x8 r = fMin + (h - 4.0f) * fSpan, g = fMin, b = fMax;                      // h >= 4
    r = select(below4, fMin, r);                                                // 3 <= h < 4
    g = select(below4, fMin - (h - 4.0f) * fSpan, g);
    b = select(below4, fMax, b);
    r = select(below3, fMin, r);                                                // 2 <= h < 3
    g = select(below3, fMax, g);
    b = select(below3, fMin + (h - 2.0f) * fSpan, b);
    r = select(below2, fMin - (h - 2.0f) * fSpan, r);                           // 1 <= h < 2
    g = select(below2, fMax, g);
    b = select(below2, fMin, b);
    r = select(below1, fMax, r);                                                // 0 <= h < 1
    g = select(below1, fMin + h * fSpan, g);
    b = select(below1, fMin, b);
    r = select(below0, fMax, r);                                                // h < 0
    g = select(below0, fMin, g);
    b = select(below0, fMin - h * fSpan, b);
    const I32x8 gray = s == 0.0f;
    r = select(gray, l, r);
    g = select(gray, l, g);
    b = select(gray, l, b);
    red = r;
    green = g;
    blue = b;
}

}  // namespace tintorel::detail

#pragma GCC diagnostic pop
