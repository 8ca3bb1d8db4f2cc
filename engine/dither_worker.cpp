// Black and white by error diffusion, column by column.
#include "engine/cImageProcessDIB.h"
#include "engine/colour_math.h"
#include "host/core/clock.h"

namespace tintorel {

namespace {

// Adds lShare sixteenths of lError to the gray pixel, truncating toward zero, clamps the
// sum to 0..255 and writes it to all three bytes.
inline void diffuse(std::uint8_t* p, std::int32_t lShare, std::int32_t lError) {
    p[0] = p[1] = p[2] = detail::clampToByte(std::int32_t{p[0]} + lShare * lError / 16);
}

}  // namespace

// The picture in cFrom is turned to gray in place and then serves as the surface the errors
// are diffused into; the scan is column by column from the left, each column from memory
// row 0 upwards, so every share except the one to (x - 1, r + 1) reaches a pixel still to
// come. The first and last columns never receive error, though they send it.
void cImageProcessDIB::BlackAndWhite(cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    const std::uint32_t lStart = host::timeGetTime();
    GrayScale(cFrom);
    const detail::PixelPlane cSrc = detail::planeOf(cFrom), cDst = detail::planeOf(cTo);
    const std::int32_t lWidth = cSrc.lWidth, lHeight = cSrc.lHeight;
    RaiseInitProgress(3 * (lWidth - 1));
    for (std::int32_t x = 0; x < lWidth; ++x) {
        for (std::int32_t r = 0; r < lHeight; ++r) {
            const std::int32_t v = *detail::pixelAt(cSrc, x, r);
            std::uint8_t* pTo = detail::pixelAt(cDst, x, r);
            std::int32_t lError;
            // Threshold 128; a white pixel passes on 127 - v (not v - 255), and levels up to
            // 16 pass on nothing.
            if (v > 128) {
                pTo[0] = pTo[1] = pTo[2] = 255;
                lError = 127 - v;
            } else {
                pTo[0] = pTo[1] = pTo[2] = 0;
                lError = v > 16 ? v : 0;
            }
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
        RaiseProgress(3 * x);
    }
    CopyBuffer(cTo, cFrom);
    RaiseComplete(host::ElapsedMs(lStart));
}

}  // namespace tintorel
