#include "engine/convolution_worker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

// The AVX2 helpers below pass vectors by value only among functions compiled for AVX2.
#pragma GCC diagnostic ignored "-Wpsabi"
#include <type_traits>
#include <vector>

#include "host/core/vector_dispatch.h"
#include "host/core/vector_types.h"

namespace tintorel::detail {
namespace {

// ---- The reference: the plain loop, column by column, exact 64-bit sums, integer division.

void convolveScalar(const PixelPlane& cSrc, const PixelPlane& cDst, const Kernel& k, std::int32_t lWeight,
                    std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
    const std::int32_t n = k.Half();
    const std::int64_t lDivisor = lWeight != 0 ? lWeight : 1;
    for (std::int32_t x = x0; x < x1; ++x)
        for (std::int32_t r = r0; r < r1; ++r)
            for (int c = 0; c < 3; ++c) {
                std::int64_t lSum = 0;
                for (std::int32_t iX = -n; iX <= n; ++iX)
                    for (std::int32_t iY = -n; iY <= n; ++iY)
                        lSum += std::int64_t{k.At(iX, iY)} *
                                cSrc.pBits[std::ptrdiff_t(r + iY) * cSrc.lStride + std::ptrdiff_t(x + iX) * 3 + c];
                cDst.At(x, r)[c] =
                    static_cast<std::uint8_t>(std::clamp<std::int64_t>(lSum / lDivisor, 0, 255));
            }
}

// ---- The fast path. Each row of a strip is summed tap by tap over all its bytes at once (a
// channel byte's neighbours lie 3 bytes apart), in vector lanes, then divided.

// How wide the sums must be, from the kernel's bounds: 16-bit lanes when no sum can pass
// 32767 in magnitude, 32-bit below 2^31, 64-bit otherwise (a 9 x 9 user kernel with large
// values passes 2^31 long before the clamp, and a wrapped sum would turn white into black).
enum class Lanes { I16, I32, I64 };

// How the sums become bytes: clamp(sum / divisor truncated toward zero, 0, 255).
//  Single: for |divisor| <= 2^16. The sum, turned to the divisor's sign, is first clamped to
//    0 .. 256 |divisor| - 1, which changes no result; that value (below 2^24) and the divisor
//    are exact in single precision, the quotient Q lies below 256, so the division's error
//    (under 256 x 2^-24 = 2^-16) is smaller than Q's distance to the next integer when Q is
//    not one (at least 1 / |divisor| >= 2^-16): truncating it gives the integer quotient.
//  Double: any divisor. Sums below 2^47 and divisors below 2^31 convert exactly; where Q lies
//    in (-1, 256) the error (at most 256 x 2^-53) is far below 1 / |divisor| > 2^-31, and
//    beyond that range rounding is monotone, so the clamp gives 0 or 255 as it would exactly.
enum class Division { Single, Double };

struct Job {
    PixelPlane cSrc, cDst;
    const std::vector<Tap>* pTaps;
    const std::vector<TapPair>* pPairs;   // set when the AVX2 pair loop applies
    std::int32_t lHalf, x0, x1, r0, r1;
    Lanes eLanes;
    Division eDivision;
    std::int32_t lSign;       // the divisor's sign
    float fMagnitude;         // |divisor|, for Single
    std::int32_t lLimit;      // 256 |divisor| - 1, for Single
    double dDivisor;          // the divisor, for Double
};

template <class Acc>
TINTOREL_ALWAYS_INLINE void sumRow(const Job& j, const std::uint8_t* p, Acc* __restrict acc, std::ptrdiff_t lBytes) {
    std::fill(acc, acc + lBytes, Acc{0});
    for (const Tap& t : *j.pTaps) {
        const std::uint8_t* __restrict q = p + t.lOffset;
        const Acc lValue = static_cast<Acc>(t.lValue);
        for (std::ptrdiff_t i = 0; i < lBytes; ++i) acc[i] = static_cast<Acc>(acc[i] + lValue * q[i]);
    }
}

template <class Acc>
TINTOREL_ALWAYS_INLINE void divideRow(const Job& j, const Acc* __restrict acc, std::uint8_t* __restrict d,
                                      std::ptrdiff_t lBytes) {
    if (j.eDivision == Division::Single) {
        const std::int32_t lSign = j.lSign, lLimit = j.lLimit;
        const float fMagnitude = j.fMagnitude;
        for (std::ptrdiff_t i = 0; i < lBytes; ++i) {
            const std::int32_t lTurned = std::clamp(static_cast<std::int32_t>(acc[i]) * lSign, 0, lLimit);
            d[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<float>(lTurned) / fMagnitude));
        }
    } else {
        const double dDivisor = j.dDivisor;
        for (std::ptrdiff_t i = 0; i < lBytes; ++i) {
            const double dQuotient = std::clamp(static_cast<double>(acc[i]) / dDivisor, 0.0, 255.0);
            d[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(dQuotient));
        }
    }
}

constexpr std::int32_t kPrefetchRows = 6;

// 16-bit sums of pairs of taps, 32 bytes at a time, on AVX2. The bytes of a pair's two taps
// are interleaved (within each 128-bit half, as the unpack instructions do) and multiplied and
// summed by pmaddubsw; packing the two halves back undoes the interleave. The weights carry
// the divisor's sign, so the sums already have the quotient's; each is clamped to
// 0 .. min(256 d - 1, 32767) (no result changes), and n / d for such n < 2^15 is exactly
// (n x m) >> k with k = 15 + ceil(log2 d) and m = ceil(2^k / d) < 2^16: m d - 2^k < d <= 2^(k-15),
// so the error n (m d - 2^k) / (d 2^k) stays below 1 / d. That is one high multiply and a
// shift; a divisor of 1 needs neither.
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE __m256i pairQuotients16(__m256i sum, __m256i limit, __m256i magic,
                                                                    __m128i shift, bool bDivide) {
    sum = _mm256_min_epi16(_mm256_max_epi16(sum, _mm256_setzero_si256()), limit);
    return bDivide ? _mm256_srl_epi16(_mm256_mulhi_epu16(sum, magic), shift) : sum;
}

// The same loop for a kernel of at most five pairs (every 3 x 3 kernel), with the pairs'
// addresses and weights held in registers for the whole row.
template <int kPairs, bool bDivide>
TINTOREL_TARGET_AVX2 TINTOREL_ALWAYS_INLINE void pairRunFixed(const TapPair* pairs, const std::uint8_t* p,
                                                              std::uint8_t* d, std::ptrdiff_t& i, std::ptrdiff_t lBytes,
                                                              __m256i limit, __m256i magic, __m128i shift) {
    const std::uint8_t* pA[kPairs];
    const std::uint8_t* pB[kPairs];
    __m256i weights[kPairs];
    for (int k = 0; k < kPairs; ++k) {
        pA[k] = p + pairs[k].lOffsetA;
        pB[k] = p + pairs[k].lOffsetB;
        weights[k] = _mm256_set1_epi16(pairs[k].iWeights);
    }
    for (; i + 32 <= lBytes; i += 32) {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        for (int k = 0; k < kPairs; ++k) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pA[k] + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pB[k] + i));
            low = _mm256_add_epi16(low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), weights[k]));
            high = _mm256_add_epi16(high, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), weights[k]));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_packus_epi16(pairQuotients16(low, limit, magic, shift, bDivide),
                                                pairQuotients16(high, limit, magic, shift, bDivide)));
    }
}

