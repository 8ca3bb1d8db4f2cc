// Mapping onto a palette's nearest colours, with the difference diffused onward.
#include "engine/cImageProcessDIB.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <immintrin.h>

#include "engine/cPalette.h"
#include "engine/colour_math.h"
#include "engine/palette_table.h"
#include "engine/strip_wavefront.h"
#include "host/core/vector_target.h"
#include "host/core/Error.h"
#include "host/core/clock.h"
#include "host/core/thread_pool.h"

namespace tintorel {

namespace {

// Adds lShare sixteenths of each channel's error (truncated toward zero) and clamps to 0..255.
inline void diffuse(std::uint8_t* p, std::int32_t lShare, const std::int32_t (&aError)[3]) {
    for (int c = 0; c < 3; ++c) p[c] = detail::clampToByte(std::int32_t{p[c]} + lShare * aError[c] / 16);
}

// The memory-order scan keeps a pixel's three channels (blue, green, red) in the first three
// 16-bit lanes of a vector, the other lanes 0. Every value fits: channels 0..255, errors
// -255..255, seven of them -1785..1785, a channel plus a share -111..366.

inline std::uint32_t load3(const std::uint8_t* p) {
    std::uint16_t u;
    std::memcpy(&u, p, 2);
    return u | std::uint32_t{p[2]} << 16;
}

inline void store3(std::uint8_t* p, std::uint32_t uColour) {
    const std::uint16_t u = static_cast<std::uint16_t>(uColour);
    std::memcpy(p, &u, 2);
    p[2] = static_cast<std::uint8_t>(uColour >> 16);
}

// t / 2^k per lane, truncated toward zero as the integer division is.
template <int k>
inline __m128i dividedByPowerOfTwo(__m128i t) {
    const __m128i bias = _mm_srli_epi16(_mm_srai_epi16(t, 15), 16 - k);   // 2^k - 1 in negative lanes
    return _mm_srai_epi16(_mm_add_epi16(t, bias), k);
}

// The share a strip's last column passes on to the first column of the next strip, per row.
struct Share {
    __m128i v;
};

// A column of a strip: the shares from the row below waiting for the next row, and which of
// a pixel's shares go on: 7/16 of its error to the right unless the right neighbour is the
// last column, 4/16 upwards unless it is in the first or last column itself. A share that
// doesn't go on is kept as zero, so a pixel adds both shares it receives unconditionally.
struct Column {
    __m128i below, right, up;
};

// One pixel in two halves, so that the table lookups of several pixels can be in flight
// together. First the share from the left and then the one from below, each added and
// clamped per channel: the colour to look up, as bytes (blue, green, red, 0), which read as
// a number are its packColour value. Then the nearest entry, written in place of the pixel;
// its error, zero when the channels' total (the sum of absolute byte differences) is 3 or
// less, becomes the shares the pixel passes on.
TINTOREL_ALWAYS_INLINE __m128i takeShares(const std::uint8_t* pPixel, __m128i left, __m128i below) {
    const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(load3(pPixel))), zero);
    v = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(v, left), zero), top);
    v = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(v, below), zero), top);
    return _mm_packus_epi16(v, zero);   // blue, green, red, then zeros
}

TINTOREL_ALWAYS_INLINE void passOn(__m128i vBytes, std::uint32_t uNearest, std::uint8_t* pPixel, __m128i& left,
                                   Column& column) {
    const __m128i zero = _mm_setzero_si128();
    store3(pPixel, uNearest);
    const __m128i nearBytes = _mm_cvtsi32_si128(static_cast<int>(uNearest));
    __m128i e = _mm_sub_epi16(_mm_unpacklo_epi8(vBytes, zero), _mm_unpacklo_epi8(nearBytes, zero));
    const __m128i total = _mm_shufflelo_epi16(_mm_sad_epu8(vBytes, nearBytes), 0);
    e = _mm_and_si128(e, _mm_cmpgt_epi16(total, _mm_set1_epi16(3)));
    left = _mm_and_si128(dividedByPowerOfTwo<4>(_mm_sub_epi16(_mm_slli_epi16(e, 3), e)), column.right);
    column.below = _mm_and_si128(dividedByPowerOfTwo<2>(e), column.up);
}

// The strips of one run over the picture cPlane, each of columns [x0, x1) worked row by row.
// Only the shares of the column left of a strip cross into it, kept per row in aLeft, which a
// strip reads and then overwrites with its own last column's.
struct Strips {
    detail::PixelPlane cPlane;
    detail::PaletteTable* pTable;
    const std::uint32_t* pColours;
    Share* aLeft;   // one per row

