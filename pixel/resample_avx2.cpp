// The AVX2 loops of the bilinear resampling. Each computes exactly what the element loop it
// replaces in resample_rows.cpp computes; the comments there say why that is exact.
#include "pixel/resample_avx2.h"

#include <immintrin.h>

#include "host/core/vector_target.h"

namespace tintorel::detail {
namespace {

// Widening to 16 bits lets the difference of two levels, -255..255, be held as a signed word.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i loadWords(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// All 16 bytes are read whichever ones the shuffle picks, so the row must be readable up to lAt +
// 15.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m128i window(const std::uint8_t* pVertical, std::int32_t lAt) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pVertical + lAt));
}

// The byte shuffle can't cross 128-bit lanes, so each chunk's window has to sit in the lane of
// that chunk.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i windows(const std::uint8_t* pVertical, std::int32_t lLow,
                                                             std::int32_t lHigh) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(window(pVertical, lLow)), window(pVertical, lHigh), 1);
}

// Sixteen words 0..255 twice over, packed to 32 bytes in order.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE void storeBytes(std::uint8_t* p, __m256i v0, __m256i v1) {
    // The pack leaves the quarters in the order v0 low, v1 low, v0 high, v1 high; 0xD8 swaps the
    // middle two.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_permute4x64_epi64(_mm256_packus_epi16(v0, v1), 0xD8));
}

// _mm256_mulhrs_epi16 gives ((x y >> 14) + 1) >> 1, which is (x y + 2^14) >> 15.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i verticalRound16(const std::uint8_t* a, const std::uint8_t* b,
                                                                     __m256i w) {
    const __m256i va = loadWords(a);
    // With a = 10, b = 20 and w = 9830 the product 98300 rounds to 3, giving 13; with the levels
    // swapped it rounds to -3, giving 17.
    return _mm256_add_epi16(va, _mm256_mulhrs_epi16(w, _mm256_sub_epi16(loadWords(b), va)));
}

// blend16: floor = base + high half of Ws d, base the far level where the weight's top bit
// is set; one more when the low half rounds up, halves to an even result.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i horizontal16(const std::uint8_t* pNear, const std::uint8_t* pFar,
                                                                  const std::uint16_t* pW) {
    const __m256i a = loadWords(pNear), b = loadWords(pFar);
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pW));
    const __m256i d = _mm256_sub_epi16(b, a);
    // A weight of 32768 or more reads as W - 65536 in the signed multiply, which takes one whole d
    // too much away; starting from b = a + d puts it back. The arithmetic shift spreads the top
    // bit over the word because blendv chooses byte by byte.
    const __m256i base = _mm256_blendv_epi8(a, b, _mm256_srai_epi16(w, 15));
    const __m256i floor = _mm256_add_epi16(base, _mm256_mulhi_epi16(w, d));
    const __m256i t = _mm256_or_si256(floor, _mm256_set1_epi16(0x7FFE));
    // The average carries into bit 15 when the low half exceeds 0x8000, or equals it while floor
    // is odd. For a = 10, b = 20, W = 49152: floor is 20 - 3 = 17, the low half is 0x8000, and the
    // result is 18. With W = 16384, floor is 12 with the same low half, and it stays 12.
    const __m256i up = _mm256_srli_epi16(_mm256_avg_epu16(_mm256_mullo_epi16(w, d), t), 15);
    return _mm256_add_epi16(floor, up);
}

}  // namespace

TINTOREL_TARGET_AVX2 std::int32_t ResampleVerticalRoundAVX2(const std::uint8_t* a, const std::uint8_t* b,
                                                            std::uint8_t* o, std::int32_t n, std::int16_t sHalfWeight) {
    const __m256i w = _mm256_set1_epi16(sHalfWeight);
    std::int32_t i = 0;
    // For n = 100 this handles 96 bytes and leaves 4 to the caller; below 32 it does nothing and
    // returns 0.
    for (; i + 32 <= n; i += 32)
        storeBytes(o + i, verticalRound16(a + i, b + i, w), verticalRound16(a + i + 16, b + i + 16, w));
    return i;
}