TINTOREL_TARGET_AVX2 void convolveRowPairsAVX2(const Job& j, const std::uint8_t* p, std::uint8_t* d,
                                               std::ptrdiff_t lBytes) {
    const std::vector<TapPair>& pairs = *j.pPairs;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i limit = _mm256_set1_epi16(static_cast<std::int16_t>(std::min<std::int32_t>(j.lLimit, 32767)));
    const std::uint32_t uDivisor = static_cast<std::uint32_t>(j.fMagnitude);
    const bool bDivide = uDivisor > 1;
    const int iK = bDivide ? 15 + (32 - __builtin_clz(uDivisor - 1)) : 16;
    const __m256i magic =
        _mm256_set1_epi16(static_cast<std::int16_t>(bDivide ? ((1u << iK) + uDivisor - 1) / uDivisor : 1u));
    const __m128i shift = _mm_cvtsi32_si128(iK - 16);
    std::ptrdiff_t i = 0;
    switch (pairs.size() + (bDivide ? 0 : 100)) {
        case 1: pairRunFixed<1, true>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 2: pairRunFixed<2, true>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 3: pairRunFixed<3, true>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 4: pairRunFixed<4, true>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 5: pairRunFixed<5, true>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 101: pairRunFixed<1, false>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 102: pairRunFixed<2, false>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 103: pairRunFixed<3, false>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 104: pairRunFixed<4, false>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        case 105: pairRunFixed<5, false>(pairs.data(), p, d, i, lBytes, limit, magic, shift); break;
        default: break;
    }
    for (; i + 32 <= lBytes; i += 32) {
        __m256i low = zero, high = zero;
        for (const TapPair& t : pairs) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + t.lOffsetA));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + t.lOffsetB));
            const __m256i w = _mm256_set1_epi16(t.iWeights);
            low = _mm256_add_epi16(low, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), w));
            high = _mm256_add_epi16(high, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), w));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_packus_epi16(pairQuotients16(low, limit, magic, shift, bDivide),
                                                pairQuotients16(high, limit, magic, shift, bDivide)));
    }
    for (; i < lBytes; ++i) {
        std::int32_t lSum = 0;
        for (const Tap& t : *j.pTaps) lSum += t.lValue * p[i + t.lOffset];
        const std::int32_t lTurned = std::clamp(lSum * j.lSign, 0, j.lLimit);
        d[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<float>(lTurned) / j.fMagnitude));
    }
}