    // A strip's columns before its first row.
    void StartStrip(std::int32_t x0, std::int32_t x1, Column* aColumns) const {
        const __m128i all = _mm_set1_epi16(-1), none = _mm_setzero_si128();
        const std::int32_t lWidth = cPlane.lWidth;
        for (std::int32_t x = x0; x < x1; ++x)
            aColumns[x - x0] = {none, x < lWidth - 2 ? all : none, x > 0 && x < lWidth - 1 ? all : none};
    }

    // Rows r0 .. r1 - 1 of a strip, after the rows before them.
    void MapBand(std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1, Column* aColumns) const {
        constexpr int kChains = 8;
        std::int32_t r = r0;
        for (; r + kChains <= r1; r += kChains) MapRows<kChains>(x0, x1, r, aColumns);
        for (; r < r1; ++r) MapRows<1>(x0, x1, r, aColumns);
    }

private:
    // Rows r0 .. r0 + K - 1 of columns [x0, x1), skewed: row r0 + j works column x0 + t - j at
    // step t. A pixel's left neighbour and the one below were both done at the step before,
    // so the K rows are K independent chains; each step takes the K pixels' shares first,
    // then looks all K up, so that their table lookups are in flight together. At a step row
    // j reads and rewrites its own column's shares from below, the ones row j + 1 reads at
    // the next step.
    template <int K>
    TINTOREL_ALWAYS_INLINE void MapRows(std::int32_t x0, std::int32_t x1, std::int32_t r0, Column* aColumns) const {
        const std::int32_t n = x1 - x0;
        const std::ptrdiff_t lStride = cPlane.lStride;
        std::uint8_t* pRows = detail::pixelAt(cPlane, x0, r0);
        __m128i left[K];
        for (int j = 0; j < K; ++j) left[j] = aLeft[r0 + j].v;
        auto step = [&](std::int32_t t, bool bCheck) __attribute__((always_inline)) {
            auto active = [&](int j) { return !bCheck || static_cast<std::uint32_t>(t - j) < static_cast<std::uint32_t>(n); };
            auto at = [&](int j) { return j * lStride + std::ptrdiff_t{t - j} * 3; };
            __m128i v[K] = {};
            std::uint32_t uNearest[K] = {};
#pragma GCC unroll 16
            for (int j = 0; j < K; ++j)
                if (active(j)) v[j] = takeShares(pRows + at(j), left[j], aColumns[t - j].below);
#pragma GCC unroll 16
            for (int j = 0; j < K; ++j)
                if (active(j)) uNearest[j] = pColours[pTable->Position(static_cast<std::uint32_t>(_mm_cvtsi128_si32(v[j])))];
#pragma GCC unroll 16
            for (int j = 0; j < K; ++j)
                if (active(j)) passOn(v[j], uNearest[j], pRows + at(j), left[j], aColumns[t - j]);
        };
        if (n < K) {
            for (std::int32_t t = 0; t < n + K - 1; ++t) step(t, true);
        } else {
            for (std::int32_t t = 0; t < K - 1; ++t) step(t, true);
            for (std::int32_t t = K - 1; t < n; ++t) step(t, false);
            for (std::int32_t t = n; t < n + K - 1; ++t) step(t, true);
        }
        for (int j = 0; j < K; ++j) aLeft[r0 + j].v = left[j];
    }
};

// The same result in memory order. In the column scan pixel (x, r) takes 7/16 of the error
// of (x - 1, r) and then 4/16 of that of (x, r - 1), each added and clamped per channel, and
// nothing else; both come earlier in a row-by-row scan too. Strips of columns are scanned row
// by row; only the shares of a strip's last column cross into the next strip, so the strips
// run as a wavefront, each a few rows behind the one to its left. Each pixel is read once,
// so its result takes its place.
template <class Progress>
void mapByStrips(const detail::PixelPlane& cPlane, detail::PaletteTable& cTable, std::int32_t lStripWidth,
                 int iThreads, StopCheck cStop, Progress&& progress) {
    const std::int32_t lStrips = detail::WavefrontStrips(cPlane.lWidth, lStripWidth);
    std::vector<Share> aLeft(static_cast<std::size_t>(cPlane.lHeight), Share{_mm_setzero_si128()});
    std::vector<Column> aColumns(static_cast<std::size_t>(lStrips) * static_cast<std::size_t>(lStripWidth));
    const Strips g{cPlane, &cTable, cTable.Colours().data(), aLeft.data()};
    detail::RunStripWavefront(
        cPlane.lWidth, lStripWidth, cPlane.lHeight, iThreads,
        [&](std::int32_t s, std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
            Column* pColumns = aColumns.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(lStripWidth);
            if (r0 == 0) g.StartStrip(x0, x1, pColumns);
            g.MapBand(x0, x1, r0, r1, pColumns);
        },
        progress, cStop);
}

