// Uniform noise added to every channel, in place.
#include <cstring>

#include "engine/tone_worker.h"
#include "engine/vector_target.h"
#include "host/core/random.h"

// The vector helpers below are always inlined: no call uses the vector calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel {

namespace {
// Draws per pixel: one to decide whether the pixel is changed (random mode), then one each
// for blue, green and red. Draw k of pixel (x, r) is number ((r x W) + x) x 4 + k of the
// call's stream, so the picture doesn't depend on how the columns are split.
constexpr std::uint64_t kDrawsPerPixel = 4;

struct Noise {
    host::RandomStream cRandom;
    double dPercent, dRange, dHalf;
    bool bRandom;
};

// One pixel, the plain way: the reference.
inline void noisePixel(const Noise& n, std::uint8_t* p, std::uint64_t uDraw) {
    // The pixel is changed only when lPercent < u x 100: with 20, about 80 percent are.
    if (n.bRandom && !(n.dPercent < static_cast<double>(n.cRandom.UniformAt(uDraw)) * 100.0)) return;
    for (std::uint64_t c = 0; c < 3; ++c) {
        const double dValue = (static_cast<double>(p[c]) - n.dHalf) + static_cast<double>(n.cRandom.UniformAt(uDraw + 1 + c)) * n.dRange;
        p[c] = detail::roundToByte(dValue);
    }
}

// Four pixels at a time: the same draws (SplitMix64 in 64-bit lanes) and the same double
// arithmetic per channel as noisePixel, so every byte is the reference's.
using V4u = std::uint64_t __attribute__((vector_size(32)));
using V4d = double __attribute__((vector_size(32)));
using V4l = std::int64_t __attribute__((vector_size(32)));

TINTOREL_ALWAYS_INLINE V4d uniform4(std::uint64_t uKey, const V4u& uCounter) {
    V4u z = uKey + (uCounter + 1) * 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z = z ^ (z >> 31);
    // As UniformAt: 24 bits times 2^-24, a float, here exactly in double.
    return __builtin_convertvector(__builtin_convertvector(z >> 40, V4l), V4d) * 0x1p-24;
}

TINTOREL_ALWAYS_INLINE void noiseRun(const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    const std::uint64_t uKey = n.cRandom.Key();
    const V4d kRound = V4d{} + 6755399441055744.0;
    std::int32_t k = 0;
    for (; k + 4 <= lCount; k += 4) {
        const V4u uBase = uFirstDraw + std::uint64_t(k) * kDrawsPerPixel + V4u{0, 4, 8, 12};
        V4l keep = V4l{} - 1;   // every lane changes, unless random mode says otherwise
        if (n.bRandom) keep = n.dPercent < uniform4(uKey, uBase) * 100.0;
        for (int c = 0; c < 3; ++c) {
            const V4d v = {double(p[3 * k + c]), double(p[3 * k + 3 + c]), double(p[3 * k + 6 + c]), double(p[3 * k + 9 + c])};
            const V4d d = (v - n.dHalf) + uniform4(uKey, uBase + 1 + std::uint64_t(c)) * n.dRange;
            const V4l rounded = __builtin_convertvector((d + kRound) - kRound, V4l);
            const V4l low = d >= 0.0, high = d >= 255.0;
            const V4l byte = high ? V4l{} + 255 : (low ? rounded : V4l{});
            const V4l out = keep ? byte : __builtin_convertvector(v, V4l);
            for (int j = 0; j < 4; ++j) p[3 * (k + j) + c] = static_cast<std::uint8_t>(out[j]);
        }
    }
    for (; k < lCount; ++k) noisePixel(n, p + 3 * k, uFirstDraw + std::uint64_t(k) * kDrawsPerPixel);
}

void noiseBaseline(const Noise& n, std::uint8_t* p, std::int32_t c, std::uint64_t d) { noiseRun(n, p, c, d); }
TINTOREL_TARGET_SSE4 void noiseSSE4(const Noise& n, std::uint8_t* p, std::int32_t c, std::uint64_t d) { noiseRun(n, p, c, d); }
TINTOREL_TARGET_AVX2 void noiseAVX2(const Noise& n, std::uint8_t* p, std::int32_t c, std::uint64_t d) { noiseRun(n, p, c, d); }
TINTOREL_TARGET_AVX512 void noiseAVX512(const Noise& n, std::uint8_t* p, std::int32_t c, std::uint64_t d) {
    noiseRun(n, p, c, d);
}

}  // namespace

void cImageProcessDIB::AddNoise(cDIBSection& cTo, std::int32_t lPercent, bool bRandom) {
    CheckBuffer(cTo);
    // In 64 bits: a percentage above about 16.7 million would overflow lPercent x 128.
    const std::int64_t lRange = std::int64_t{lPercent} * 128 / 100;
    const std::int64_t lHalf = lRange / 2;
    const Noise n{host::NextRandomStream(), static_cast<double>(lPercent), static_cast<double>(lRange),
                  static_cast<double>(lHalf), bRandom};
    const std::uint64_t uWidth = static_cast<std::uint64_t>(cTo.Width());
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget == detail::VectorTarget::Scalar) {
        detail::TransformEveryPixel(*this, cTo, [&](std::uint8_t* p, std::int32_t x, std::int32_t r) {
            noisePixel(n, p, (static_cast<std::uint64_t>(r) * uWidth + static_cast<std::uint64_t>(x)) * kDrawsPerPixel);
        });
        return;
    }
    void (*run)(const Noise&, std::uint8_t*, std::int32_t, std::uint64_t) = noiseBaseline;
    if (eTarget == detail::VectorTarget::SSE4) run = noiseSSE4;
    if (eTarget == detail::VectorTarget::AVX2) run = noiseAVX2;
    if (eTarget == detail::VectorTarget::AVX512) run = noiseAVX512;
    detail::TransformEveryRun(*this, cTo, [&](std::uint8_t* p, std::int32_t lCount, std::int32_t x0, std::int32_t r) {
        run(n, p, lCount, (static_cast<std::uint64_t>(r) * uWidth + static_cast<std::uint64_t>(x0)) * kDrawsPerPixel);
    });
}

}  // namespace tintorel