// 16-bit sums, the common case (every built-in kernel and most of the user's): sixteen bytes
// at a time, all taps summed in one vector register and divided at once, so the sums never
// go to memory. GCC's vector types are lowered to the widest registers of the target the
// enclosing function is compiled for.

TINTOREL_ALWAYS_INLINE void convolveRowI16Single(const Job& j, const std::uint8_t* p, std::uint8_t* d,
                                                 std::ptrdiff_t lBytes) {
    const std::vector<Tap>& taps = *j.pTaps;
    const std::int16_t iSign = static_cast<std::int16_t>(j.lSign);
    const std::int16_t iLimit = static_cast<std::int16_t>(std::min<std::int32_t>(j.lLimit, 32767));
    const F32x8 fMagnitude = F32x8{} + j.fMagnitude;
    // Turned to the divisor's sign and clamped to 0 .. 256 |divisor| - 1 (no result changes),
    // divided, and the low bytes of the quotients (0..255) gathered by one shuffle.
    auto quotients = [&](const I16x16& sSum, std::uint8_t* pOut) {
        I16x16 sum = sSum;
        sum *= iSign;
        sum = sum < 0 ? I16x16{} : sum;
        sum = sum > iLimit ? I16x16{} + iLimit : sum;
        const I32x8 low = __builtin_convertvector(__builtin_shufflevector(sum, sum, 0, 1, 2, 3, 4, 5, 6, 7), I32x8);
        const I32x8 high = __builtin_convertvector(__builtin_shufflevector(sum, sum, 8, 9, 10, 11, 12, 13, 14, 15), I32x8);
        const I32x8 qLow = __builtin_convertvector(__builtin_convertvector(low, F32x8) / fMagnitude, I32x8);
        const I32x8 qHigh = __builtin_convertvector(__builtin_convertvector(high, F32x8) / fMagnitude, I32x8);
        const U8x32 bLow = reinterpret_cast<const U8x32&>(qLow), bHigh = reinterpret_cast<const U8x32&>(qHigh);
        const U8x16 out = __builtin_shufflevector(bLow, bHigh, 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60);
        std::memcpy(pOut, &out, sizeof out);
    };
    std::ptrdiff_t i = 0;
    // Two independent sums at a time, so the additions of one overlap the other's.
    for (; i + 32 <= lBytes; i += 32) {
        I16x16 sumA = {}, sumB = {};
        for (const Tap& t : taps) {
            U8x16 a, b;
            std::memcpy(&a, p + i + t.lOffset, sizeof a);
            std::memcpy(&b, p + i + 16 + t.lOffset, sizeof b);
            const std::int16_t iValue = static_cast<std::int16_t>(t.lValue);
            sumA += iValue * __builtin_convertvector(a, I16x16);
            sumB += iValue * __builtin_convertvector(b, I16x16);
        }
        quotients(sumA, d + i);
        quotients(sumB, d + i + 16);
    }
    for (; i + 16 <= lBytes; i += 16) {
        I16x16 sum = {};
        for (const Tap& t : taps) {
            U8x16 bytes;
            std::memcpy(&bytes, p + i + t.lOffset, sizeof bytes);
            sum += static_cast<std::int16_t>(t.lValue) * __builtin_convertvector(bytes, I16x16);
        }
        quotients(sum, d + i);
    }
    for (; i < lBytes; ++i) {
        std::int32_t lSum = 0;
        for (const Tap& t : taps) lSum += t.lValue * p[i + t.lOffset];
        const std::int32_t lTurned = std::clamp(lSum * j.lSign, 0, j.lLimit);
        d[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(static_cast<float>(lTurned) / j.fMagnitude));
    }
}

