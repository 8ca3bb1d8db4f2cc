// The fast bilinear loops. They give the plain loop's bytes from integer arithmetic, which is
// exact for nearly every sample, and use the plain double formula for the few where it is not.
//
// Why integers give the same bytes. Take a fraction f in [0, 1) that is a multiple of 2^-k for
// some k <= 23, and two levels a, b in 0..255. Then 1 - f, (1 - f) a, f b and their sum are
// multiples of 2^-k below 2^8, so none needs more than 31 significant bits: every double
// operation of the blend is exact, and the blend is exactly a + f (b - a) = X / 2^k for the
// integer X = 2^k a + W (b - a), with W = f 2^k. Adding and taking away 2^52 + 2^51 rounds it,
// halves to even; the integer loops round X / 2^k the same way: the floor, plus one when the
// rest is above one half, or is one half and the floor is odd. The clamp to 0..255 never
// acts, since the blend lies between a and b. The vertical results are integers 0..255, so
// the horizontal blend is the same case again.
//
// Which fractions qualify: a position rounded to single precision keeps 24 significant bits,
// so from position 1 on its fraction is a multiple of 2^-23, and from 128 on a multiple of
// 2^-16, whose W fits the 16-bit lanes. Below 1 (the first columns and rows of an
// enlargement) a fraction can need more bits, and those samples use the double formula
// itself. When no side of the source is beyond 2^24 every position stays below 2^24, where
// singles hold every integer, so each fraction lies in [0, 1]; a fraction of exactly 1 gives
// the far neighbour at full weight, and the loops take it as that neighbour with fraction 0,
// which the double formula also turns into exactly that neighbour's levels.
#include "pixel/resample_rows.h"

#include <algorithm>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "host/core/thread_pool.h"
#include "host/core/vector_dispatch.h"
#include "pixel/resample_avx2.h"
#include "pixel/resample_avx512.h"

