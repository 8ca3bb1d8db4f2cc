#include "engine/rank_worker.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

#include "engine/tile_write_back.h"
#include "host/core/vector_dispatch.h"
#include "host/core/vector_types.h"

// The vector helpers are always inlined: no call uses the vector calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

// A lambda inlined where it is used: one compiled on its own would not get the target
// attributes of the function it is written in.
#define TINTOREL_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))

namespace tintorel::detail {
namespace {

TINTOREL_ALWAYS_INLINE std::uint8_t min3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::min(std::min(a, b), c); }
TINTOREL_ALWAYS_INLINE std::uint8_t max3(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return std::max(std::max(a, b), c); }
TINTOREL_ALWAYS_INLINE std::uint8_t med3(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

}  // namespace

// Each channel byte's window is its own byte position in three rows, and the positions 3
// bytes to either side. The work is done on whole rows of bytes: every column of three is
// sorted once (low, middle, high), then the nine-value answer comes from three sorted
// columns. For the median that is med3(max of lows, med3 of middles, min of highs), which
// equals the fifth smallest of the nine.
namespace {

// Strips wider than this are worked in pieces of this many columns, so the sorted columns
// fit arrays on the stack (nothing is allocated, nothing can fail).
constexpr std::int32_t kPieceColumns = 512;

// Thirty-two bytes at a time in explicit byte vectors (min and max are single instructions on
// every target), sixty-four on AVX-512; a row's last bytes by one more vector that ends with
// it, or one byte at a time in rows under a vector.
template <class V>
TINTOREL_ALWAYS_INLINE V vmin(const V& a, const V& b) { return a < b ? a : b; }
template <class V>
TINTOREL_ALWAYS_INLINE V vmax(const V& a, const V& b) { return a < b ? b : a; }
template <class V>
TINTOREL_ALWAYS_INLINE V vmed(const V& a, const V& b, const V& c) {
    return vmax(vmin(a, b), vmin(vmax(a, b), c));
}
template <class V>
TINTOREL_ALWAYS_INLINE V load(const std::uint8_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
TINTOREL_ALWAYS_INLINE void store(std::uint8_t* p, const V& v) { std::memcpy(p, &v, sizeof v); }

// Where a last vector step ends a row of lCount bytes that the steps so far left at i: one
// vector back from the end, over bytes already done, which it writes again with the same
// values (every answer depends on the source alone, never on what was written). Rows under
// one vector are left to the byte loop.
TINTOREL_ALWAYS_INLINE std::ptrdiff_t lastVectorAt(std::ptrdiff_t i, std::ptrdiff_t lCount) {
    return i < lCount && lCount >= 32 ? lCount - 32 : i;
}

// The vector steps of the two loops below on lanes of V, from byte i on while a whole vector
// fits; i is left at the first byte not done.
template <Rank eRank, class V>
TINTOREL_ALWAYS_INLINE void sortColumnsBy(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                          std::ptrdiff_t lCount, std::uint8_t* lo, std::uint8_t* mid, std::uint8_t* hi,
                                          std::ptrdiff_t lAhead, std::ptrdiff_t& i) {
    for (; i + std::ptrdiff_t(sizeof(V)) <= lCount; i += sizeof(V)) {
        if (sizeof(V) == 64 || (i & 32) == 0) __builtin_prefetch(c + i + lAhead, 0, 3);
        const V va = load<V>(a + i), vb = load<V>(b + i), vc = load<V>(c + i);
        if constexpr (eRank != Rank::Maximum) store(lo + i, vmin(vmin(va, vb), vc));
        if constexpr (eRank != Rank::Minimum) store(hi + i, vmax(vmax(va, vb), vc));
        if constexpr (eRank == Rank::Median) store(mid + i, vmed(va, vb, vc));
    }
}
// Two rows' sorted columns at once, rows b and c shared: a, b, c are the first row's window
// and b, c, d the second's, into the sets s1 and s2 (lo, mid, hi each lStride bytes apart).
// Once b and c are ordered (p <= q), a third value v sorts as min(v, p), max(p, min(v, q)),
// max(v, q).
template <Rank eRank, class V>
TINTOREL_ALWAYS_INLINE void sortTwoRowsBy(const std::uint8_t* a, std::ptrdiff_t lRow, std::ptrdiff_t lCount,
                                          std::uint8_t* s1, std::uint8_t* s2, std::ptrdiff_t lStride,
                                          std::ptrdiff_t& i) {
    const std::uint8_t *b = a + lRow, *c = b + lRow, *d = c + lRow;
    for (; i + std::ptrdiff_t(sizeof(V)) <= lCount; i += sizeof(V)) {
        if (sizeof(V) == 64 || (i & 32) == 0) {
            __builtin_prefetch(d + i + lRow, 0, 3);
            __builtin_prefetch(d + i + 2 * lRow, 0, 3);
        }
        const V vb = load<V>(b + i), vc = load<V>(c + i);
        const V p = vmin(vb, vc), q = vmax(vb, vc);
        for (int k = 0; k < 2; ++k) {
            const V v = load<V>(k == 0 ? a + i : d + i);
            std::uint8_t* t = (k == 0 ? s1 : s2) + i;
            if constexpr (eRank != Rank::Maximum) store(t, vmin(v, p));
            if constexpr (eRank == Rank::Median) store(t + lStride, vmax(p, vmin(v, q)));
            if constexpr (eRank != Rank::Minimum) store(t + 2 * lStride, vmax(v, q));
        }
    }
}

template <Rank eRank, class V>
TINTOREL_ALWAYS_INLINE void combineColumnsBy(const std::uint8_t* lo, const std::uint8_t* mid, const std::uint8_t* hi,
                                             std::uint8_t* d, std::ptrdiff_t lOut, std::ptrdiff_t& i) {
    for (; i + std::ptrdiff_t(sizeof(V)) <= lOut; i += sizeof(V)) {
        V out;
        if constexpr (eRank == Rank::Minimum)
            out = vmin(vmin(load<V>(lo + i), load<V>(lo + i + 3)), load<V>(lo + i + 6));
        if constexpr (eRank == Rank::Maximum)
            out = vmax(vmax(load<V>(hi + i), load<V>(hi + i + 3)), load<V>(hi + i + 6));
        if constexpr (eRank == Rank::Median)
            out = vmed(vmax(vmax(load<V>(lo + i), load<V>(lo + i + 3)), load<V>(lo + i + 6)),
                       vmed(load<V>(mid + i), load<V>(mid + i + 3), load<V>(mid + i + 6)),
                       vmin(vmin(load<V>(hi + i), load<V>(hi + i + 3)), load<V>(hi + i + 6)));
        store(d + i, out);
    }
}

// The sorted columns of one row: a, b, c are the rows below, at and above; lCount bytes of
// them are read and lCount bytes of each of lo, mid and hi written (only those the rank
// needs). The row lAhead bytes past c, the next one the caller reads, is fetched meanwhile:
// the processor's own prefetch, restarting on every few kilobytes, leaves these loads waiting
// on memory. bWide: 64-byte vectors first.
template <Rank eRank, bool bWide = false>
TINTOREL_ALWAYS_INLINE void sortColumns(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                        std::ptrdiff_t lCount, std::uint8_t* lo, std::uint8_t* mid, std::uint8_t* hi,
                                        std::ptrdiff_t lAhead) {
    std::ptrdiff_t i = 0;
    if constexpr (bWide) sortColumnsBy<eRank, U8x64>(a, b, c, lCount, lo, mid, hi, lAhead, i);
    sortColumnsBy<eRank, U8x32>(a, b, c, lCount, lo, mid, hi, lAhead, i);
    i = lastVectorAt(i, lCount);
    sortColumnsBy<eRank, U8x32>(a, b, c, lCount, lo, mid, hi, lAhead, i);
    for (; i < lCount; ++i) {
        lo[i] = min3(a[i], b[i], c[i]);
        mid[i] = med3(a[i], b[i], c[i]);
        hi[i] = max3(a[i], b[i], c[i]);
    }
}

// The sorted columns of the rows a + lRow and a + 2 lRow, from the four rows from a on, into
// the sets s1 and s2 (see sortTwoRowsBy).
template <Rank eRank, bool bWide>
TINTOREL_ALWAYS_INLINE void sortTwoRows(const std::uint8_t* a, std::ptrdiff_t lRow, std::ptrdiff_t lCount,
                                        std::uint8_t* s1, std::uint8_t* s2, std::ptrdiff_t lStride) {
    std::ptrdiff_t i = 0;
    if constexpr (bWide) sortTwoRowsBy<eRank, U8x64>(a, lRow, lCount, s1, s2, lStride, i);
    sortTwoRowsBy<eRank, U8x32>(a, lRow, lCount, s1, s2, lStride, i);
    i = lastVectorAt(i, lCount);
    sortTwoRowsBy<eRank, U8x32>(a, lRow, lCount, s1, s2, lStride, i);
    for (; i < lCount; ++i)
        for (int k = 0; k < 2; ++k) {
            const std::uint8_t* w = a + k * lRow + i;
            std::uint8_t* t = (k == 0 ? s1 : s2) + i;
            t[0] = min3(w[0], w[lRow], w[2 * lRow]);
            t[lStride] = med3(w[0], w[lRow], w[2 * lRow]);
            t[2 * lStride] = max3(w[0], w[lRow], w[2 * lRow]);
        }
}

// lOut bytes of answers from d on, from the sorted columns one pixel left of them on.
// The 32 bytes 3 and 6 bytes on from x0, of x0 and the 32 bytes x1 after it.
TINTOREL_ALWAYS_INLINE U8x32 on3(const U8x32& x0, const U8x32& x1) {
    return __builtin_shufflevector(x0, x1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                                   24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34);
}
TINTOREL_ALWAYS_INLINE U8x32 on6(const U8x32& x0, const U8x32& x1) {
    return __builtin_shufflevector(x0, x1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
                                   27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37);
}

// The vector steps of combineColumns from byte 0 with each sorted row loaded once per step:
// the columns 3 and 6 bytes on come from two shuffles of the 32 bytes at i and the 32 after
// them (on AVX2 a lane swap and a byte shift each). Each step reads 64 bytes of each sorted
// row, all within the lOut + 6 there are. pAhead (if not null): a source row a few rows on,
// fetched into the second-level cache meanwhile, byte for byte with the answers, so that
// memory is kept busy while the answers are worked out and not only while rows are sorted
// (a median a fifth faster on one thread).
template <Rank eRank>
TINTOREL_ALWAYS_INLINE void combineColumnsShifted(const std::uint8_t* lo, const std::uint8_t* mid, const std::uint8_t* hi,
                                                  std::uint8_t* d, std::ptrdiff_t lOut, std::ptrdiff_t& i,
                                                  const std::uint8_t* pAhead) {
    if (lOut + 6 < 64) return;
    U8x32 l0 = load<U8x32>(lo), m0 = load<U8x32>(mid), h0 = load<U8x32>(hi);
    for (; i + 64 <= lOut + 6; i += 32) {
        U8x32 out;
        if constexpr (eRank != Rank::Maximum) {
            const U8x32 l1 = load<U8x32>(lo + i + 32);
            out = eRank == Rank::Minimum ? vmin(vmin(l0, on3(l0, l1)), on6(l0, l1))
                                         : vmax(vmax(l0, on3(l0, l1)), on6(l0, l1));
            l0 = l1;
        }
        if constexpr (eRank != Rank::Minimum) {
            const U8x32 h1 = load<U8x32>(hi + i + 32);
            const U8x32 c = eRank == Rank::Maximum ? vmax(vmax(h0, on3(h0, h1)), on6(h0, h1))
                                                  : vmin(vmin(h0, on3(h0, h1)), on6(h0, h1));
            out = eRank == Rank::Maximum ? c : out;
            h0 = h1;
            if constexpr (eRank == Rank::Median) {
                const U8x32 m1 = load<U8x32>(mid + i + 32);
                out = vmed(out, vmed(m0, on3(m0, m1), on6(m0, m1)), c);
                m0 = m1;
            }
        }
        store(d + i, out);
        if (pAhead != nullptr && (i & 32) == 0) __builtin_prefetch(pAhead + i, 0, 2);
    }
}

// bShift: the steps of combineColumnsShifted first (where the target shuffles bytes in one
// instruction).
template <Rank eRank, bool bWide = false, bool bShift = false>
TINTOREL_ALWAYS_INLINE void combineColumns(const std::uint8_t* lo, const std::uint8_t* mid, const std::uint8_t* hi,
                                           std::uint8_t* d, std::ptrdiff_t lOut, std::ptrdiff_t i = 0,
                                           const std::uint8_t* pAhead = nullptr) {
    if constexpr (bShift) combineColumnsShifted<eRank>(lo, mid, hi, d, lOut, i, pAhead);
    if constexpr (bWide) combineColumnsBy<eRank, U8x64>(lo, mid, hi, d, lOut, i);
    combineColumnsBy<eRank, U8x32>(lo, mid, hi, d, lOut, i);
    i = lastVectorAt(i, lOut);
    combineColumnsBy<eRank, U8x32>(lo, mid, hi, d, lOut, i);
    for (; i < lOut; ++i) {
        if constexpr (eRank == Rank::Minimum) d[i] = min3(lo[i], lo[i + 3], lo[i + 6]);
        if constexpr (eRank == Rank::Maximum) d[i] = max3(hi[i], hi[i + 3], hi[i + 6]);
        if constexpr (eRank == Rank::Median)
            d[i] = med3(max3(lo[i], lo[i + 3], lo[i + 6]), med3(mid[i], mid[i + 3], mid[i + 6]),
                        min3(hi[i], hi[i + 3], hi[i + 6]));
    }
}

// The same on AVX-512 with fewer loads: the columns 3 and 6 bytes on come from the 64 bytes
// at i and the 64 after them by two lane shifts (a dword shift across the vector, then a byte
// shift within each lane of the pair), so each sorted row is loaded once per step rather than
// three times; pAhead as for combineColumnsShifted. Not inlined: its instructions need the
// target, which the lambdas that call it don't have.
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void shifted3And6(__m512i x0, __m512i x1, __m512i& s3, __m512i& s6) {
    // (The masked form: the plain one trips a false uninitialised-value warning in GCC 12.)
    const __m512i y = _mm512_maskz_alignr_epi32(0xFFFF, x1, x0, 4);
    s3 = _mm512_alignr_epi8(y, x0, 3);
    s6 = _mm512_alignr_epi8(y, x0, 6);
}
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE __m512i median3(__m512i a, __m512i b, __m512i c) {
    return _mm512_max_epu8(_mm512_min_epu8(a, b), _mm512_min_epu8(_mm512_max_epu8(a, b), c));
}
template <Rank eRank>
TINTOREL_TARGET_AVX512 void combineColumnsAVX512(const std::uint8_t* lo, const std::uint8_t* mid, const std::uint8_t* hi,
                                                 std::uint8_t* d, std::ptrdiff_t lOut, const std::uint8_t* pAhead) {
    // Each step reads 128 bytes of each sorted row, all within the lOut + 6 there are.
    std::ptrdiff_t i = 0;
    if (lOut + 6 >= 128) {
        __m512i l0 = _mm512_loadu_si512(lo), m0 = _mm512_loadu_si512(mid), h0 = _mm512_loadu_si512(hi);
        for (; i + 128 <= lOut + 6; i += 64) {
            __m512i out;
            if constexpr (eRank != Rank::Maximum) {
                const __m512i l1 = _mm512_loadu_si512(lo + i + 64);
                __m512i l3, l6;
                shifted3And6(l0, l1, l3, l6);
                out = eRank == Rank::Minimum ? _mm512_min_epu8(_mm512_min_epu8(l0, l3), l6)
                                             : _mm512_max_epu8(_mm512_max_epu8(l0, l3), l6);
                l0 = l1;
            }
            if constexpr (eRank != Rank::Minimum) {
                const __m512i h1 = _mm512_loadu_si512(hi + i + 64);
                __m512i h3, h6;
                shifted3And6(h0, h1, h3, h6);
                const __m512i c = eRank == Rank::Maximum ? _mm512_max_epu8(_mm512_max_epu8(h0, h3), h6)
                                                         : _mm512_min_epu8(_mm512_min_epu8(h0, h3), h6);
                out = eRank == Rank::Maximum ? c : out;
                h0 = h1;
                if constexpr (eRank == Rank::Median) {
                    const __m512i m1 = _mm512_loadu_si512(mid + i + 64);
                    __m512i m3, m6;
                    shifted3And6(m0, m1, m3, m6);
                    out = median3(out, median3(m0, m3, m6), c);
                    m0 = m1;
                }
            }
            _mm512_storeu_si512(d + i, out);
            if (pAhead != nullptr) __builtin_prefetch(pAhead + i, 0, 2);
        }
    }
    combineColumns<eRank, true>(lo, mid, hi, d, lOut, i);
}

// One row of a piece: a, b, c are the rows below, at and above, from one pixel left of the
// piece; lCount bytes of them are read, lOut = lCount - 6 bytes written from d on.
template <Rank eRank>
TINTOREL_ALWAYS_INLINE void rankPieceRow(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                                         std::uint8_t* d, std::ptrdiff_t lCount, std::uint8_t* lo, std::uint8_t* mid,
                                         std::uint8_t* hi, std::ptrdiff_t lAhead) {
    sortColumns<eRank>(a, b, c, lCount, lo, mid, hi, lAhead);
    combineColumns<eRank>(lo, mid, hi, d, lCount - 6);
}

// Row by row, each row in pieces, so the rows are read in memory order.
template <Rank eRank>
TINTOREL_ALWAYS_INLINE void rankRowsOf(const PixelPlane& cSrc, const PixelPlane& cDst, std::int32_t x0, std::int32_t x1,
                                       std::int32_t r0, std::int32_t r1) {
    std::uint8_t lo[(kPieceColumns + 2) * 3], mid[(kPieceColumns + 2) * 3], hi[(kPieceColumns + 2) * 3];
    for (std::int32_t r = r0; r < r1; ++r)
        for (std::int32_t xp = x0; xp < x1; xp += kPieceColumns) {
            const std::int32_t xe = std::min(x1, xp + kPieceColumns);
            // Byte positions from one pixel left of the piece to one pixel right of it.
            const std::uint8_t* a = cSrc.pBits + std::ptrdiff_t(r - 1) * cSrc.lStride + std::ptrdiff_t(xp - 1) * 3;
            std::uint8_t* d = cDst.At(xp, r);
            rankPieceRow<eRank>(a, a + cSrc.lStride, a + 2 * cSrc.lStride, d, std::ptrdiff_t(xe - xp + 2) * 3, lo, mid,
                                hi, cSrc.lStride);
        }
}

// A tile to run in place, and the memory for its sorted columns.
struct RankTile {
    PixelPlane cImage, cBuffer;
    Rank eRank;
    std::int32_t x0, x1, r0, r1;
    std::uint8_t* pSorts;
    std::int32_t lSortStride;
};

// In place (see rankTileInPlace): the sorted columns of three rows, a set for the row being
// answered and one for each of the next two, each set three rows of lSortStride bytes from
// pSorts on; row k's set is (k - r0) % 3.
template <Rank eRank, bool bWide, bool bShift>
TINTOREL_ALWAYS_INLINE void rankInPlaceOf(const RankTile& t) {
    const PixelPlane& p = t.cImage;
    const std::int32_t x0 = t.x0, x1 = t.x1, lFirst = t.r0, lEnd = t.r1;
    const std::ptrdiff_t lCount = std::ptrdiff_t(x1 - x0 + 2) * 3;
    auto sorts = [&](std::int32_t r) TINTOREL_ALWAYS_INLINE_LAMBDA {
        return t.pSorts + std::ptrdiff_t(3 * ((r - lFirst) % 3)) * t.lSortStride;
    };
    // The window rows of row r from one pixel left of the tile on.
    auto below = [&](std::int32_t r) TINTOREL_ALWAYS_INLINE_LAMBDA {
        return p.pBits + std::ptrdiff_t(r - 1) * p.lStride + std::ptrdiff_t(x0 - 1) * 3;
    };
    auto sortRow = [&](std::int32_t r) TINTOREL_ALWAYS_INLINE_LAMBDA {
        const std::uint8_t* a = below(r);
        std::uint8_t* s = sorts(r);
        sortColumns<eRank, bWide>(a, a + p.lStride, a + 2 * p.lStride, lCount, s, s + t.lSortStride,
                                  s + 2 * t.lSortStride, p.lStride);
    };
    // Answers for the columns [xs, xe) of row r from the set s into d.
    auto answer = [&](const std::uint8_t* s, std::int32_t xs, std::int32_t xe, std::uint8_t* d,
                      const std::uint8_t* pAhead = nullptr) TINTOREL_ALWAYS_INLINE_LAMBDA {
        const std::ptrdiff_t o = std::ptrdiff_t(xs - x0) * 3;
        const std::uint8_t *lo = s + o, *mid = s + t.lSortStride + o, *hi = s + 2 * t.lSortStride + o;
        if constexpr (bWide) combineColumnsAVX512<eRank>(lo, mid, hi, d, std::ptrdiff_t(xe - xs) * 3, pAhead);
        else combineColumns<eRank, false, bShift>(lo, mid, hi, d, std::ptrdiff_t(xe - xs) * 3, 0, pAhead);
    };
    const bool bOwnInside = x1 - x0 > 2;
    auto answerRow = [&](std::int32_t r) TINTOREL_ALWAYS_INLINE_LAMBDA {
        const std::uint8_t* s = sorts(r);
        if (bOwnInside && r > lFirst && r < lEnd - 1) {
            // Row r + 6, which the sort after next reads (the sorts fetch the next two rows).
            answer(s, x0 + 1, x1 - 1, p.At(x0 + 1, r), r + 6 < lEnd ? below(r + 7) + 3 : nullptr);
            answer(s, x0, x0 + 1, t.cBuffer.At(x0, r));
            answer(s, x1 - 1, x1, t.cBuffer.At(x1 - 1, r));
        } else {
            answer(s, x0, x1, t.cBuffer.At(x0, r));
        }
    };
    // Row r's set is ready at the top of the loop; the sets of the rows it answers next are
    // sorted first, as they read those rows as they were.
    sortRow(lFirst);
    for (std::int32_t r = lFirst; r < lEnd;) {
        if (r + 2 < lEnd) {
            sortTwoRows<eRank, bWide>(below(r + 1), p.lStride, lCount, sorts(r + 1), sorts(r + 2), t.lSortStride);
            answerRow(r);
            answerRow(r + 1);
            r += 2;
        } else {
            if (r + 1 < lEnd) sortRow(r + 1);
            answerRow(r++);
        }
    }
}

template <bool bWide, bool bShift>
TINTOREL_ALWAYS_INLINE void rankTile(const RankTile& t) {
    switch (t.eRank) {
        case Rank::Minimum: rankInPlaceOf<Rank::Minimum, bWide, bShift>(t); break;
        case Rank::Maximum: rankInPlaceOf<Rank::Maximum, bWide, bShift>(t); break;
        case Rank::Median: rankInPlaceOf<Rank::Median, bWide, bShift>(t); break;
    }
}

TINTOREL_ALWAYS_INLINE void rankRows(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0,
                                     std::int32_t x1, std::int32_t r0, std::int32_t r1) {
    switch (eRank) {
        case Rank::Minimum: rankRowsOf<Rank::Minimum>(cSrc, cDst, x0, x1, r0, r1); break;
        case Rank::Maximum: rankRowsOf<Rank::Maximum>(cSrc, cDst, x0, x1, r0, r1); break;
        case Rank::Median: rankRowsOf<Rank::Median>(cSrc, cDst, x0, x1, r0, r1); break;
    }
}

// The plain loop: per pixel and channel, the nine values sorted.
void rankScalar(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1,
                std::int32_t r0, std::int32_t r1) {
    for (std::int32_t x = x0; x < x1; ++x)
        for (std::int32_t r = r0; r < r1; ++r)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t v[9];
                int i = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy)
                        v[i++] = cSrc.pBits[std::ptrdiff_t(r + dy) * cSrc.lStride + std::ptrdiff_t(x + dx) * 3 + c];
                std::sort(v, v + 9);
                cDst.At(x, r)[c] =
                    eRank == Rank::Minimum ? v[0] : (eRank == Rank::Maximum ? v[8] : v[4]);
            }
}

using RankRows = void (*)(const PixelPlane&, const PixelPlane&, Rank, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t);
using RankTiles = TargetCopies<rankTile<false, false>, rankTile<false, true>, rankTile<false, true>, rankTile<true, false>>;

}  // namespace