// The sums of 32- and 64-bit lanes go through this many bytes of a row at a time.
constexpr std::ptrdiff_t kSumChunk = 1536;

template <class Acc>
TINTOREL_ALWAYS_INLINE void convolveRows(const Job& j) {
    const std::ptrdiff_t lBytes = std::ptrdiff_t(j.x1 - j.x0) * 3;
    alignas(64) Acc sums[kSumChunk];
    const std::int32_t lLastRow = j.cSrc.lHeight - 1;
    const bool bPrefetch = 3 * std::ptrdiff_t(j.x1 - j.x0 + 2 * j.lHalf) + 64 < j.cSrc.lStride;
    for (std::int32_t r = j.r0; r < j.r1; ++r) {
        const std::uint8_t* p = j.cSrc.pBits + std::ptrdiff_t(r) * j.cSrc.lStride + std::ptrdiff_t(j.x0) * 3;
        std::uint8_t* d = j.cDst.At(j.x0, r);
        // A narrow strip's rows lie a whole picture row apart, too far for the processor to
        // foresee: ask for a row a few ahead of the one the kernel reaches next. (A strip as
        // wide as the picture is one run of memory that the processor streams by itself.)
        if (bPrefetch) {
            const std::int32_t lAhead = std::min(r + j.lHalf + kPrefetchRows, lLastRow);
            const std::uint8_t* pAhead =
                j.cSrc.pBits + std::ptrdiff_t(lAhead) * j.cSrc.lStride + std::ptrdiff_t(j.x0 - j.lHalf) * 3;
            for (std::ptrdiff_t i = 0; i < lBytes + 6 * j.lHalf; i += 64) __builtin_prefetch(pAhead + i);
        }
        if constexpr (std::is_same_v<Acc, std::int16_t>) {
            if (j.pPairs != nullptr) {
                convolveRowPairsAVX2(j, p, d, lBytes);
                continue;
            }
            if (j.eDivision == Division::Single) {
                convolveRowI16Single(j, p, d, lBytes);
                continue;
            }
        }
        for (std::ptrdiff_t o = 0; o < lBytes; o += kSumChunk) {
            const std::ptrdiff_t lChunk = std::min(kSumChunk, lBytes - o);
            sumRow(j, p + o, sums, lChunk);
            divideRow(j, sums, d + o, lChunk);
        }
    }
}

