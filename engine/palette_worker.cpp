// Mapping onto a palette's nearest colours, with the difference diffused onward.
#include "engine/cImageProcessDIB.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/cPalette.h"
#include "engine/colour_math.h"
#include "host/core/vector_target.h"
#include "host/core/Error.h"
#include "host/core/clock.h"

namespace tintorel {

namespace {

// Adds lShare sixteenths of each channel's error (truncated toward zero) and clamps to 0..255.
inline void diffuse(std::uint8_t* p, std::int32_t lShare, const std::int32_t (&aError)[3]) {
    for (int c = 0; c < 3; ++c) p[c] = detail::clampToByte(std::int32_t{p[c]} + lShare * aError[c] / 16);
}

// Maps one pixel and returns its error per channel, or zeros when it passes nothing on (a
// total of 3 or less): a zero share changes no neighbour.
struct Errors {
    std::int32_t a[3] = {0, 0, 0};
};
inline Errors mapPixel(const cPalette& cPal, const std::uint8_t* pFrom, std::uint8_t* pTo) {
    const std::int32_t i = cPal.ClosestIndex(pFrom[2], pFrom[1], pFrom[0]);
    pTo[0] = static_cast<std::uint8_t>(cPal.Blue(i));
    pTo[1] = static_cast<std::uint8_t>(cPal.Green(i));
    pTo[2] = static_cast<std::uint8_t>(cPal.Red(i));
    Errors e{{pFrom[0] - pTo[0], pFrom[1] - pTo[1], pFrom[2] - pTo[2]}};
    if (std::abs(e.a[0]) + std::abs(e.a[1]) + std::abs(e.a[2]) <= 3) e = Errors{};
    return e;
}

// The same result in memory order. In the column scan pixel (x, r) takes 7/16 of the error
// of (x - 1, r) and then 4/16 of that of (x, r - 1), each added and clamped per channel, and
// nothing else; both come earlier in a row-by-row scan too. Strips of columns go left to
// right, each row by row, so that a strip's columns are finished, and reported, before the
// next starts; only the errors of the column left of a strip cross into it.
template <class Progress>
void mapByStrips(const detail::PixelPlane& cSrc, const detail::PixelPlane& cDst, const cPalette& cPal,
                 std::int32_t lStripWidth, Progress&& progress) {
    const std::int32_t lWidth = cDst.lWidth, lHeight = cDst.lHeight;
    const std::int32_t lStrip = lStripWidth > 0 ? lStripWidth : 512;
    std::vector<Errors> leftErrors(static_cast<std::size_t>(lHeight));   // column x0 - 1
    std::vector<Errors> below(static_cast<std::size_t>(lStrip));
    for (std::int32_t x0 = 0; x0 < lWidth; x0 += lStrip) {
        const std::int32_t x1 = std::min(x0 + lStrip, lWidth);
        std::fill(below.begin(), below.end(), Errors{});
        for (std::int32_t r = 0; r < lHeight; ++r) {
            Errors left = leftErrors[static_cast<std::size_t>(r)];
            const std::uint8_t* pIn = detail::pixelAt(cSrc, x0, r);
            std::uint8_t* pOut = detail::pixelAt(cDst, x0, r);
            for (std::int32_t x = x0; x < x1; ++x, pIn += 3, pOut += 3) {
                Errors& fromBelow = below[static_cast<std::size_t>(x - x0)];
                std::uint8_t v[3] = {pIn[0], pIn[1], pIn[2]};
                const bool bFromLeft = x > 0 && x < lWidth - 1, bFromBelow = r > 0 && 0 < x && x < lWidth - 1;
                for (int c = 0; c < 3; ++c) {
                    std::int32_t lValue = v[c];
                    if (bFromLeft) lValue = std::clamp(lValue + 7 * left.a[c] / 16, 0, 255);
                    if (bFromBelow) lValue = std::clamp(lValue + 4 * fromBelow.a[c] / 16, 0, 255);
                    v[c] = static_cast<std::uint8_t>(lValue);
                }
                left = mapPixel(cPal, v, pOut);
                fromBelow = left;
            }
            leftErrors[static_cast<std::size_t>(r)] = left;
        }
        for (std::int32_t x = x0; x < x1; ++x) progress(x);
    }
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
        mapByStrips(cSrc, cDst, cPal, m_lStripWidth, [this](std::int32_t x) { RaiseProgress(3 * x); });
        CopyBuffer(cTo, cFrom, m_iThreads);
        RaiseComplete(host::ElapsedMs(lStart));
        return;
    }
    // The reference: the plain column scan, diffusing into cFrom itself.
    for (std::int32_t x = 0; x < lWidth; ++x) {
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
    CopyBuffer(cTo, cFrom);
    RaiseComplete(host::ElapsedMs(lStart));
}

}  // namespace tintorel
