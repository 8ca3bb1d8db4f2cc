// Uniform noise added to every channel, in place.
#include "engine/tone_worker.h"
#include "host/core/random.h"

namespace tintorel {

namespace {
// Draws per pixel: one to decide whether the pixel is changed (random mode), then one each
// for blue, green and red. Draw k of pixel (x, r) is number ((r x W) + x) x 4 + k of the
// call's stream, so the picture doesn't depend on how the columns are split.
constexpr std::uint64_t kDrawsPerPixel = 4;
}  // namespace

void cImageProcessDIB::AddNoise(cDIBSection& cTo, std::int32_t lPercent, bool bRandom) {
    CheckBuffer(cTo);
    // In 64 bits: a percentage above about 16.7 million would overflow lPercent x 128.
    const std::int64_t lRange = std::int64_t{lPercent} * 128 / 100;
    const std::int64_t lHalf = lRange / 2;
    const double dRange = static_cast<double>(lRange);
    const double dPercent = static_cast<double>(lPercent);
    const std::uint64_t uWidth = static_cast<std::uint64_t>(cTo.Width());
    const host::RandomStream cRandom = host::NextRandomStream();
    detail::TransformEveryPixel(*this, cTo, [&](std::uint8_t* p, std::int32_t x, std::int32_t r) {
        const std::uint64_t uDraw = (static_cast<std::uint64_t>(r) * uWidth + static_cast<std::uint64_t>(x)) * kDrawsPerPixel;
        // The pixel is changed only when lPercent < u x 100: with 20, about 80 percent are.
        if (bRandom && !(dPercent < static_cast<double>(cRandom.UniformAt(uDraw)) * 100.0)) return;
        for (std::uint64_t c = 0; c < 3; ++c) {
            const double dValue = static_cast<double>(p[c] - lHalf) + static_cast<double>(cRandom.UniformAt(uDraw + 1 + c)) * dRange;
            p[c] = detail::roundToByte(dValue);
        }
    });
}

}  // namespace tintorel