namespace tintorel::detail {
namespace {

// Destination columns are planned in blocks of this many, which bounds the tables and the
// row buffers for any width.
constexpr std::int32_t kBlock = 4096;
constexpr std::int64_t kRowsPerBand = 16;

inline double roundHalfEven(double d) {
    constexpr double kRound = 6755399441055744.0;
    return (d + kRound) - kRound;
}

// How a fraction is blended exactly: in 16-bit lanes (W = f 2^16), in 32-bit lanes
// (W = f 2^23), or by the double formula.
enum class Exactness : std::uint8_t { Bits16, Bits23, Double };

struct Weight {
    Exactness eExact;
    std::uint16_t uW16;
    std::int32_t lW23;
    double dFraction;
};

Weight weightOf(double dFraction) {
    Weight w{Exactness::Double, 0, 0, dFraction};
    if (dFraction >= 0.0 && dFraction < 1.0) {
        const double d16 = dFraction * 65536.0, d23 = dFraction * 8388608.0;   // exact: powers of two
        if (d16 == std::floor(d16)) {
            w.eExact = Exactness::Bits16;
            w.uW16 = static_cast<std::uint16_t>(d16);
            w.lW23 = static_cast<std::int32_t>(d23);
        } else if (d23 == std::floor(d23)) {
            w.eExact = Exactness::Bits23;
            w.lW23 = static_cast<std::int32_t>(d23);
        }
    }
    return w;
}

// A fraction of exactly 1 is the far neighbour with fraction 0.
inline ResampleSample sampleAt(std::int32_t i, float fRatio, std::int32_t lLast) {
    ResampleSample s = ResampleSampleAt(i, fRatio, lLast);
    if (s.dFraction == 1.0) {
        s.lNear = s.lFar;
        s.dFraction = 0.0;
    }
    return s;
}

// Round(X / 2^16) halves to even for X = 2^16 a + W (b - a), in 16-bit lanes. W is used as the
// signed multiplier Ws = W - 2^16 m (m = 1 when W >= 2^15), whose 32-bit product with b - a
// splits into a high half (its floor over 2^16) and a low half; then
// X = (a + m (b - a) + high) 2^16 + low, and a + m (b - a) is uBase: b when m, a otherwise.
// The floor is at most 255. The rounding bit is the carry out of low + 0x7FFF + (floor & 1),
// set when low is above 2^15, or equal to it with an odd floor; the average
// (low + t + 1) / 2 with t = 0x7FFE | (floor & 1) carries it as its top bit, and since the
// floor has no bit above bit 7, t is simply floor | 0x7FFE.
//
// Without bTies the weight is known not to be a multiple of 256, and then no rest is exactly
// one half: the rest is W (b - a) mod 2^16, and W (b - a) has at most 7 + 7 factors of two
// when |b - a| <= 255, never the 15 of an odd multiple of 2^15. Rounding up is then just the
// top bit of the low half.
template <bool bTies = true>
TINTOREL_ALWAYS_INLINE std::uint16_t blend16(std::uint16_t a, std::uint16_t b, std::uint16_t uBase, std::uint16_t uW) {
    const std::uint16_t d = static_cast<std::uint16_t>(b - a);
    const std::int32_t lProduct = std::int32_t{static_cast<std::int16_t>(uW)} * static_cast<std::int16_t>(d);
    const std::uint16_t uHigh = static_cast<std::uint16_t>(lProduct >> 16);
    const std::uint16_t uLow = static_cast<std::uint16_t>(std::uint32_t{uW} * d);
    const std::uint16_t uFloor = static_cast<std::uint16_t>(uBase + uHigh);
    if constexpr (!bTies) return static_cast<std::uint16_t>(uFloor + (uLow >> 15));
    const std::uint16_t t = static_cast<std::uint16_t>(uFloor | 0x7FFE);
    const std::uint16_t uAverage = static_cast<std::uint16_t>((std::uint32_t{uLow} + t + 1) >> 1);
    return static_cast<std::uint16_t>(uFloor + (uAverage >> 15));
}

// The same rounding for X = 2^23 a + W (b - a) in 32-bit lanes: X is at most 255 x 2^23, so
// X + 2^22 does not overflow, and X + 2^22 - 1 + (floor & 1) carries into the floor exactly
// when the rest rounds up.
TINTOREL_ALWAYS_INLINE std::uint16_t blend23(std::int32_t a, std::int32_t b, std::int32_t lW) {
    const std::int32_t x = (a << 23) + lW * (b - a);
    return static_cast<std::uint16_t>((x + 0x3FFFFF + ((x >> 23) & 1)) >> 23);
}

// Vertical blends of two runs of source bytes into levels. The loops are plain element
// loops, which the compiler turns into vector code for each target. (The weight is read back
// through a volatile: after the branch on its top bit the optimiser would otherwise know its
// sign, and would then no longer see the signed 16-bit product it turns into a high-half
// multiply.)
template <bool bHighBase, bool bTies>
TINTOREL_ALWAYS_INLINE void vertical16(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                       std::uint8_t* __restrict o, std::int32_t n, std::uint16_t uWeight) {
    const volatile std::uint16_t uHidden = uWeight;
    const std::uint16_t uW = uHidden;
    for (std::int32_t i = 0; i < n; ++i)
        o[i] = static_cast<std::uint8_t>(blend16<bTies>(a[i], b[i], bHighBase ? b[i] : a[i], uW));
}

TINTOREL_ALWAYS_INLINE void vertical23(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                       std::uint8_t* __restrict o, std::int32_t n, std::int32_t lW) {
    for (std::int32_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(blend23(a[i], b[i], lW));
}

// The plain formula; its results are 0..255 since the fraction lies in [0, 1].
TINTOREL_ALWAYS_INLINE void verticalDouble(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                           std::uint8_t* __restrict o, std::int32_t n, double fy) {
    const double gy = 1.0 - fy;
    for (std::int32_t i = 0; i < n; ++i)
        o[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(roundHalfEven(gy * a[i] + fy * b[i])));
}

TINTOREL_ALWAYS_INLINE void vertical(const Weight& w, const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* o,
                                     std::int32_t n) {
    switch (w.eExact) {
        case Exactness::Bits16:
            switch ((w.uW16 >= 0x8000 ? 2 : 0) + (w.uW16 % 256 == 0 ? 1 : 0)) {
                case 0: vertical16<false, false>(a, b, o, n, w.uW16); break;
                case 1: vertical16<false, true>(a, b, o, n, w.uW16); break;
                case 2: vertical16<true, false>(a, b, o, n, w.uW16); break;
                default: vertical16<true, true>(a, b, o, n, w.uW16); break;
            }
            break;
        case Exactness::Bits23: vertical23(a, b, o, n, w.lW23); break;
        case Exactness::Double: verticalDouble(a, b, o, n, w.dFraction); break;
    }
}

// Horizontal blends of the near and far levels of each destination byte, with one weight per
// byte.
TINTOREL_ALWAYS_INLINE void horizontal16(const std::uint8_t* __restrict pNear, const std::uint8_t* __restrict pFar,
                                         const std::uint16_t* __restrict pW, std::uint8_t* __restrict o,
                                         std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const std::uint16_t uBase = pW[i] >= 0x8000 ? pFar[i] : pNear[i];
        o[i] = static_cast<std::uint8_t>(blend16(pNear[i], pFar[i], uBase, pW[i]));
    }
}

TINTOREL_ALWAYS_INLINE void horizontal23(const std::uint8_t* __restrict pNear, const std::uint8_t* __restrict pFar,
                                         const std::int32_t* __restrict pW, std::uint8_t* __restrict o,
                                         std::ptrdiff_t n) {
    for (std::ptrdiff_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(blend23(pNear[i], pFar[i], pW[i]));
}

// The plain formula, pixel by pixel, with the clamp as written.
TINTOREL_ALWAYS_INLINE void horizontalDouble(const std::uint8_t* pNear, const std::uint8_t* pFar,
                                             const double* pFraction, std::uint8_t* o, std::int32_t lPixels) {
    for (std::int32_t i = 0; i < lPixels; ++i) {
        const double fx = pFraction[i], gx = 1.0 - fx;
        for (int c = 0; c < 3; ++c) {
            const double d = roundHalfEven(gx * pNear[3 * i + c] + fx * pFar[3 * i + c]);
            o[3 * i + c] = static_cast<std::uint8_t>(std::clamp(d, 0.0, 255.0));
        }
    }
}

// How the near and far levels of a block's destination bytes are brought beside each other.
enum class Gather : std::uint8_t {
    Pixels,       // pixel by pixel from the vertical row
    OneWindow,    // four pixels at a time by a byte shuffle of 16 bytes of the vertical row
    TwoWindows,   // the same from two windows, one for each pair of the four pixels
    PickFirst,    // the source bytes of the columns read are picked out before the vertical step
};

// What one block of destination columns reads: for each column its two source columns, its
// fraction, and its weight for each of its three bytes. Columns [0, lDoubleEnd) take the
// double formula, [lDoubleEnd, lWideEnd) the 32-bit lanes, the rest the 16-bit lanes.
struct ColumnBlock {
    std::int32_t x0 = 0, lCount = 0;
    std::int32_t lFirst = 0, lSpan = 0;   // the source columns [lFirst, lFirst + lSpan) it reads
    Gather eGather = Gather::Pixels;
    std::int32_t lDoubleEnd = 0, lWideEnd = 0;
    std::vector<std::int32_t> aNear, aFar;
    std::vector<std::int32_t> aNearAt, aFarAt;   // where their levels are in the vertical row
    // The shuffles, four destination pixels (twelve bytes) a chunk: where the chunk's two
    // windows start in the vertical row (with TwoWindows the second serves bytes 6..11), and
    // for each of its bytes the window byte it takes.
    std::vector<std::int32_t> aWindowAt;             // two per chunk
    std::vector<std::uint8_t> aNearShuffle, aFarShuffle;   // sixteen per chunk
    std::vector<double> aFraction;
    std::vector<std::uint16_t> aW16;
    std::vector<std::int32_t> aW23;
};

constexpr std::int32_t kWindow = 16;

// The shuffles of each four pixels, when every window holds what it serves; a fourth pixel
// past the block repeats the last one (its bytes land in the slack of the buffers).
bool planChunks(ColumnBlock& k, int iWindows) {
    const std::int32_t n = k.lCount, lChunks = (n + 3) / 4;
    const int iPerWindow = 4 / iWindows;
    k.aWindowAt.assign(2 * std::size_t(lChunks), 0);
    k.aNearShuffle.assign(16 * std::size_t(lChunks), 0);
    k.aFarShuffle.assign(16 * std::size_t(lChunks), 0);
    for (std::size_t c = 0; c < std::size_t(lChunks); ++c) {
        std::int32_t* pAt = &k.aWindowAt[2 * c];
        for (int p = 0; p < 4; ++p) {
            const std::size_t i = std::min(4 * c + p, std::size_t(n) - 1);
            const int iWindow = p / iPerWindow;
            if (p % iPerWindow == 0) pAt[iWindow] = k.aNearAt[i];
            const std::int32_t lNear = k.aNearAt[i] - pAt[iWindow], lFar = k.aFarAt[i] - pAt[iWindow];
            if (lFar + 3 > kWindow) return false;
            for (int b = 0; b < 3; ++b) {
                k.aNearShuffle[16 * c + 3 * p + b] = static_cast<std::uint8_t>(lNear + b);
                k.aFarShuffle[16 * c + 3 * p + b] = static_cast<std::uint8_t>(lFar + b);
            }
        }
        if (iWindows == 1) pAt[1] = pAt[0];
    }
    return true;
}

void planBlock(ColumnBlock& k, std::int32_t x0, std::int32_t lCount, float fRatio, std::int32_t lLast) {
    k.x0 = x0;
    k.lCount = lCount;
    k.aNear.resize(std::size_t(lCount));
    k.aFar.resize(std::size_t(lCount));
    k.aFraction.resize(std::size_t(lCount));
    k.aW16.resize(3 * std::size_t(lCount));
    k.aW23.resize(3 * std::size_t(lCount));
    k.lDoubleEnd = k.lWideEnd = 0;
    std::int32_t lFirst = lLast, lEnd = 0;
    for (std::int32_t i = 0; i < lCount; ++i) {
        const ResampleSample s = sampleAt(x0 + i, fRatio, lLast);
        const Weight w = weightOf(s.dFraction);
        if (w.eExact == Exactness::Double) k.lDoubleEnd = i + 1;
        if (w.eExact != Exactness::Bits16) k.lWideEnd = i + 1;
        k.aNear[std::size_t(i)] = s.lNear;
        k.aFar[std::size_t(i)] = s.lFar;
        k.aFraction[std::size_t(i)] = s.dFraction;
        for (int c = 0; c < 3; ++c) {
            k.aW16[3 * std::size_t(i) + c] = w.uW16;
            k.aW23[3 * std::size_t(i) + c] = w.lW23;
        }
        lFirst = std::min(lFirst, s.lNear);
        lEnd = std::max(lEnd, s.lFar + 1);
    }
    k.lFirst = lFirst;
    k.lSpan = lEnd - lFirst;
    // Blending every source column between the first and the last read costs about as much
    // as picking out the bytes of the columns read once there are four or more columns per
    // destination column.
    if (k.lSpan > 4 * std::int64_t{lCount}) {
        k.eGather = Gather::PickFirst;
        return;
    }
    k.aNearAt.resize(std::size_t(lCount));
    k.aFarAt.resize(std::size_t(lCount));
    for (std::size_t i = 0; i < std::size_t(lCount); ++i) {
        k.aNearAt[i] = 3 * (k.aNear[i] - lFirst);
        k.aFarAt[i] = 3 * (k.aFar[i] - lFirst);
    }
    if (planChunks(k, 1))
        k.eGather = Gather::OneWindow;
    else if (planChunks(k, 2))
        k.eGather = Gather::TwoWindows;
    else
        k.eGather = Gather::Pixels;
}

// Row buffers of one thread, kept between calls.
struct Scratch {
    std::vector<std::uint8_t> aVertical, aNear, aFar, aPicked, aRow;
};

Scratch& threadScratch() {
    thread_local Scratch s;
    return s;
}

template <class T>
T* atLeast(std::vector<T>& v, std::size_t n) {
    if (v.size() < n) v.resize(n);
    return v.data();
}

struct Job {
    const ResampleBuffers* pBuffers;
    float fRowRatio;
    const ColumnBlock* pBlock;
    bool bStream;   // rows written around the caches (see streamRow)
};

// A destination much larger than the caches is written with stores that bypass them: an
// ordinary store first reads each line it fills from memory, a fifth more traffic on a
// halving, for a line no one reads while the picture is being made. Each row is made in a
// scratch row, which stays in the first-level cache, then copied out: the whole lines with
// streaming stores, the partial ones at either end as usual.
constexpr std::size_t kStreamedBytes = std::size_t{8} << 20;

TINTOREL_ALWAYS_INLINE void streamRow(std::uint8_t* pTo, const std::uint8_t* pFrom, std::size_t uBytes) {
    const std::size_t uHead = std::min<std::size_t>(uBytes, (64 - reinterpret_cast<std::uintptr_t>(pTo) % 64) % 64);
    std::memcpy(pTo, pFrom, uHead);
    std::size_t i = uHead;
    for (; i + 64 <= uBytes; i += 64)
        for (std::size_t q = 0; q < 64; q += 16)
            _mm_stream_si128(reinterpret_cast<__m128i*>(pTo + i + q), _mm_loadu_si128(reinterpret_cast<const __m128i*>(pFrom + i + q)));
    std::memcpy(pTo + i, pFrom + i, uBytes - i);
}

// Source bytes of the listed columns, pixel after pixel. Four bytes are copied where the
// column has a neighbour to the right (the fourth is overwritten by the next pixel or lands
// in the slack at the end), three at the last column.
TINTOREL_ALWAYS_INLINE void pickColumns(const std::uint8_t* pRow, const std::int32_t* pColumns, std::uint8_t* pTo,
                                        std::int32_t n, std::int32_t lLast) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t c = pColumns[i];
        if (c < lLast)
            std::memcpy(pTo + 3 * i, pRow + 3 * std::ptrdiff_t(c), 4);
        else
            std::memcpy(pTo + 3 * i, pRow + 3 * std::ptrdiff_t(c), 3);
    }
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// A byte shuffle of one 16-byte window by indices 0..15 (pshufb, SSSE3 and later).
TINTOREL_TARGET_SSE4 TINTOREL_ALWAYS_INLINE Bytes16 shuffleBytes(const Bytes16& v, const Bytes16& order) {
    __m128i a, o;
    std::memcpy(&a, &v, 16);
    std::memcpy(&o, &order, 16);
    const __m128i r = _mm_shuffle_epi8(a, o);
    Bytes16 out;
    std::memcpy(&out, &r, 16);
    return out;
}

// The shuffles of the chunks; each writes sixteen bytes at twelve bytes a chunk, the last
// four overwritten by the next chunk or landing in the slack. Compiled for SSE4 and called
// out of line (pointers only) from the targets that have byte shuffles.
template <int iWindows>
TINTOREL_TARGET_SSE4 void gatherChunks(const std::uint8_t* __restrict pVertical, const ColumnBlock& k,
                                         std::int32_t lChunks, std::uint8_t* __restrict pNear,
                                         std::uint8_t* __restrict pFar) {
    const std::int32_t* pAt = k.aWindowAt.data();
    const std::uint8_t* pNearShuffle = k.aNearShuffle.data();
    const std::uint8_t* pFarShuffle = k.aFarShuffle.data();
    for (std::int32_t c = 0; c < lChunks; ++c) {
        Bytes16 w0, near, far;
        std::memcpy(&w0, pVertical + pAt[2 * c], 16);
        std::memcpy(&near, pNearShuffle + 16 * c, 16);
        std::memcpy(&far, pFarShuffle + 16 * c, 16);
        Bytes16 n0 = shuffleBytes(w0, near), f0 = shuffleBytes(w0, far);
        if constexpr (iWindows == 2) {
            Bytes16 w1;
            std::memcpy(&w1, pVertical + pAt[2 * c + 1], 16);
            const Bytes16 n1 = shuffleBytes(w1, near), f1 = shuffleBytes(w1, far);
            n0 = __builtin_shufflevector(n0, n1, 0, 1, 2, 3, 4, 5, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
            f0 = __builtin_shufflevector(f0, f1, 0, 1, 2, 3, 4, 5, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        }
        std::memcpy(pNear + 12 * std::ptrdiff_t(c), &n0, 16);
        std::memcpy(pFar + 12 * std::ptrdiff_t(c), &f0, 16);
    }
}

// The loops a target has: element loops only (the baseline has no byte shuffle, SSSE3), with
// byte shuffles, or with the AVX2 loops of resample_avx2.cpp (or their AVX-512 twins) for the
// busiest steps.
enum class Loops { Plain, Shuffles, AVX2, AVX512 };

template <Loops eLoops>
TINTOREL_ALWAYS_INLINE void verticalRow(const Weight& w, const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* o,
                                        std::int32_t n) {
    // An even weight that is not a multiple of 256 makes no exact half (see blend16), nor does
    // 0; the blend is then a + floor((W (b - a) + 2^15) / 2^16), which the rounded high-half
    // multiply by W / 2 gives in one step.
    if constexpr (eLoops >= Loops::AVX2) {
        if (w.eExact == Exactness::Bits16 && w.uW16 % 2 == 0 && (w.uW16 % 256 != 0 || w.uW16 == 0)) {
            const auto round = eLoops == Loops::AVX512 ? ResampleVerticalRoundAVX512 : ResampleVerticalRoundAVX2;
            const std::int32_t lDone = round(a, b, o, n, static_cast<std::int16_t>(w.uW16 / 2));
            a += lDone;
            b += lDone;
            o += lDone;
            n -= lDone;
        }
    }
    vertical(w, a, b, o, n);
}

// Prefetches two runs of source bytes little by little: upTo(i, n) asks for the first i / n of
// them. They are asked for into every cache level, since the vertical step of the next row
// reads them soon after (measured some 5 to 8 % faster than into the second level only).
class RowPrefetch {
public:
    RowPrefetch() = default;
    RowPrefetch(const std::uint8_t* pLow, const std::uint8_t* pHigh, std::ptrdiff_t lBytes)
        : m_pLow(pLow), m_pHigh(pHigh), m_lBytes(lBytes) {}
    TINTOREL_ALWAYS_INLINE void upTo(std::ptrdiff_t i, std::ptrdiff_t n) {
        const std::ptrdiff_t lTo = n > 0 ? m_lBytes * i / n : m_lBytes;
        for (; m_lDone < lTo; m_lDone += 64) {
            __builtin_prefetch(m_pLow + m_lDone, 0, 3);
            if (m_pHigh != m_pLow) __builtin_prefetch(m_pHigh + m_lDone, 0, 3);
        }
    }

private:
    const std::uint8_t* m_pLow = nullptr;
    const std::uint8_t* m_pHigh = nullptr;
    std::ptrdiff_t m_lBytes = 0, m_lDone = 0;
};

// Destination rows [y0, y1) of one column block: the vertical blends of the source row pair
// (over the block's source columns, or over the picked bytes), the near and far levels of
// each destination byte gathered beside each other, then the horizontal blends.
template <Loops eLoops>
TINTOREL_ALWAYS_INLINE void resampleRows(const Job& j, std::int64_t y0, std::int64_t y1) {
    const ResampleBuffers& b = *j.pBuffers;
    const ColumnBlock& k = *j.pBlock;
    const std::int32_t n = k.lCount, lChunks = (n + 3) / 4;
    const std::size_t uBytes = 3 * std::size_t(n);
    Gather eGather = k.eGather;
    if (eLoops == Loops::Plain && (eGather == Gather::OneWindow || eGather == Gather::TwoWindows))
        eGather = Gather::Pixels;
    Scratch& s = threadScratch();
    // Slack after each buffer: bytes are copied four at a time, and sixteen at a time by the
    // chunks and from the windows.
    std::uint8_t* pNear = atLeast(s.aNear, 12 * std::size_t(lChunks) + kWindow);
    std::uint8_t* pFar = atLeast(s.aFar, 12 * std::size_t(lChunks) + kWindow);
    std::uint8_t* pVertical = nullptr;
    std::uint8_t* pPicked = nullptr;
    if (eGather == Gather::PickFirst)
        pPicked = atLeast(s.aPicked, 4 * (uBytes + 1));
    else
        pVertical = atLeast(s.aVertical, 3 * std::size_t(k.lSpan) + kWindow);
    const std::int32_t* pNearAt = k.aNearAt.data();
    const std::int32_t* pFarAt = k.aFarAt.data();
    const std::int32_t lLastColumn = b.lSrcWidth - 1;
    const std::ptrdiff_t lDoubleBytes = 3 * std::ptrdiff_t(k.lDoubleEnd), lWideBytes = 3 * std::ptrdiff_t(k.lWideEnd);

    const std::uint8_t* pPrevLow = nullptr;
    const std::uint8_t* pPrevHigh = nullptr;
    double dPrevFraction = -1.0;
    const std::uint8_t* pPrevOut = nullptr;
    const bool bStream = eLoops != Loops::Plain && j.bStream;
    std::uint8_t* pRow = bStream ? atLeast(s.aRow, uBytes) : nullptr;
    for (std::int32_t y = static_cast<std::int32_t>(y0); y < y1; ++y) {
        const ResampleSample sy = sampleAt(y, j.fRowRatio, b.lSrcHeight - 1);
        const std::uint8_t* pLow = b.pSrc + sy.lNear * b.lSrcStride;
        const std::uint8_t* pHigh = b.pSrc + sy.lFar * b.lSrcStride;
        std::uint8_t* pDestRow = b.pDst + y * b.lDstStride + 3 * std::ptrdiff_t(k.x0);
        std::uint8_t* pOut = bStream ? pRow : pDestRow;
        // Rows that sample the same pair at the same fraction (a source one row high, or
        // positions closer together than a single can tell apart) are the same bytes (still
        // in the scratch row when streaming).
        if (pPrevOut != nullptr && pLow == pPrevLow && pHigh == pPrevHigh && sy.dFraction == dPrevFraction) {
            if (bStream)
                streamRow(pDestRow, pRow, uBytes);
            else
                std::memcpy(pOut, pPrevOut, uBytes);
            continue;
        }
        const Weight w = weightOf(sy.dFraction);
        // A fraction of 0 (every row when the source has k d + 1 rows for d destination
        // rows) gives the lower row's levels as they are, (1 - 0) a + 0 b being exactly a:
        // the other row is not read at all.
        const bool bLowOnly = sy.dFraction == 0.0;
        // The source rows of the next destination row are fetched while this one's gather and
        // horizontal blends run, which read nothing from memory: the reads of the vertical
        // step then find them in the cache, and memory is kept busy all the time.
        RowPrefetch next;
        if (eLoops >= Loops::AVX2 && y + 1 < y1) {
            const ResampleSample sNext = sampleAt(y + 1, j.fRowRatio, b.lSrcHeight - 1);
            const std::ptrdiff_t lFirst = 3 * std::ptrdiff_t(eGather == Gather::PickFirst ? 0 : k.lFirst);
            const std::ptrdiff_t lBytes = eGather == Gather::PickFirst ? 3 * std::ptrdiff_t(b.lSrcWidth) : 3 * std::ptrdiff_t(k.lSpan);
            const std::int32_t lNextFar = sNext.dFraction == 0.0 ? sNext.lNear : sNext.lFar;
            next = RowPrefetch(b.pSrc + sNext.lNear * b.lSrcStride + lFirst, b.pSrc + lNextFar * b.lSrcStride + lFirst,
                               lBytes);
        }
        // The work the requests are spread over: the gather's part of it, when it is made in
        // segments, then the horizontal blends.
        std::ptrdiff_t lGathered = 0;
        if (eGather == Gather::PickFirst && bLowOnly) {
            pickColumns(pLow, k.aNear.data(), pNear, n, lLastColumn);
            pickColumns(pLow, k.aFar.data(), pFar, n, lLastColumn);
        } else if (eGather == Gather::PickFirst) {
            std::uint8_t* pLowNear = pPicked;
            std::uint8_t* pLowFar = pLowNear + uBytes + 1;
            std::uint8_t* pHighNear = pLowFar + uBytes + 1;
            std::uint8_t* pHighFar = pHighNear + uBytes + 1;
            pickColumns(pLow, k.aNear.data(), pLowNear, n, lLastColumn);
            pickColumns(pLow, k.aFar.data(), pLowFar, n, lLastColumn);
            pickColumns(pHigh, k.aNear.data(), pHighNear, n, lLastColumn);
            pickColumns(pHigh, k.aFar.data(), pHighFar, n, lLastColumn);
            verticalRow<eLoops>(w, pLowNear, pHighNear, pNear, 3 * n);
            verticalRow<eLoops>(w, pLowFar, pHighFar, pFar, 3 * n);
        } else {
            const std::ptrdiff_t lFirst = 3 * std::ptrdiff_t(k.lFirst);
            if (bLowOnly)
                std::memcpy(pVertical, pLow + lFirst, 3 * std::size_t(k.lSpan));
            else
                verticalRow<eLoops>(w, pLow + lFirst, pHigh + lFirst, pVertical, 3 * k.lSpan);
            if (eGather != Gather::Pixels && eLoops >= Loops::AVX2) {
                const auto gather = eLoops == Loops::AVX512 ? ResampleGatherAVX512 : ResampleGatherAVX2;
                constexpr std::int32_t kChunkSegment = 128;
                for (std::int32_t c = 0; c < lChunks; c += kChunkSegment) {
                    const std::int32_t m = std::min(kChunkSegment, lChunks - c);
                    gather(pVertical, k.aWindowAt.data() + 2 * c, k.aNearShuffle.data() + 16 * c, k.aFarShuffle.data() + 16 * c,
                           m, eGather == Gather::TwoWindows, pNear + 12 * c, pFar + 12 * c);
                    next.upTo(12 * std::ptrdiff_t(c + m), 2 * std::ptrdiff_t(uBytes));
                }
                lGathered = std::ptrdiff_t(uBytes);
            } else if (eGather == Gather::OneWindow) {
                gatherChunks<1>(pVertical, k, lChunks, pNear, pFar);
            } else if (eGather == Gather::TwoWindows) {
                gatherChunks<2>(pVertical, k, lChunks, pNear, pFar);
            } else {
                for (std::int32_t i = 0; i < n; ++i) {
                    std::memcpy(pNear + 3 * i, pVertical + pNearAt[i], 4);
                    std::memcpy(pFar + 3 * i, pVertical + pFarAt[i], 4);
                }
            }
        }
        horizontalDouble(pNear, pFar, k.aFraction.data(), pOut, k.lDoubleEnd);
        horizontal23(pNear + lDoubleBytes, pFar + lDoubleBytes, k.aW23.data() + lDoubleBytes, pOut + lDoubleBytes,
                     lWideBytes - lDoubleBytes);
        std::ptrdiff_t lDone = lWideBytes;
        if constexpr (eLoops >= Loops::AVX2) {
            constexpr std::ptrdiff_t kSegment = 512;
            const std::ptrdiff_t lEnd = std::ptrdiff_t(uBytes);
            while (lEnd - lDone >= 32) {
                const auto horizontal = eLoops == Loops::AVX512 ? ResampleHorizontalAVX512 : ResampleHorizontalAVX2;
                const std::ptrdiff_t lStep = horizontal(pNear + lDone, pFar + lDone, k.aW16.data() + lDone,
                                                                    pOut + lDone, std::min(kSegment, lEnd - lDone));
                lDone += lStep;
                next.upTo(lGathered + lDone, lGathered + lEnd);
            }
            next.upTo(lGathered + lEnd, lGathered + lEnd);
        }
        horizontal16(pNear + lDone, pFar + lDone, k.aW16.data() + lDone, pOut + lDone, std::ptrdiff_t(uBytes) - lDone);
        if (bStream) streamRow(pDestRow, pRow, uBytes);
        pPrevLow = pLow;
        pPrevHigh = pHigh;
        dPrevFraction = sy.dFraction;
        pPrevOut = pOut;
    }
    // Streaming stores are ordered with no other store: they are all made visible before the
    // band is reported done.
    if (bStream) _mm_sfence();
}

using Rows = TargetCopies<resampleRows<Loops::Plain>, resampleRows<Loops::Shuffles>, resampleRows<Loops::AVX2>,
                          resampleRows<Loops::AVX512>>;

}  // namespace

bool ResampleRows(const ResampleBuffers& b, int iThreads, VectorTarget eTarget) {
    constexpr std::int32_t kLongestSide = 1 << 24, kShortestSide = 8;
    if (b.lSrcWidth > kLongestSide || b.lSrcHeight > kLongestSide || std::fegetround() != FE_TONEAREST) return false;
    if (b.lDstWidth < kShortestSide || b.lDstHeight < kShortestSide) return false;
    const auto rows = Rows::For(eTarget);
    const float fColumnRatio = ResampleRatio(b.lSrcWidth, b.lDstWidth);
    const float fRowRatio = ResampleRatio(b.lSrcHeight, b.lDstHeight);
    const bool bStream = static_cast<std::size_t>(b.lDstStride) * static_cast<std::size_t>(b.lDstHeight) >= kStreamedBytes;
    ColumnBlock k;
    for (std::int32_t x0 = 0; x0 < b.lDstWidth; x0 += kBlock) {
        planBlock(k, x0, std::min(kBlock, b.lDstWidth - x0), fColumnRatio, b.lSrcWidth - 1);
        const Job j{&b, fRowRatio, &k, bStream};
        // Destination rows are independent of each other: bands of them go to the threads.
        ParallelRanges(b.lDstHeight, kRowsPerBand, iThreads,
                       [&](std::int64_t y0, std::int64_t y1) { rows(j, y0, y1); }, b.cStop);
    }
    return true;
}

}  // namespace tintorel::detail
