// Uniform noise added to every channel, in place.
#include <cstring>

#include "engine/tone_worker.h"
#include "host/core/vector_target.h"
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

// Eight pixels at a time: the same draws (the hash in 32-bit lanes) and the same double
// arithmetic per channel as noisePixel, so every byte is the reference's. Counters stay below
// 2^32 within a run of pixels (a picture has fewer than 2^30 pixels).
using V8u = std::uint32_t __attribute__((vector_size(32)));
using V4d = double __attribute__((vector_size(32)));
using V4l = std::int64_t __attribute__((vector_size(32)));
using V4i = std::int32_t __attribute__((vector_size(16)));

// host::Hash32 in eight lanes (a vector copy of it: a template shared with the scalar one
// would take vectors across a call built for another target).
TINTOREL_ALWAYS_INLINE V8u hash8(V8u x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// u for eight counters, as UniformAt gives it (24 bits times 2^-24, exact in double), in two
// halves of four.
TINTOREL_ALWAYS_INLINE void uniform8(const host::RandomStream& cRandom, std::uint64_t uFirst, const V8u& uSteps,
                                     V4d& low, V4d& high) {
    const V8u counter = static_cast<std::uint32_t>(uFirst) + uSteps;
    const std::uint32_t uHigh = static_cast<std::uint32_t>(uFirst >> 32) + cRandom.KeyHigh();
    // 24-bit values: as 32-bit integers they convert to double with the vector instruction.
    const V8u bits = hash8(hash8(counter ^ cRandom.KeyLow()) ^ uHigh) >> 8;
    const V4i l = __builtin_shufflevector(reinterpret_cast<const V4i*>(&bits)[0], reinterpret_cast<const V4i*>(&bits)[0], 0, 1, 2, 3);
    const V4i h = __builtin_shufflevector(reinterpret_cast<const V4i*>(&bits)[1], reinterpret_cast<const V4i*>(&bits)[1], 0, 1, 2, 3);
    low = __builtin_convertvector(l, V4d) * 0x1p-24;
    high = __builtin_convertvector(h, V4d) * 0x1p-24;
}

// The new channel values as whole numbers in double: rounded half to even, clamped to 0..255
// (NaN gives 0).
TINTOREL_ALWAYS_INLINE V4d noiseValues(const V4d& v, const V4d& u, const Noise& n) {
    const V4d kRound = V4d{} + 6755399441055744.0;
    const V4d d = (v - n.dHalf) + u * n.dRange;
    const V4d rounded = (d + kRound) - kRound;
    return d >= 255.0 ? V4d{} + 255.0 : (d >= 0.0 ? rounded : V4d{});
}

TINTOREL_ALWAYS_INLINE void noiseRun(const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    const V8u uPixels = {0, 4, 8, 12, 16, 20, 24, 28};
    std::int32_t k = 0;
    // Within 2^32 of the run's first draw the counters' high halves don't change.
    const bool bOneHigh = (uFirstDraw >> 32) == ((uFirstDraw + std::uint64_t(lCount) * kDrawsPerPixel) >> 32);
    for (; bOneHigh && k + 8 <= lCount; k += 8) {
        const std::uint64_t uBase = uFirstDraw + std::uint64_t(k) * kDrawsPerPixel;
        V4l keepLow = V4l{} - 1, keepHigh = V4l{} - 1;   // every pixel changes unless random mode says not
        if (n.bRandom) {
            V4d uLow, uHigh;
            uniform8(n.cRandom, uBase, uPixels, uLow, uHigh);
            keepLow = n.dPercent < uLow * 100.0;
            keepHigh = n.dPercent < uHigh * 100.0;
        }
        for (int c = 0; c < 3; ++c) {
            V4d uLow, uHigh;
            uniform8(n.cRandom, uBase + 1 + std::uint64_t(c), uPixels, uLow, uHigh);
            std::uint8_t* q = p + 3 * k + c;
            const V4d vLow = {double(q[0]), double(q[3]), double(q[6]), double(q[9])};
            const V4d vHigh = {double(q[12]), double(q[15]), double(q[18]), double(q[21])};
            const V4i outLow = __builtin_convertvector(keepLow ? noiseValues(vLow, uLow, n) : vLow, V4i);
            const V4i outHigh = __builtin_convertvector(keepHigh ? noiseValues(vHigh, uHigh, n) : vHigh, V4i);
            for (int j = 0; j < 4; ++j) {
                q[3 * j] = static_cast<std::uint8_t>(outLow[j]);
                q[3 * (j + 4)] = static_cast<std::uint8_t>(outHigh[j]);
            }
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