TINTOREL_ALWAYS_INLINE void convolveFast(const Job& j) {
    switch (j.eLanes) {
        case Lanes::I16: convolveRows<std::int16_t>(j); break;
        case Lanes::I32: convolveRows<std::int32_t>(j); break;
        case Lanes::I64: convolveRows<std::int64_t>(j); break;
    }
}


}  // namespace

PreparedKernel::PreparedKernel(const Kernel& cKernel, std::int32_t lWeight, std::int32_t lStride)
    : pKernel(&cKernel), lWeight(lWeight), eTarget(ActiveVectorTarget()) {
    const std::int32_t n = cKernel.Half();
    for (std::int32_t iY = -n; iY <= n; ++iY)
        for (std::int32_t iX = -n; iX <= n; ++iX) {
            const std::int32_t lValue = cKernel.At(iX, iY);
            if (lValue == 0) continue;
            taps.push_back({std::ptrdiff_t(iY) * lStride + std::ptrdiff_t(iX) * 3, lValue});
            lBound += std::llabs(std::int64_t{lValue}) * 255;
        }
    lDivisor = lWeight != 0 ? lWeight : 1;
    // Pairs of taps for the AVX2 loop: 16-bit sums, a divisor below 2^15, and weights of at
    // most 64 in magnitude (turned to the divisor's sign).
    const bool bSmallWeights = std::all_of(taps.begin(), taps.end(), [](const Tap& t) { return std::abs(t.lValue) <= 64; });
    const bool bPairs = (eTarget == VectorTarget::AVX2 || eTarget == VectorTarget::AVX512) && lBound <= 32767 &&
                        std::llabs(lDivisor) <= 32767 && bSmallWeights && !taps.empty();
    if (!bPairs) return;
    const std::int32_t lTurn = lDivisor < 0 ? -1 : 1;
    for (std::size_t i = 0; i < taps.size(); i += 2) {
        const Tap& a = taps[i];
        const Tap& b = i + 1 < taps.size() ? taps[i + 1] : Tap{a.lOffset, 0};
        const auto wA = static_cast<std::uint8_t>(static_cast<std::int8_t>(a.lValue * lTurn));
        const auto wB = static_cast<std::uint8_t>(static_cast<std::int8_t>(b.lValue * lTurn));
        pairs.push_back({a.lOffset, b.lOffset, static_cast<std::int16_t>(wA | (wB << 8))});
    }
}

void convolveColumns(const PixelPlane& cSrc, const PixelPlane& cDst, const PreparedKernel& k, std::int32_t x0,
                     std::int32_t x1, std::int32_t r0, std::int32_t r1) {
    const std::int32_t n = k.pKernel->Half();
    r0 = std::max(r0, n);
    r1 = std::min(r1, cSrc.lHeight - n);
    if (x0 >= x1 || r0 >= r1) return;
    if (k.eTarget == VectorTarget::Scalar) return convolveScalar(cSrc, cDst, *k.pKernel, k.lWeight, x0, x1, r0, r1);
    const std::int64_t lMagnitude = std::llabs(k.lDivisor);
    const std::int64_t lBound = k.lBound;
    Job j{cSrc, cDst, &k.taps, k.pairs.empty() ? nullptr : &k.pairs, n, x0, x1, r0, r1,
          lBound <= 32767 ? Lanes::I16 : (lBound <= INT32_MAX ? Lanes::I32 : Lanes::I64),
          (lMagnitude <= 65536 && lBound <= INT32_MAX) ? Division::Single : Division::Double,
          k.lDivisor < 0 ? -1 : 1, static_cast<float>(lMagnitude),
          static_cast<std::int32_t>(std::min<std::int64_t>(256 * lMagnitude - 1, INT32_MAX)),
          static_cast<double>(k.lDivisor)};
    TargetCopies<convolveFast>::For(k.eTarget)(j);
}

}  // namespace tintorel::detail
