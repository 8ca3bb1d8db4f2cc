// The image combinations: weighted addition, darkest and lightest. Each pixel depends only
// on the two pixels at its own position, so the loops run row by row for the cache; the
// result is the same as any visiting order.
#include "engine/combine_worker.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "engine/add_row.h"
#include "engine/key_shuffles.h"
#include "host/core/thread_pool.h"
#include "host/core/vector_dispatch.h"
#include "host/core/vector_types.h"

namespace tintorel {
namespace {

using detail::I16x32;
using detail::U8x32;

TINTOREL_ALWAYS_INLINE std::int32_t lightnessKey(const std::uint8_t* p) { return 71 * p[0] + 707 * p[1] + 222 * p[2]; }

// Rows in bands of this many, each band on one thread.
constexpr std::int64_t kRowsPerBand = 16;


// One row: the pixel of cFrom replaces that of cTo where the keys say so. The plain loop, one
// pixel at a time, is the reference; the Scalar and Baseline targets run it.
template <bool bKeepDarker>
TINTOREL_ALWAYS_INLINE void choosePlain(const std::uint8_t* f, std::uint8_t* t, std::int32_t lPixels) {
    for (std::int32_t k = 0; k < lPixels; ++k) {
        const std::int32_t lFrom = lightnessKey(f + 3 * k), lTo = lightnessKey(t + 3 * k);
        const bool bTake = bKeepDarker ? lFrom < lTo : lTo < lFrom;
        for (int c = 0; c < 3; ++c) t[3 * k + c] = bTake ? f[3 * k + c] : t[3 * k + c];
    }
}

// The vector rows, in blocks of 16 pixels (SSE4) or 32 (AVX2) read and written as whole
// 16- or 32-byte pieces, on bytes of the block alone.
//
// Keys from two multiply-adds, exactly: a pixel's bytes, shuffled to (g, b, g, r) and
// multiplied by (10, 1, -1, 74) with adjacent products summed, give the 16-bit pair
// (10g + b, 74r - g), and 71 x the first + 3 x the second is 71b + 707g + 222r. The pairs lie
// in 0..2805 and -255..18870, so the byte step never saturates, and the difference of two
// pixels' pairs (at most 2805 and 19125 in size) fits 16 bits too: one 16-bit multiply-add of
// the differences gives the difference of the two keys in 32 bits, exactly. cFrom's pixel
// wins where that difference is negative (its sign is the one bit a byte blend reads), so
// the pairs are taken as from - to to keep the darker, to - from to keep the lighter. The
// shuffles and weights are those of key_shuffles.h.
using detail::kKeyWeights;
using detail::kPairOrder;
using detail::kPairWeights;
using detail::kSpread;

using detail::keyPairs4;
using detail::keyPairs8;
using detail::load16;
using detail::load32;

TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void store16(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Sixteen pixels from f and t on.
template <bool bKeepDarker>
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void choose16(const std::uint8_t* f, std::uint8_t* t) {
    const __m128i order0 = load16(kPairOrder.a), order4 = load16(kPairOrder.a + 16);
    __m128i d[4];
    for (int i = 0; i < 4; ++i) {
        const int o = i < 3 ? 12 * i : 32;
        const __m128i order = i < 3 ? order0 : order4;
        const __m128i from = keyPairs4(load16(f + o), order), to = keyPairs4(load16(t + o), order);
        d[i] = _mm_madd_epi16(bKeepDarker ? _mm_sub_epi16(from, to) : _mm_sub_epi16(to, from),
                              _mm_set1_epi32(kKeyWeights));
    }
    // The differences narrowed with saturation keep their signs: one byte per pixel, in order.
    const __m128i sign = _mm_packs_epi16(_mm_packs_epi32(d[0], d[1]), _mm_packs_epi32(d[2], d[3]));
    for (int k = 0; k < 3; ++k) {
        const __m128i take = _mm_shuffle_epi8(sign, load16(kSpread.a + 16 * k));
        store16(t + 16 * k, _mm_blendv_epi8(load16(t + 16 * k), load16(f + 16 * k), take));
    }
}

// A row in blocks, the last block ending at the row's end: it may repeat pixels the block
// before it did, which is harmless, since a second choice between cFrom's pixel and the
// result keeps the result. Rows under one block go the plain way.
template <bool bKeepDarker>
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE void chooseRowSSE4(const std::uint8_t* f, std::uint8_t* t,
                                                               std::int32_t lPixels) {
    if (lPixels < 16) return choosePlain<bKeepDarker>(f, t, lPixels);
    std::int32_t k = 0;
    for (; k + 16 <= lPixels; k += 16) choose16<bKeepDarker>(f + 3 * k, t + 3 * k);
    if (k < lPixels) choose16<bKeepDarker>(f + 3 * (lPixels - 16), t + 3 * (lPixels - 16));
}

// Byte k of a block from the per-pixel bytes v (pixels 0..15 in the low half, 16..31 in the
// high), for the block's three 32-byte pieces: their halves need pixels 0..5 and 5..10,
// 10..15 and 16..21, then 21..26 and 26..31.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i spread32(__m256i v, int k) {
    const __m256i source = k == 0 ? _mm256_permute4x64_epi64(v, 0x44) : k == 1 ? v : _mm256_permute4x64_epi64(v, 0xEE);
    return _mm256_shuffle_epi8(source, load32(kSpread.a + 32 * k));
}

// Thirty-two pixels from f and t on.
template <bool bKeepDarker>
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE void choose32(const std::uint8_t* f, std::uint8_t* t) {
    const __m256i order = load32(kPairOrder.a);
    __m256i d[4];
    for (int i = 0; i < 4; ++i) {
        const __m256i from = keyPairs8(f, i, order), to = keyPairs8(t, i, order);
        d[i] = _mm256_madd_epi16(bKeepDarker ? _mm256_sub_epi16(from, to) : _mm256_sub_epi16(to, from),
                                 _mm256_set1_epi32(kKeyWeights));
    }
    // Packing works within halves: pixels 0..15 end in the low half, 16..31 in the high.
    const __m256i sign = _mm256_packs_epi16(_mm256_packs_epi32(d[0], d[1]), _mm256_packs_epi32(d[2], d[3]));
    for (int k = 0; k < 3; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + 32 * k),
                            _mm256_blendv_epi8(load32(t + 32 * k), load32(f + 32 * k), spread32(sign, k)));
}

// The same in blocks of 32; rows under one block go in blocks of 16.
template <bool bKeepDarker>
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE void chooseRowAVX2(const std::uint8_t* f, std::uint8_t* t,
                                                               std::int32_t lPixels) {
    if (lPixels < 32) return chooseRowSSE4<bKeepDarker>(f, t, lPixels);
    std::int32_t k = 0;
    for (; k + 32 <= lPixels; k += 32) choose32<bKeepDarker>(f + 3 * k, t + 3 * k);
    if (k < lPixels) choose32<bKeepDarker>(f + 3 * (lPixels - 32), t + 3 * (lPixels - 32));
}

// AVX-512 runs the AVX2 loop, which already keeps pace with memory.
template <bool bKeepDarker>
using ChooseRows = detail::TargetCopies<choosePlain<bKeepDarker>, chooseRowSSE4<bKeepDarker>, chooseRowAVX2<bKeepDarker>>;

template <bool bKeepDarker>
void choosePixels(const cDIBSection& cFrom, cDIBSection& cTo, int iThreads, StopCheck cStop) {
    const auto run = ChooseRows<bKeepDarker>::For(detail::ActiveVectorTarget());
    detail::ParallelRanges(cTo.Height(), kRowsPerBand, iThreads, [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r)
            run(cFrom.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cFrom.BytesPerScanLine(),
                cTo.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cTo.BytesPerScanLine(), cTo.Width());
    }, cStop);
}