TINTOREL_TARGET_AVX2 std::ptrdiff_t ResampleHorizontalAVX2(const std::uint8_t* pNear, const std::uint8_t* pFar,
                                                           const std::uint16_t* pW, std::uint8_t* o, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    // pW advances in step with the bytes, not the pixels, so it must hold an entry for each byte
    // processed.
    for (; i + 32 <= n; i += 32)
        storeBytes(o + i, horizontal16(pNear + i, pFar + i, pW + i),
                   horizontal16(pNear + i + 16, pFar + i + 16, pW + i + 16));
    return i;
}

// Chunks must be written in ascending order: each store runs past its useful bytes, and the next
// one overwrites that surplus. The near and far bytes are picked from the same windows, so one
// window must cover both for the pixels it serves.
TINTOREL_TARGET_AVX2 void ResampleGatherAVX2(const std::uint8_t* pVertical, const std::int32_t* pWindowAt,
                                             const std::uint8_t* pNearShuffle, const std::uint8_t* pFarShuffle,
                                             std::int32_t lChunks, bool bTwoWindows, std::uint8_t* pNear,
                                             std::uint8_t* pFar) {
    // Two chunks, one in each lane; the twelve bytes of the upper lane are then moved up
    // against those of the lower one.
    const __m256i close = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    std::int32_t c = 0;
    for (; c + 2 <= lChunks; c += 2) {
        const __m256i near = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pNearShuffle + 16 * c));
        const __m256i far = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pFarShuffle + 16 * c));
        // Offsets come in pairs per chunk, so the first windows of chunks c and c + 1 are entries
        // 2c and 2c + 2, and the second windows are the entries after those.
        const __m256i w0 = windows(pVertical, pWindowAt[2 * c], pWindowAt[2 * c + 2]);
        __m256i n = _mm256_shuffle_epi8(w0, near), f = _mm256_shuffle_epi8(w0, far);
        if (bTwoWindows) {
            const __m256i w1 = windows(pVertical, pWindowAt[2 * c + 1], pWindowAt[2 * c + 3]);
            // 0xF8 takes words 3..7 of each lane from the second window, leaving bytes 0..5, two
            // pixels, from the first. The same shuffle is applied to both windows, so its indices
            // for bytes 6..11 count from the start of the second.
            n = _mm256_blend_epi16(n, _mm256_shuffle_epi8(w1, near), 0xF8);
            f = _mm256_blend_epi16(f, _mm256_shuffle_epi8(w1, far), 0xF8);
        }
        // Of the 32 bytes stored 24 are wanted; the next step begins 24 bytes further on and
        // covers the other 8.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pNear + 12 * c), _mm256_permutevar8x32_epi32(n, close));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pFar + 12 * c), _mm256_permutevar8x32_epi32(f, close));
    }
    // An odd count leaves one chunk, for example the fifth of five, handled with 128-bit
    // registers. No closing up is needed, as its twelve bytes are already adjacent; the 16-byte
    // stores add four bytes of slack.
    if (c < lChunks) {
        const __m128i near = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pNearShuffle + 16 * c));
        const __m128i far = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFarShuffle + 16 * c));
        const __m128i w0 = window(pVertical, pWindowAt[2 * c]);
        __m128i n = _mm_shuffle_epi8(w0, near), f = _mm_shuffle_epi8(w0, far);
        if (bTwoWindows) {
            const __m128i w1 = window(pVertical, pWindowAt[2 * c + 1]);
            n = _mm_blend_epi16(n, _mm_shuffle_epi8(w1, near), 0xF8);
            f = _mm_blend_epi16(f, _mm_shuffle_epi8(w1, far), 0xF8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pNear + 12 * c), n);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pFar + 12 * c), f);
    }
}

}  // namespace tintorel::detail