// The bytes past the last pixel of each row, from cFrom into cTo.
void copyRowPadding(const detail::PixelPlane& cFrom, const detail::PixelPlane& cTo) {
    const std::size_t uPixels = static_cast<std::size_t>(cFrom.lWidth) * 3, uRow = static_cast<std::size_t>(cFrom.lStride);
    if (uRow == uPixels) return;
    for (std::int32_t r = 0; r < cFrom.lHeight; ++r)
        std::memcpy(detail::pixelAt(cTo, cFrom.lWidth, r), detail::pixelAt(cFrom, cFrom.lWidth, r), uRow - uPixels);
}

}  // namespace

// Column by column from the left, each column from memory row 0 upwards: 7/16 of the error
// goes to the right (never into the last column), 4/16 to the pixel above in memory (never
// in the first or last column), and a pixel whose total error is 3 or less passes nothing on.
void cImageProcessDIB::ApplyPalette(cDIBSection& cFrom, cDIBSection& cTo, const cPalette& cPal) {
    CheckPair(cFrom, cTo);
    // Checked here, before any event: an empty palette has no colour to map to.
    if (cPal.Count() == 0)
        throw Error(engine_errors::kEmptyPalette, ErrorSource(".cImageProcess"), "The palette has no colours.");
    const std::uint32_t lStart = host::timeGetTime();
    const detail::PixelPlane cSrc = detail::planeOf(cFrom), cDst = detail::planeOf(cTo);
    const std::int32_t lWidth = cDst.lWidth, lHeight = cDst.lHeight;
    RaiseInitProgress(3 * (lWidth - 1));
    if (detail::ActiveVectorTarget() != detail::VectorTarget::Scalar) {
        const auto pTable = std::make_unique<detail::PaletteTable>(cPal);
        // Strips of 512 columns, or narrower ones when that gives every thread a strip.
        const std::int32_t lThreads = static_cast<std::int32_t>(
            m_iThreads > 0 ? std::min<unsigned>(static_cast<unsigned>(m_iThreads), detail::CoreCount()) : detail::CoreCount());
        const std::int32_t lEven = static_cast<std::int32_t>((std::int64_t{lWidth} + lThreads - 1) / lThreads);
        const std::int32_t lStripWidth = std::min(lWidth, m_lStripWidth > 0 ? m_lStripWidth : std::clamp(lEven, 64, 512));
        mapByStrips(cSrc, *pTable, lStripWidth, m_iThreads, StopRequest(), [this](std::int32_t x) { RaiseProgress(3 * x); });
        // The work buffer keeps its own row padding, as in the column scan (a stopped run
        // leaves it, as it leaves the rest undone).
        if (!StopRequested()) copyRowPadding(cDst, cSrc);
        CopyBuffer(cFrom, cTo, m_iThreads, StopRequest());
        RaiseComplete(host::ElapsedMs(lStart));
        return;
    }
    // The reference: the plain column scan, diffusing into cFrom itself.
    for (std::int32_t x = 0; x < lWidth && !StopRequested(); ++x) {
        for (std::int32_t r = 0; r < lHeight; ++r) {
            const std::uint8_t* pFrom = detail::pixelAt(cSrc, x, r);
            std::uint8_t* pTo = detail::pixelAt(cDst, x, r);
            const std::int32_t i = cPal.ClosestIndex(pFrom[2], pFrom[1], pFrom[0]);
            pTo[0] = static_cast<std::uint8_t>(cPal.Blue(i));
            pTo[1] = static_cast<std::uint8_t>(cPal.Green(i));
            pTo[2] = static_cast<std::uint8_t>(cPal.Red(i));
            const std::int32_t aError[3] = {pFrom[0] - pTo[0], pFrom[1] - pTo[1], pFrom[2] - pTo[2]};
            if (std::abs(aError[0]) + std::abs(aError[1]) + std::abs(aError[2]) <= 3) continue;
            if (x < lWidth - 2) diffuse(detail::pixelAt(cSrc, x + 1, r), 7, aError);
            if (r < lHeight - 1 && 0 < x && x < lWidth - 1) diffuse(detail::pixelAt(cSrc, x, r + 1), 4, aError);
        }
        RaiseProgress(3 * x);
    }
    CopyBuffer(cTo, cFrom, 0, StopRequest());
    RaiseComplete(host::ElapsedMs(lStart));
}

}  // namespace tintorel
