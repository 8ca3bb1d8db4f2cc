// The AVX-512 loops of the bilinear resampling, 64 bytes (or four chunks) a step; the
// arithmetic is that of resample_avx2.cpp, lane for lane.
#include "pixel/resample_avx512.h"

#include <immintrin.h>

#include "host/core/vector_target.h"
#include "pixel/resample_avx2.h"

namespace tintorel::detail {
namespace {

TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE __m512i loadWords(const std::uint8_t* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
}

// Thirty-two words 0..255 twice over, packed to 64 bytes in order (the pack works within
// 128-bit lanes).
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void storeBytes(std::uint8_t* p, __m512i v0, __m512i v1) {
    const __m512i order = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    // (The zero-masking form with every lane kept: GCC 12 warns that the plain form's
    // unspecified pass-through operand is used uninitialised.)
    _mm512_storeu_si512(p, _mm512_maskz_permutexvar_epi64(0xFF, order, _mm512_packus_epi16(v0, v1)));
}

TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE __m512i verticalRound16(const std::uint8_t* a, const std::uint8_t* b,
                                                                       __m512i w) {
    const __m512i va = loadWords(a);
    return _mm512_add_epi16(va, _mm512_mulhrs_epi16(w, _mm512_sub_epi16(loadWords(b), va)));
}

TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE __m512i horizontal16(const std::uint8_t* pNear, const std::uint8_t* pFar,
                                                                    const std::uint16_t* pW) {
    const __m512i a = loadWords(pNear), b = loadWords(pFar);
    const __m512i w = _mm512_loadu_si512(pW);
    const __m512i d = _mm512_sub_epi16(b, a);
    const __m512i base = _mm512_mask_blend_epi16(_mm512_movepi16_mask(w), a, b);
    const __m512i floor = _mm512_add_epi16(base, _mm512_mulhi_epi16(w, d));
    const __m512i t = _mm512_or_si512(floor, _mm512_set1_epi16(0x7FFE));
    const __m512i up = _mm512_srli_epi16(_mm512_avg_epu16(_mm512_mullo_epi16(w, d), t), 15);
    return _mm512_add_epi16(floor, up);
}

// Four 16-byte windows, one a lane.
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE __m512i windows(const std::uint8_t* pVertical, const std::int32_t* pAt) {
    auto window = [&](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pVertical + pAt[2 * i])); };
    const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(window(0)), window(1), 1);
    const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(window(2)), window(3), 1);
    using Quads = long long __attribute__((vector_size(32)));
    return (__m512i)__builtin_shufflevector((Quads)low, (Quads)high, 0, 1, 2, 3, 4, 5, 6, 7);
}

}  // namespace

TINTOREL_TARGET_AVX512 std::int32_t ResampleVerticalRoundAVX512(const std::uint8_t* a, const std::uint8_t* b,
                                                                std::uint8_t* o, std::int32_t n, std::int16_t sHalfWeight) {
    const __m512i w = _mm512_set1_epi16(sHalfWeight);
    std::int32_t i = 0;
    for (; i + 64 <= n; i += 64)
        storeBytes(o + i, verticalRound16(a + i, b + i, w), verticalRound16(a + i + 32, b + i + 32, w));
    return i + ResampleVerticalRoundAVX2(a + i, b + i, o + i, n - i, sHalfWeight);
}

TINTOREL_TARGET_AVX512 std::ptrdiff_t ResampleHorizontalAVX512(const std::uint8_t* pNear, const std::uint8_t* pFar,
                                                               const std::uint16_t* pW, std::uint8_t* o, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    for (; i + 64 <= n; i += 64)
        storeBytes(o + i, horizontal16(pNear + i, pFar + i, pW + i), horizontal16(pNear + i + 32, pFar + i + 32, pW + i + 32));
    return i + ResampleHorizontalAVX2(pNear + i, pFar + i, pW + i, o + i, n - i);
}

TINTOREL_TARGET_AVX512 void ResampleGatherAVX512(const std::uint8_t* pVertical, const std::int32_t* pWindowAt,
                                                 const std::uint8_t* pNearShuffle, const std::uint8_t* pFarShuffle,
                                                 std::int32_t lChunks, bool bTwoWindows, std::uint8_t* pNear,
                                                 std::uint8_t* pFar) {
    // Four chunks, one a lane; the twelve bytes of each lane are then moved down against
    // those of the lane below. The 64-byte stores reach sixteen bytes past the fourth chunk,
    // within the slack the next chunks (or the caller's buffer) leave.
    const __m512i close = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
    std::int32_t c = 0;
    for (; c + 4 <= lChunks; c += 4) {
        const __m512i near = _mm512_loadu_si512(pNearShuffle + 16 * c);
        const __m512i far = _mm512_loadu_si512(pFarShuffle + 16 * c);
        const __m512i w0 = windows(pVertical, pWindowAt + 2 * c);
        __m512i n = _mm512_shuffle_epi8(w0, near), f = _mm512_shuffle_epi8(w0, far);
        if (bTwoWindows) {
            // Bytes 6..11 of each lane (words 3..7) from the second windows.
            const __m512i w1 = windows(pVertical, pWindowAt + 2 * c + 1);
            const __mmask32 upper = 0xF8F8F8F8u;
            n = _mm512_mask_blend_epi16(upper, n, _mm512_shuffle_epi8(w1, near));
            f = _mm512_mask_blend_epi16(upper, f, _mm512_shuffle_epi8(w1, far));
        }
        _mm512_storeu_si512(pNear + 12 * c, _mm512_maskz_permutexvar_epi32(0xFFFF, close, n));
        _mm512_storeu_si512(pFar + 12 * c, _mm512_maskz_permutexvar_epi32(0xFFFF, close, f));
    }
    if (c < lChunks)
        ResampleGatherAVX2(pVertical, pWindowAt + 2 * c, pNearShuffle + 16 * c, pFarShuffle + 16 * c, lChunks - c, bTwoWindows,
                           pNear + 12 * c, pFar + 12 * c);
}

}  // namespace tintorel::detail
