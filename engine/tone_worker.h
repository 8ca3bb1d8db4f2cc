#pragma once

#include <cstdint>

#include "engine/cImageProcessDIB.h"
#include "engine/colour_math.h"
#include "engine/column_strips.h"
#include "host/core/clock.h"

namespace tintorel::detail {

// The frame of the operations that change every pixel of one buffer on its own: InitProgress
// with the last column's offset, the transform on every pixel, one Progress per column from
// the left, then Complete. The columns go through RunColumnStrips, and each piece row by row,
// since a strip's bytes of one row lie together in memory. transform(p, lCount, x0, r)
// changes the lCount pixels from p on, which start at column x0 of memory row r; it may
// depend only on those pixels' own bytes and positions, so any split gives the same picture.
template <class RunTransform>
void TransformEveryRun(const cImageProcessDIB& cEngine, cDIBSection& cTo, RunTransform&& transform) {
    const std::uint32_t lStart = host::timeGetTime();
    const PixelPlane cPlane = planeOf(cTo);
    cEngine.RaiseInitProgress(3 * (cPlane.lWidth - 1));
    RunColumnStrips(
        0, cPlane.lWidth, cEngine.StripWidth(), cPlane.lHeight, cEngine.ThreadCount(),
        [&](std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
            for (std::int32_t r = r0; r < r1; ++r) transform(pixelAt(cPlane, x0, r), x1 - x0, x0, r);
        },
        [&](std::int32_t x) { cEngine.RaiseProgress(3 * x); }, cEngine.StopRequest());
    cEngine.RaiseComplete(host::ElapsedMs(lStart));
}

// The same frame, one pixel at a time: transform(pixel, x, r).
template <class Transform>
void TransformEveryPixel(const cImageProcessDIB& cEngine, cDIBSection& cTo, Transform&& transform) {
    TransformEveryRun(cEngine, cTo, [&](std::uint8_t* p, std::int32_t lCount, std::int32_t x0, std::int32_t r) {
        for (std::int32_t x = x0; x < x0 + lCount; ++x, p += 3) transform(p, x, r);
    });
}

}  // namespace tintorel::detail
