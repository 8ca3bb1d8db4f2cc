// Mapping onto a palette's nearest colours, with the difference diffused onward.
#include "engine/cImageProcessDIB.h"

#include <cstdlib>

#include "engine/cPalette.h"
#include "engine/colour_math.h"
#include "host/core/Error.h"
#include "host/core/clock.h"

namespace tintorel {

namespace {

// Adds lShare sixteenths of each channel's error (truncated toward zero) and clamps to 0..255.
inline void diffuse(std::uint8_t* p, std::int32_t lShare, const std::int32_t (&aError)[3]) {
    for (int c = 0; c < 3; ++c) p[c] = detail::clampToByte(std::int32_t{p[c]} + lShare * aError[c] / 16);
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
