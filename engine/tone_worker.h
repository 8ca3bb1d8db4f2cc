#pragma once

#include <cstdint>

#include "engine/cImageProcessDIB.h"
#include "engine/colour_math.h"
#include "engine/column_strips.h"
#include "host/core/clock.h"

namespace tintorel::detail {

// The frame of the operations that change every pixel of one buffer on its own: InitProgress
// with the last column's offset, transform(pixel, x, r) on every pixel, one Progress per
// column from the left, then Complete. The columns go through RunColumnStrips; a transform
// may depend only on the pixel's own bytes and position, so any split gives the same picture.
template <class Transform>
void TransformEveryPixel(const cImageProcessDIB& cEngine, cDIBSection& cTo, Transform&& transform) {
    const std::uint32_t lStart = host::timeGetTime();
    const PixelPlane cPlane = planeOf(cTo);
    cEngine.RaiseInitProgress(3 * (cPlane.lWidth - 1));
    RunColumnStrips(
        0, cPlane.lWidth, cEngine.StripWidth(), cPlane.lHeight, cEngine.ThreadCount(),
        [&](std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
            // Row by row within the piece: the strip's bytes of one row lie together in memory.
            for (std::int32_t r = r0; r < r1; ++r) {
                std::uint8_t* p = pixelAt(cPlane, x0, r);
                for (std::int32_t x = x0; x < x1; ++x, p += 3) transform(p, x, r);
            }
        },
        [&](std::int32_t x) { cEngine.RaiseProgress(3 * x); });
    cEngine.RaiseComplete(host::ElapsedMs(lStart));
}

// The same frame, handing the transform whole runs of pixels: transform(p, lCount) changes
// lCount pixels from p on, one row's part of a strip.
template <class RunTransform>
void TransformEveryRun(const cImageProcessDIB& cEngine, cDIBSection& cTo, RunTransform&& transform) {
    const std::uint32_t lStart = host::timeGetTime();
    const PixelPlane cPlane = planeOf(cTo);
    cEngine.RaiseInitProgress(3 * (cPlane.lWidth - 1));
    RunColumnStrips(
        0, cPlane.lWidth, cEngine.StripWidth(), cPlane.lHeight, cEngine.ThreadCount(),
        [&](std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
            for (std::int32_t r = r0; r < r1; ++r) transform(pixelAt(cPlane, x0, r), x1 - x0);
        },
        [&](std::int32_t x) { cEngine.RaiseProgress(3 * x); });
    cEngine.RaiseComplete(host::ElapsedMs(lStart));
}

}  // namespace tintorel::detail
