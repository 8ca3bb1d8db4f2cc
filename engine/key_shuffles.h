#pragma once

// Byte tables shared by the vector loops that weigh a pixel's blue, green and red with the
// lightness weights 71, 707 and 222 (gray scale, darkest and lightest). A pixel's bytes,
// shuffled to (g, b, g, r) and multiplied by (10, 1, -1, 74) with adjacent products summed,
// give the 16-bit pair (10g + b, 74r - g), within 0..2805 and -255..18870, so the step never
// saturates; 71 x first + 3 x second is then 71b + 707g + 222r, in 32 bits.
//
// A shuffle gathers four pixels per 16 bytes: pixels 4i..4i+3 of a block, loaded from byte
// 12i, or from four bytes before that, so that no load leaves the block. kPairOrder holds the
// shuffle for the pixels at byte 0 of a piece, then for those at byte 4.

#include <cstdint>

#include <immintrin.h>

#include "host/core/vector_target.h"

namespace tintorel::detail {

struct ByteTable {
    alignas(32) std::uint8_t a[96];
};

constexpr ByteTable pairOrder() {
    ByteTable t{};
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 4; ++i) {
            const int b = 4 * o + 3 * i;   // blue of the pixel
            std::uint8_t* q = t.a + 16 * o + 4 * i;
            q[0] = static_cast<std::uint8_t>(b + 1);
            q[1] = static_cast<std::uint8_t>(b);
            q[2] = static_cast<std::uint8_t>(b + 1);
            q[3] = static_cast<std::uint8_t>(b + 2);
        }
    return t;
}
inline constexpr ByteTable kPairOrder = pairOrder();

// Byte i of a block belongs to pixel i / 3; kSpread gives its index within 16 pixels, the
// shuffle that copies a per-pixel byte over the pixel's three bytes.
constexpr ByteTable spreadOrder() {
    ByteTable t{};
    for (int i = 0; i < 96; ++i) t.a[i] = static_cast<std::uint8_t>((i / 3) % 16);
    return t;
}
inline constexpr ByteTable kSpread = spreadOrder();

// Bytes (10, 1, -1, 74) and words (71, 3), repeated.
inline constexpr int kPairWeights = 0x4AFF010A, kKeyWeights = 0x00030047;

TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE __m128i load16(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i load32(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The (10g + b, 74r - g) pairs of the four pixels the order picks from v.
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE __m128i keyPairs4(__m128i v, __m128i order) {
    return _mm_maddubs_epi16(_mm_shuffle_epi8(v, order), _mm_set1_epi32(kPairWeights));
}
// The pairs of pixels 4i..4i+3 (low half) and 16 + 4i..16 + 4i + 3 (high half) of the
// 32-pixel block at p: loaded from bytes 12i and 44 + 12i, four bytes early, so that the last
// load ends at the block's end.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i keyPairs8(const std::uint8_t* p, int i, __m256i order) {
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(load16(p + 12 * i)), load16(p + 44 + 12 * i), 1);
    return _mm256_maddubs_epi16(_mm256_shuffle_epi8(v, order), _mm256_set1_epi32(kPairWeights));
}

}  // namespace tintorel::detail
