// Black and white by error diffusion, column by column.
#include "engine/cImageProcessDIB.h"
#include "engine/colour_math.h"
#include "engine/strip_wavefront.h"
#include "host/core/vector_target.h"
#include "host/core/clock.h"

#include <algorithm>
#include <vector>

namespace tintorel {

namespace {

// Adds lShare sixteenths of lError to the gray pixel, truncating toward zero, clamps the
// sum to 0..255 and writes it to all three bytes.
inline void diffuse(std::uint8_t* p, std::int32_t lShare, std::int32_t lError) {
    p[0] = p[1] = p[2] = detail::clampToByte(std::int32_t{p[0]} + lShare * lError / 16);
}

// The threshold: 128; a white pixel passes on 127 - v (not v - 255), and levels up to 16
// pass on nothing.
inline std::int32_t threshold(std::int32_t v, std::uint8_t* pTo) {
    if (v > 128) {
        pTo[0] = pTo[1] = pTo[2] = 255;
        return 127 - v;
    }
    pTo[0] = pTo[1] = pTo[2] = 0;
    return v > 16 ? v : 0;
}

// The reference: the plain column-by-column scan, diffusing into cFrom itself.
template <class Progress>
void diffuseByColumns(const detail::PixelPlane& cSrc, const detail::PixelPlane& cDst, StopCheck cStop,
                      Progress&& progress) {
    const std::int32_t lWidth = cSrc.lWidth, lHeight = cSrc.lHeight;
    for (std::int32_t x = 0; x < lWidth && !cStop.Requested(); ++x) {
        for (std::int32_t r = 0; r < lHeight; ++r) {
            const std::int32_t lError = threshold(*detail::pixelAt(cSrc, x, r), detail::pixelAt(cDst, x, r));
            if (x < lWidth - 2) diffuse(detail::pixelAt(cSrc, x + 1, r), 7, lError);
            if (r < lHeight - 1) {
                // Shares 3, 5 and 1 to columns x - 1, x and x + 1 of the next row, never into
                // the first or the last column.
                constexpr std::int32_t kShares[3] = {3, 5, 1};
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    if (0 < x + dx && x + dx < lWidth - 1)
                        diffuse(detail::pixelAt(cSrc, x + dx, r + 1), kShares[dx + 1], lError);
            }
        }
        progress(x);
    }
}

// The same result in memory order. Pixel (x, r) receives, in the column scan, first 1/16 of
// the error of (x - 1, r - 1), then 7/16 of (x - 1, r), then 5/16 of (x, r - 1), each added
// and clamped in turn; the 3/16 share of (x + 1, r - 1) arrives only after (x, r) has been
// read, so it never changes a result. All three senders come earlier in a row-by-row scan
// too, so each pixel can take its shares, in that order, as it is read, from the errors of
// the row below and of its left neighbour. Strips of columns are scanned row by row; only
// the errors of a strip's last column cross into the next strip, so the strips run as a
// wavefront, each a few rows behind the one to its left.
template <class Progress>
void diffuseByStrips(const detail::PixelPlane& cSrc, const detail::PixelPlane& cDst, std::int32_t lStripWidth,
                     int iThreads, StopCheck cStop, Progress&& progress) {
    const std::int32_t lWidth = cSrc.lWidth, lHeight = cSrc.lHeight;
    const std::int32_t lStrips = detail::WavefrontStrips(lWidth, lStripWidth);
    const std::int32_t lStrip = detail::WavefrontStripWidth(lStripWidth);
    // Per strip: the errors of its last column for every row (read by the next strip), and
    // the errors of the row below and of the current row, index i for column x0 - 1 + i.
    std::vector<std::int32_t> edges(static_cast<std::size_t>(lStrips) * static_cast<std::size_t>(lHeight), 0);
    std::vector<std::int32_t> rows(static_cast<std::size_t>(lStrips) * 2 * (static_cast<std::size_t>(lStrip) + 1), 0);
    auto add = [](std::int32_t v, std::int32_t lShare, std::int32_t lError) {
        return std::min(std::max(v + lShare * lError / 16, 0), 255);
    };
    detail::RunStripWavefront(
        lWidth, lStripWidth, lHeight, iThreads,
        [&](std::int32_t s, std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
            const std::size_t uRow = static_cast<std::size_t>(lStrip) + 1;
            std::int32_t* pRows = rows.data() + static_cast<std::size_t>(s) * 2 * uRow;   // rows by parity
            const std::int32_t* pLeft = s > 0 ? edges.data() + static_cast<std::size_t>(s - 1) * lHeight : nullptr;
            std::int32_t* pEdge = edges.data() + static_cast<std::size_t>(s) * lHeight;
            for (std::int32_t r = r0; r < r1; ++r) {
                std::int32_t* current = pRows + (r % 2) * uRow;
                const std::int32_t* below = pRows + ((r + 1) % 2) * uRow;
                current[0] = pLeft != nullptr ? pLeft[r] : 0;
                const std::uint8_t* pIn = detail::pixelAt(cSrc, x0, r);
                std::uint8_t* pOut = detail::pixelAt(cDst, x0, r);
                // Columns 1 to W - 2 take shares; the first and last only send. Inside, the
                // threshold is written without branches: on noise its outcome is a coin toss.
                const std::int32_t xInner0 = std::max(x0, 1), xInner1 = std::min(x1, lWidth - 1);
                auto edge = [&](std::int32_t x) {
                    const std::size_t i = static_cast<std::size_t>(x - x0) + 1;
                    current[i] = threshold(*detail::pixelAt(cSrc, x, r), detail::pixelAt(cDst, x, r));
                };
                for (std::int32_t x = x0; x < xInner0; ++x) edge(x);
                pIn += 3 * std::ptrdiff_t(xInner0 - x0);
                pOut += 3 * std::ptrdiff_t(xInner0 - x0);
                const bool bBelow = r > 0;
                for (std::int32_t x = xInner0; x < xInner1; ++x, pIn += 3, pOut += 3) {
                    const std::size_t i = static_cast<std::size_t>(x - x0) + 1;
                    std::int32_t v = *pIn;
                    if (bBelow) v = add(v, 1, below[i - 1]);
                    v = add(v, 7, current[i - 1]);
                    if (bBelow) v = add(v, 5, below[i]);
                    const bool bWhite = v > 128;
                    const auto uOut = static_cast<std::uint8_t>(bWhite ? 255 : 0);
                    pOut[0] = pOut[1] = pOut[2] = uOut;
                    current[i] = bWhite ? 127 - v : (v > 16 ? v : 0);
                }
                for (std::int32_t x = std::max(xInner1, x0); x < x1; ++x) edge(x);
                pEdge[r] = current[static_cast<std::size_t>(x1 - x0)];
            }
        },
        progress, cStop);
}

}  // namespace

// The picture in cFrom is turned to gray in place, then diffused: column by column from the
// left, each column from memory row 0 upwards. The first and last columns never receive
// error, though they send it. Both buffers end holding the result.
void cImageProcessDIB::BlackAndWhite(cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    const std::uint32_t lStart = host::timeGetTime();
    GrayScale(cFrom);
    const detail::PixelPlane cSrc = detail::planeOf(cFrom), cDst = detail::planeOf(cTo);
    RaiseInitProgress(3 * (cSrc.lWidth - 1));
    auto progress = [this](std::int32_t x) { RaiseProgress(3 * x); };
    if (detail::ActiveVectorTarget() == detail::VectorTarget::Scalar)
        diffuseByColumns(cSrc, cDst, StopRequest(), progress);
    else
        diffuseByStrips(cSrc, cDst, m_lStripWidth, m_iThreads, StopRequest(), progress);
    CopyBuffer(cTo, cFrom, m_iThreads, StopRequest());
    RaiseComplete(host::ElapsedMs(lStart));
}

}  // namespace tintorel
