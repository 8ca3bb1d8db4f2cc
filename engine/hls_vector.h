#pragma once

// The HLS conversions of mHLSRGB, eight pixels at a time. Every lane performs exactly the
// single-precision operations of the scalar procedures, in the same order (the build never
// fuses a multiply with an add), and branches become selections, so each lane's result is
// bit for bit the scalar one. Used by the tone operations' fast path; the scalar procedures
// stay the reference.

#include <cstdint>

#include "host/core/vector_target.h"

// The helpers below pass vectors by value but are always inlined, so no call ever uses the
// vector calling convention that this warning is about. (A helper that is not inlined, such
// as a lambda, must never take or return a vector by value: its callers compiled for wider
// registers would pass it differently from how it expects.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel::detail {

using V8f = float __attribute__((vector_size(32)));
using V8m = std::int32_t __attribute__((vector_size(32)));   // lane masks and integers
using V4d = double __attribute__((vector_size(32)));
using V4i = std::int32_t __attribute__((vector_size(16)));

struct HLS8 {
    V8f h, s, l;
};

TINTOREL_ALWAYS_INLINE V8f select(V8m mask, V8f a, V8f b) { return mask ? a : b; }

// HLSFromRGB for eight pixels whose channels are given as floats 0..255.
TINTOREL_ALWAYS_INLINE HLS8 hlsFromRgb8(V8f red, V8f green, V8f blue) {
    const V8f r = red / 255.0f, g = green / 255.0f, b = blue / 255.0f;
    V8f fMax = r;
    fMax = select(g > fMax, g, fMax);
    fMax = select(b > fMax, b, fMax);
    V8f fMin = r;
    fMin = select(g < fMin, g, fMin);
    fMin = select(b < fMin, b, fMin);
    const V8f l = (fMax + fMin) / 2.0f;
    const V8m gray = fMax == fMin;
    const V8f d = fMax - fMin;
    // The gray lanes divide by zero here; their results are replaced below.
    const V8f s = select(l <= 0.5f, d / (fMax + fMin), d / (2.0f - fMax - fMin));
    const V8f hRed = (g - b) / d, hGreen = 2.0f + (b - r) / d, hBlue = 4.0f + (r - g) / d;
    const V8f h = select(r == fMax, hRed, select(g == fMax, hGreen, hBlue));
    const V8f zero = {};
    return {select(gray, zero, h), select(gray, zero, s), l};
}

// f x 255 for four floats, exact in double precision, rounded half to even and clamped to
// 0..255 (NaN gives 0), as whole numbers. The clamp is done in double and the result turned
// into 32-bit lanes, for which every vector target has a conversion.
TINTOREL_ALWAYS_INLINE V4i channelBytes4(V4d x) {
    x *= 255.0;
    const V4d kRound = V4d{} + 6755399441055744.0;   // 2^52 + 2^51: rounds in the current mode
    const V4d rounded = (x + kRound) - kRound;
    return __builtin_convertvector(x >= 255.0 ? V4d{} + 255.0 : (x >= 0.0 ? rounded : V4d{}), V4i);
}

// The eight channel bytes of v (see channelBytes4).
TINTOREL_ALWAYS_INLINE void storeChannelBytes(const V8f& v, std::uint8_t* out) {
    const V4i low = channelBytes4(__builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), V4d));
    const V4i high = channelBytes4(__builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), V4d));
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(low[i]);
        out[i + 4] = static_cast<std::uint8_t>(high[i]);
    }
}

// RGBFromHLS for eight pixels; the bytes go to red[i], green[i], blue[i].
TINTOREL_ALWAYS_INLINE void rgbFromHls8(V8f h, V8f s, V8f l, std::uint8_t* red, std::uint8_t* green,
                                        std::uint8_t* blue) {
    const V8f fMin = select(l <= 0.5f, l * (1.0f - s), l - s * (1.0f - l));
    const V8f fMax = 2.0f * l - fMin;
    const V8f fSpan = fMax - fMin;
    const V8m below0 = h < 0.0f, below1 = h < 1.0f, below2 = h < 2.0f, below3 = h < 3.0f, below4 = h < 4.0f;
    // Each sextant's formulas, chosen from the highest to the lowest.
    V8f r = fMin + (h - 4.0f) * fSpan, g = fMin, b = fMax;                      // h >= 4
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
    const V8m gray = s == 0.0f;
    r = select(gray, l, r);
    g = select(gray, l, g);
    b = select(gray, l, b);
    storeChannelBytes(r, red);
    storeChannelBytes(g, green);
    storeChannelBytes(b, blue);
}

}  // namespace tintorel::detail

#pragma GCC diagnostic pop