void rankColumns(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1,
                 std::int32_t r0, std::int32_t r1) {
    r0 = std::max(r0, 1);
    r1 = std::min(r1, cSrc.lHeight - 1);
    if (x0 >= x1 || r0 >= r1) return;
    const VectorTarget eTarget = ActiveVectorTarget();
    const RankRows run = eTarget == VectorTarget::Scalar ? rankScalar : TargetCopies<rankRows>::For(eTarget);
    run(cSrc, cDst, eRank, x0, x1, r0, r1);
}

bool rankTileInPlace(const PixelPlane& cImage, const PixelPlane& cBuffer, Rank eRank, std::int32_t x0, std::int32_t x1,
                     std::int32_t r0, std::int32_t r1) {
    r0 = std::max(r0, 1);
    r1 = std::min(r1, cImage.lHeight - 1);
    if (x0 >= x1 || r0 >= r1) return true;
    // The thread's rows (which the filters' tiles use as their ring, one tile at a time) hold
    // the three sets of sorted columns: nine rows, each as long as a row of the tile and the
    // slack after it, which covers the pixel either side.
    const RowRing cRing = ThreadRows(9, x1 - x0);
    if (cRing.pBits == nullptr) return false;
    const RankTile t{cImage, cBuffer, eRank, x0, x1, r0, r1, cRing.pBits, cRing.lStride};
    RankTiles::For(ActiveVectorTarget())(t);
    return true;
}

}  // namespace tintorel::detail