// m x (v + offset) for every byte v: exact in 64 bits, since |m| <= 2^31 and
// |v + offset| < 2^31 + 256.
std::array<std::int64_t, 256> scaledTable(std::int32_t lMultiplier, std::int32_t lOffset) {
    std::array<std::int64_t, 256> a{};
    for (int v = 0; v < 256; ++v) a[v] = std::int64_t{lMultiplier} * (std::int64_t{v} + lOffset);
    return a;
}

// The exact sum clamped to 0..255; when the 64-bit sum overflows, both terms share the
// sign that decides the clamp.
inline std::uint8_t clampedSum(std::int64_t a, std::int64_t b) {
    std::int64_t lSum;
    if (__builtin_add_overflow(a, b, &lSum)) return a < 0 ? 0 : 255;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(lSum, 0, 255));
}

// The sum when each side has one offset for its three channels, as every caller gives it:
// lTo x t + lFrom x f + lConstant, the same for every byte, in lanes of Lane when the bound
// shows no sum can leave them.
template <class Lane>
TINTOREL_ALWAYS_INLINE void addRow(const std::uint8_t* __restrict f, std::uint8_t* __restrict t, std::int32_t lBytes,
                                   Lane lFrom, Lane lTo, Lane lConstant) {
    for (std::int32_t i = 0; i < lBytes; ++i) {
        const Lane v = static_cast<Lane>(lTo * t[i] + lFrom * f[i] + lConstant);
        t[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

using detail::AddRowJob;

// The 16-bit case in explicit vectors, 32 bytes at a time: the bytes widened, multiplied and
// summed in 16-bit lanes, clamped, and narrowed back. (The plain loop above, left to the
// compiler, costs a pass over the picture several times a copy.)
TINTOREL_ALWAYS_INLINE void addRowShort(const AddRowJob& j) {
    const auto lFrom = static_cast<std::int16_t>(j.lFrom), lTo = static_cast<std::int16_t>(j.lTo);
    const auto lConstant = static_cast<std::int16_t>(j.lConstant);
    std::int32_t i = 0;
    for (; i + 32 <= j.lBytes; i += 32) {
        U8x32 f, t;
        std::memcpy(&f, j.f + i, 32);
        std::memcpy(&t, j.t + i, 32);
        I16x32 v = lTo * __builtin_convertvector(t, I16x32) + lFrom * __builtin_convertvector(f, I16x32) + lConstant;
        v = v < 0 ? I16x32{} : v;
        v = v > 255 ? I16x32{} + 255 : v;
        const U8x32 out = __builtin_convertvector(v, U8x32);
        std::memcpy(j.t + i, &out, 32);
    }
    addRow<std::int16_t>(j.f + i, j.t + i, j.lBytes - i, lFrom, lTo, lConstant);
}

// The plain sum of two pictures, the commonest call: t + min(f, 255 - t) is the sum clamped
// to 255, in byte lanes.
TINTOREL_ALWAYS_INLINE void addRowPlainSum(const AddRowJob& j) {
    std::int32_t i = 0;
    for (; i + 32 <= j.lBytes; i += 32) {
        U8x32 f, t;
        std::memcpy(&f, j.f + i, 32);
        std::memcpy(&t, j.t + i, 32);
        const U8x32 room = 255 - t;
        t += f < room ? f : room;
        std::memcpy(j.t + i, &t, 32);
    }
    for (; i < j.lBytes; ++i) j.t[i] = static_cast<std::uint8_t>(std::min(j.t[i] + j.f[i], 255));
}

TINTOREL_ALWAYS_INLINE void addRowAny(const AddRowJob& j) {
    if (j.lFrom == 1 && j.lTo == 1 && j.lConstant == 0)
        addRowPlainSum(j);
    else if (j.bShort)
        addRowShort(j);
    else
        addRow<std::int32_t>(j.f, j.t, j.lBytes, j.lFrom, j.lTo, j.lConstant);
}

// One offset per side and sums that fit 32 bits: the vector loop, exact as it stands. Each
// product fits 64 bits (both factors are 32-bit); their sum may not, and then the sums
// certainly leave 32 bits. Fills the job's arithmetic when the loop applies.
bool vectorAddJob(std::int32_t lFromMultiplier, std::int32_t lFromOffsetR, std::int32_t lFromOffsetG,
                  std::int32_t lFromOffsetB, std::int32_t lToMultiplier, std::int32_t lToOffsetR, std::int32_t lToOffsetG,
                  std::int32_t lToOffsetB, AddRowJob& cJob) {
    if (lFromOffsetR != lFromOffsetG || lFromOffsetR != lFromOffsetB || lToOffsetR != lToOffsetG ||
        lToOffsetR != lToOffsetB)
        return false;
    std::int64_t lConstant = 0;
    const bool bHuge = __builtin_add_overflow(std::int64_t{lToMultiplier} * lToOffsetR,
                                              std::int64_t{lFromMultiplier} * lFromOffsetR, &lConstant) ||
                       lConstant == INT64_MIN;
    if (bHuge || std::llabs(lConstant) > INT32_MAX) return false;
    const std::int64_t lBound =
        (std::llabs(std::int64_t{lToMultiplier}) + std::llabs(std::int64_t{lFromMultiplier})) * 255 + std::llabs(lConstant);
    if (lBound > INT32_MAX) return false;
    cJob.lFrom = lFromMultiplier;
    cJob.lTo = lToMultiplier;
    cJob.lConstant = static_cast<std::int32_t>(lConstant);
    cJob.bShort = lBound <= 32767;
    return true;
}

using ChooseRow = void (*)(const std::uint8_t*, std::uint8_t*, std::int32_t);

}  // namespace

detail::AddRowFunction detail::ActiveAddRow() { return TargetCopies<addRowAny>::For(ActiveVectorTarget()); }

void cImageProcessDIB::AddLightest(const cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    choosePixels<true>(cFrom, cTo, m_iThreads, StopRequest());
}

void cImageProcessDIB::AddDarkest(const cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    choosePixels<false>(cFrom, cTo, m_iThreads, StopRequest());
}

bool cImageProcessDIB::AddImages(const cDIBSection& cFrom, cDIBSection& cTo, std::int32_t lFromMultiplier,
                                 std::int32_t lFromOffsetR, std::int32_t lFromOffsetG, std::int32_t lFromOffsetB,
                                 std::int32_t lToMultiplier, std::int32_t lToOffsetR, std::int32_t lToOffsetG,
                                 std::int32_t lToOffsetB) {
    CheckPair(cFrom, cTo);
    const std::int32_t lRowBytes = cTo.Width() * 3;
    AddRowJob cJob{};
    if (detail::ActiveVectorTarget() != detail::VectorTarget::Scalar &&
        vectorAddJob(lFromMultiplier, lFromOffsetR, lFromOffsetG, lFromOffsetB, lToMultiplier, lToOffsetR, lToOffsetG,
                     lToOffsetB, cJob)) {
        const detail::AddRowFunction run = detail::ActiveAddRow();
        detail::ParallelRanges(cTo.Height(), kRowsPerBand, m_iThreads, [&](std::int64_t r0, std::int64_t r1) {
            for (std::int64_t r = r0; r < r1; ++r) {
                AddRowJob j = cJob;
                j.f = cFrom.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cFrom.BytesPerScanLine();
                j.t = cTo.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cTo.BytesPerScanLine();
                j.lBytes = lRowBytes;
                run(j);
            }
        }, StopRequest());
        return false;
    }
    // Otherwise each channel from tables of m x (v + offset), summed exactly in 64 bits.
    const std::array<std::array<std::int64_t, 256>, 3> aFrom = {scaledTable(lFromMultiplier, lFromOffsetR),
                                                                scaledTable(lFromMultiplier, lFromOffsetG),
                                                                scaledTable(lFromMultiplier, lFromOffsetB)};
    const std::array<std::array<std::int64_t, 256>, 3> aTo = {scaledTable(lToMultiplier, lToOffsetR),
                                                              scaledTable(lToMultiplier, lToOffsetG),
                                                              scaledTable(lToMultiplier, lToOffsetB)};
    detail::ParallelRanges(cTo.Height(), kRowsPerBand, m_iThreads, [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r) {
            const std::uint8_t* f = cFrom.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cFrom.BytesPerScanLine();
            std::uint8_t* t = cTo.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cTo.BytesPerScanLine();
            for (std::int32_t i = 0; i < lRowBytes; i += 3)
                for (int c = 0; c < 3; ++c) t[i + c] = clampedSum(aTo[c][t[i + c]], aFrom[c][f[i + c]]);
        }
    }, StopRequest());
    return false;
}

void CopyAndCombine(cImageProcessDIB& cEngine, const cDIBSection& cSecond, cDIBSection& cWork, cDIBSection& cPicture,
                    std::int32_t lType, std::int32_t lMultiplier1, std::int32_t lOffset1, std::int32_t lMultiplier2,
                    std::int32_t lOffset2) {
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    auto plain = [&] {
        CopyBuffer(cSecond, cWork, cEngine.ThreadCount(), cEngine.StopRequest());
        switch (lType) {
            case 1:
                cEngine.AddImages(cWork, cPicture, lMultiplier2, lOffset2, lOffset2, lOffset2, lMultiplier1, lOffset1,
                                  lOffset1, lOffset1);
                break;
            case 2: cEngine.AddLightest(cWork, cPicture); break;
            case 3: cEngine.AddDarkest(cWork, cPicture); break;
            default: break;
        }
    };
    const auto sameSize = [](const cDIBSection& a, const cDIBSection& b) {
        return a.HasPixels() && b.HasPixels() && a.Width() == b.Width() && a.Height() == b.Height();
    };
    if (eTarget == detail::VectorTarget::Scalar || !sameSize(cSecond, cWork) || !sameSize(cWork, cPicture) ||
        lType < 1 || lType > 3 || &cWork == &cPicture)
        return plain();
    AddRowJob cJob{};
    if (lType == 1 && !vectorAddJob(lMultiplier2, lOffset2, lOffset2, lOffset2, lMultiplier1, lOffset1, lOffset1,
                                    lOffset1, cJob))
        return plain();
    const detail::AddRowFunction add = detail::ActiveAddRow();
    const ChooseRow choose = lType == 2 ? ChooseRows<true>::For(eTarget) : ChooseRows<false>::For(eTarget);
    const std::ptrdiff_t lStride = cWork.BytesPerScanLine();
    const std::int32_t lWidth = cPicture.Width();
    // The work buffer is scratch: the combination reads the second picture's rows as they are.
    // A picture combined with itself reads the row it writes, so that row is combined from a
    // copy in the work buffer (the whole row, padding included, as the plain copy moves it).
    const bool bItself = cSecond.DIBSectionBitsPtr() == cPicture.DIBSectionBitsPtr();
    detail::ParallelRanges(cPicture.Height(), kRowsPerBand, cEngine.ThreadCount(), [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r) {
            std::uint8_t* t = cPicture.DIBSectionBitsPtr() + r * lStride;
            const std::uint8_t* s = cSecond.DIBSectionBitsPtr() + r * lStride;
            if (bItself) {
                std::uint8_t* w = cWork.DIBSectionBitsPtr() + r * lStride;
                std::memcpy(w, s, static_cast<std::size_t>(lStride));
                s = w;
            }
            if (lType == 1) {
                AddRowJob j = cJob;
                j.f = s;
                j.t = t;
                j.lBytes = 3 * lWidth;
                add(j);
            } else {
                choose(s, t, lWidth);
            }
        }
    }, cEngine.StopRequest());
}

}  // namespace tintorel
