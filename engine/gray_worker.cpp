// Gray scale: each pixel takes its lightness level on all three channels.
#include <algorithm>
#include <cstdint>

#include <immintrin.h>

#include "engine/cImageProcessDIB.h"
#include "engine/colour_math.h"
#include "engine/key_shuffles.h"
#include "engine/tone_worker.h"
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

// The vector runs, in blocks of 16 pixels (SSE4), 32 (AVX2) or 64 (AVX-512), each read and
// written in place as whole 16-, 32- or 64-byte pieces within the block.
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


// GCC 12 takes the undefined source lanes its AVX-512 headers pass to the unmasked
// permutes, broadcasts and shifts for uninitialised values.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// AVX-512: blocks of 64 pixels (192 bytes, three 64-byte pieces). Each group of 16 pixels
// is loaded as 64 bytes and its dwords spread so that each 128-bit lane holds four pixels in
// its first 12 bytes, where the 128-bit shuffle of the other targets applies; the last group
// is loaded from byte 128 (its pixels from dword 4), so no load leaves the block.
struct Gray64Tables {
    alignas(64) std::int32_t aGather[2][16];       // dword picks: a group at byte 0 of its load, at dword 4
    alignas(64) std::int32_t aSpread[3][16];       // dword picks for the three output pieces
    alignas(64) std::uint8_t aSpreadBytes[3][64];  // then the byte picks within each lane
};

// The packed levels hold, in lane k, dword g, pixels 16g + 4k .. 16g + 4k + 3 (packing works
// within lanes): the pixels' dword D = 4g + k in order lies at 4k + g. Lane l of output piece
// m covers bytes 16(4m + l) on, at most six pixels from P0 = 16(4m + l) / 3 on, which lie in
// the three dwords from P0 / 4 on (two for the last lane, whose third would be past the block).
constexpr Gray64Tables gray64Tables() {
    Gray64Tables t{};
    for (int o = 0; o < 2; ++o)
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 4; ++j) t.aGather[o][4 * k + j] = 4 * o + 3 * k + std::min(j, 2);
    for (int m = 0; m < 3; ++m)
        for (int l = 0; l < 4; ++l) {
            const int iLane = 4 * m + l, iFirstPixel = 16 * iLane / 3, iFirstDword = iFirstPixel / 4;
            for (int s = 0; s < 4; ++s) {
                const int d = std::min(iFirstDword + std::min(s, 2), 15);
                t.aSpread[m][4 * l + s] = 4 * (d % 4) + d / 4;
            }
            for (int i = 0; i < 16; ++i)
                t.aSpreadBytes[m][16 * l + i] = static_cast<std::uint8_t>((16 * iLane + i) / 3 - 4 * iFirstDword);
        }
    return t;
}
inline constexpr Gray64Tables kGray64 = gray64Tables();

// The sums of the 16 pixels from p on (or from p + 16, with the second pick).
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE __m512i graySums16(const std::uint8_t* p, __m512i pick, __m512i order) {
    const __m512i v = _mm512_permutexvar_epi32(pick, _mm512_loadu_si512(p));
    const __m512i pairs = _mm512_maddubs_epi16(_mm512_shuffle_epi8(v, order), _mm512_set1_epi32(detail::kPairWeights));
    return _mm512_madd_epi16(_mm512_add_epi16(pairs, _mm512_set1_epi32(kPairOffsets)), _mm512_set1_epi32(kSumWeights));
}
// As levelsOf above, the exact half taken down through a mask.
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE __m512i levelsOf(__m512i a, __m512i b) {
    const __m512i low = _mm512_set1_epi32(0xFFFF);
    const __m512i y = _mm512_packus_epi32(_mm512_srli_epi32(a, 3), _mm512_srli_epi32(b, 3));
    const __m512i level = _mm512_srli_epi16(_mm512_mulhi_epu16(y, _mm512_set1_epi16(kMagic)), 6);
    const __mmask32 tie = _mm512_cmpeq_epi16_mask(_mm512_mullo_epi16(level, _mm512_set1_epi16(1000)),
                                                  _mm512_packus_epi32(_mm512_and_si512(a, low), _mm512_and_si512(b, low)));
    return _mm512_mask_sub_epi16(level, tie, level, _mm512_and_si512(level, _mm512_set1_epi16(1)));
}

// Sixty-four pixels from p on.
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void gray64(std::uint8_t* p) {
    const __m512i order = _mm512_broadcast_i32x4(load16(kPairOrder.a));
    const __m512i pick0 = _mm512_load_si512(kGray64.aGather[0]), pick4 = _mm512_load_si512(kGray64.aGather[1]);
    const __m512i s0 = graySums16(p, pick0, order), s1 = graySums16(p + 48, pick0, order);
    const __m512i s2 = graySums16(p + 96, pick0, order), s3 = graySums16(p + 128, pick4, order);
    const __m512i levels = _mm512_packus_epi16(levelsOf(s0, s1), levelsOf(s2, s3));
    for (int m = 0; m < 3; ++m) {
        const __m512i v = _mm512_permutexvar_epi32(_mm512_load_si512(kGray64.aSpread[m]), levels);
        _mm512_storeu_si512(p + 64 * m, _mm512_shuffle_epi8(v, _mm512_load_si512(kGray64.aSpreadBytes[m])));
    }
}

// The same in blocks of 64; runs under one block go in blocks of 32.
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void grayRunAVX512(std::uint8_t* p, std::int32_t lCount) {
    if (lCount < 64) return grayRunAVX2(p, lCount);
    std::int32_t k = 0;
    for (; k + 64 <= lCount; k += 64) gray64(p + 3 * k);
    if (k < lCount) gray64(p + 3 * (lCount - 64));
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using GrayRuns = detail::TargetCopies<grayRun, grayRunSSE4, grayRunAVX2, grayRunAVX512>;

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

}  // namespace tintorel
