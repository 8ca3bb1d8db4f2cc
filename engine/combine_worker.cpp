// The image combinations: weighted addition, darkest and lightest. Each pixel depends only
// on the two pixels at its own position, so the loops run row by row for the cache; the
// result is the same as any visiting order.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/cImageProcessDIB.h"
#include "engine/add_row.h"
#include "host/core/thread_pool.h"
#include "host/core/vector_target.h"

namespace tintorel {
namespace {

TINTOREL_ALWAYS_INLINE std::int32_t lightnessKey(const std::uint8_t* p) { return 71 * p[0] + 707 * p[1] + 222 * p[2]; }

// Rows in bands of this many, each band on one thread.
constexpr std::int64_t kRowsPerBand = 16;

// One row: the pixel of cFrom replaces that of cTo where the keys say so. Sixteen pixels at a
// time: their 48 bytes are split into blue, green and red by shuffles, the keys computed in
// 32-bit lanes, and the choice spread back over each pixel's three bytes as a byte mask; the
// rest one by one. Compiled for each vector target.
using V16b = std::uint8_t __attribute__((vector_size(16)));
using V32b = std::uint8_t __attribute__((vector_size(32)));
using V16i = std::int32_t __attribute__((vector_size(64)));

// The keys of the sixteen pixels from p on. (Results go through a reference: vectors passed
// by value would need the vector calling convention of the widest target.)
TINTOREL_ALWAYS_INLINE void keys16(const std::uint8_t* p, V16i& keys) {
    V32b a, b;
    std::memcpy(&a, p, 32);
    b = V32b{};
    std::memcpy(&b, p + 32, 16);
#define TINTOREL_CHANNEL(c)                                                                                        \
    __builtin_convertvector(__builtin_shufflevector(a, b, c, c + 3, c + 6, c + 9, c + 12, c + 15, c + 18, c + 21,   \
                                                    c + 24, c + 27, c + 30, c + 33, c + 36, c + 39, c + 42, c + 45), \
                            V16i)
    const V16i blue = TINTOREL_CHANNEL(0), green = TINTOREL_CHANNEL(1), red = TINTOREL_CHANNEL(2);
#undef TINTOREL_CHANNEL
    keys = 71 * blue + 707 * green + 222 * red;
}

template <bool bKeepDarker>
TINTOREL_ALWAYS_INLINE void chooseRow(const std::uint8_t* __restrict f, std::uint8_t* __restrict t, std::int32_t lPixels) {
    std::int32_t k = 0;
    for (; k + 16 <= lPixels; k += 16) {
        V16i lFrom, lTo;
        keys16(f + 3 * k, lFrom);
        keys16(t + 3 * k, lTo);
        const V16i take = bKeepDarker ? lFrom < lTo : lTo < lFrom;   // -1 where cFrom's pixel wins
        const V16b takeBytes = __builtin_convertvector(take, V16b);  // 0xFF or 0 per pixel
        // Each pixel's choice over its three bytes: bytes 0..31 of the block, then 32..47.
        const V32b mask0 = __builtin_shufflevector(takeBytes, takeBytes, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5,
                                                   5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
        const V16b mask1 = __builtin_shufflevector(takeBytes, takeBytes, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14,
                                                   15, 15, 15);
        V32b from0, to0;
        V16b from1, to1;
        std::memcpy(&from0, f + 3 * k, 32);
        std::memcpy(&to0, t + 3 * k, 32);
        std::memcpy(&from1, f + 3 * k + 32, 16);
        std::memcpy(&to1, t + 3 * k + 32, 16);
        to0 = (from0 & mask0) | (to0 & ~mask0);
        to1 = (from1 & mask1) | (to1 & ~mask1);
        std::memcpy(t + 3 * k, &to0, 32);
        std::memcpy(t + 3 * k + 32, &to1, 16);
    }
    for (; k < lPixels; ++k) {
        const std::int32_t lFrom = lightnessKey(f + 3 * k), lTo = lightnessKey(t + 3 * k);
        const bool bTake = bKeepDarker ? lFrom < lTo : lTo < lFrom;
        for (int c = 0; c < 3; ++c) t[3 * k + c] = bTake ? f[3 * k + c] : t[3 * k + c];
    }
}
template <bool b>
void chooseBaseline(const std::uint8_t* f, std::uint8_t* t, std::int32_t n) { chooseRow<b>(f, t, n); }
template <bool b>
TINTOREL_TARGET_SSE4 void chooseSSE4(const std::uint8_t* f, std::uint8_t* t, std::int32_t n) { chooseRow<b>(f, t, n); }
template <bool b>
TINTOREL_TARGET_AVX2 void chooseAVX2(const std::uint8_t* f, std::uint8_t* t, std::int32_t n) { chooseRow<b>(f, t, n); }
template <bool b>
TINTOREL_TARGET_AVX512 void chooseAVX512(const std::uint8_t* f, std::uint8_t* t, std::int32_t n) { chooseRow<b>(f, t, n); }

template <bool bKeepDarker>
void choosePixels(const cDIBSection& cFrom, cDIBSection& cTo, int iThreads) {
    void (*run)(const std::uint8_t*, std::uint8_t*, std::int32_t) = chooseBaseline<bKeepDarker>;
    switch (detail::ActiveVectorTarget()) {
        case detail::VectorTarget::SSE4: run = chooseSSE4<bKeepDarker>; break;
        case detail::VectorTarget::AVX2: run = chooseAVX2<bKeepDarker>; break;
        case detail::VectorTarget::AVX512: run = chooseAVX512<bKeepDarker>; break;
        default: break;
    }
    detail::ParallelRanges(cTo.Height(), kRowsPerBand, iThreads, [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r)
            run(cFrom.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cFrom.BytesPerScanLine(),
                cTo.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cTo.BytesPerScanLine(), cTo.Width());
    });
}

// m x (v + offset) for every byte v: exact in 64 bits, since |m| <= 2^31 and
// |v + offset| < 2^31 + 256.
std::array<std::int64_t, 256> scaledTable(std::int32_t lMultiplier, std::int32_t lOffset) {
    std::array<std::int64_t, 256> a{};
    for (int v = 0; v < 256; ++v) a[v] = std::int64_t{lMultiplier} * (std::int64_t{v} + lOffset);
    return a;
}

// The exact sum clamped to 0..255; when the 64-bit sum overflows, both terms share the
// sign that decides the clamp.
inline std::uint8_t clampedSum(std::int64_t a, std::int64_t b) {
    std::int64_t lSum;
    if (__builtin_add_overflow(a, b, &lSum)) return a < 0 ? 0 : 255;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(lSum, 0, 255));
}

// The sum when each side has one offset for its three channels, as every caller gives it:
// lTo x t + lFrom x f + lConstant, the same for every byte, in lanes of Lane when the bound
// shows no sum can leave them.
template <class Lane>
TINTOREL_ALWAYS_INLINE void addRow(const std::uint8_t* __restrict f, std::uint8_t* __restrict t, std::int32_t lBytes,
                                   Lane lFrom, Lane lTo, Lane lConstant) {
    for (std::int32_t i = 0; i < lBytes; ++i) {
        const Lane v = static_cast<Lane>(lTo * t[i] + lFrom * f[i] + lConstant);
        t[i] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

using detail::AddRowJob;

// The 16-bit case in explicit vectors, 32 bytes at a time: the bytes widened, multiplied and
// summed in 16-bit lanes, clamped, and narrowed back. (The plain loop above, left to the
// compiler, costs a pass over the picture several times a copy.)
using V32s = std::int16_t __attribute__((vector_size(64)));
TINTOREL_ALWAYS_INLINE void addRowShort(const AddRowJob& j) {
    const auto lFrom = static_cast<std::int16_t>(j.lFrom), lTo = static_cast<std::int16_t>(j.lTo);
    const auto lConstant = static_cast<std::int16_t>(j.lConstant);
    std::int32_t i = 0;
    for (; i + 32 <= j.lBytes; i += 32) {
        V32b f, t;
        std::memcpy(&f, j.f + i, 32);
        std::memcpy(&t, j.t + i, 32);
        V32s v = lTo * __builtin_convertvector(t, V32s) + lFrom * __builtin_convertvector(f, V32s) + lConstant;
        v = v < 0 ? V32s{} : v;
        v = v > 255 ? V32s{} + 255 : v;
        const V32b out = __builtin_convertvector(v, V32b);
        std::memcpy(j.t + i, &out, 32);
    }
    addRow<std::int16_t>(j.f + i, j.t + i, j.lBytes - i, lFrom, lTo, lConstant);
}

TINTOREL_ALWAYS_INLINE void addRowAny(const AddRowJob& j) {
    if (j.bShort)
        addRowShort(j);
    else
        addRow<std::int32_t>(j.f, j.t, j.lBytes, j.lFrom, j.lTo, j.lConstant);
}
void addBaseline(const AddRowJob& j) { addRowAny(j); }
TINTOREL_TARGET_SSE4 void addSSE4(const AddRowJob& j) { addRowAny(j); }
TINTOREL_TARGET_AVX2 void addAVX2(const AddRowJob& j) { addRowAny(j); }
TINTOREL_TARGET_AVX512 void addAVX512(const AddRowJob& j) { addRowAny(j); }

}  // namespace

detail::AddRowFunction detail::ActiveAddRow() {
    switch (ActiveVectorTarget()) {
        case VectorTarget::SSE4: return addSSE4;
        case VectorTarget::AVX2: return addAVX2;
        case VectorTarget::AVX512: return addAVX512;
        default: return addBaseline;
    }
}

void cImageProcessDIB::AddLightest(const cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    choosePixels<true>(cFrom, cTo, m_iThreads);
}

void cImageProcessDIB::AddDarkest(const cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    choosePixels<false>(cFrom, cTo, m_iThreads);
}

bool cImageProcessDIB::AddImages(const cDIBSection& cFrom, cDIBSection& cTo, std::int32_t lFromMultiplier,
                                 std::int32_t lFromOffsetR, std::int32_t lFromOffsetG, std::int32_t lFromOffsetB,
                                 std::int32_t lToMultiplier, std::int32_t lToOffsetR, std::int32_t lToOffsetG,
                                 std::int32_t lToOffsetB) {
    CheckPair(cFrom, cTo);
    const std::int32_t lRowBytes = cTo.Width() * 3;
    // One offset per side and sums that fit 32 bits: the vector loop, exact as it stands.
    // Each product fits 64 bits (both factors are 32-bit); their sum may not, and then the
    // sums certainly leave 32 bits.
    std::int64_t lConstant = 0;
    const bool bHuge = __builtin_add_overflow(std::int64_t{lToMultiplier} * lToOffsetR,
                                              std::int64_t{lFromMultiplier} * lFromOffsetR, &lConstant) ||
                       lConstant == INT64_MIN;
    const std::int64_t lBound =
        (bHuge || std::llabs(lConstant) > INT32_MAX)
            ? INT64_MAX
            : (std::llabs(std::int64_t{lToMultiplier}) + std::llabs(std::int64_t{lFromMultiplier})) * 255 +
                  std::llabs(lConstant);
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (lFromOffsetR == lFromOffsetG && lFromOffsetR == lFromOffsetB && lToOffsetR == lToOffsetG &&
        lToOffsetR == lToOffsetB && lBound <= INT32_MAX && eTarget != detail::VectorTarget::Scalar) {
        const detail::AddRowFunction run = detail::ActiveAddRow();
        detail::ParallelRanges(cTo.Height(), kRowsPerBand, m_iThreads, [&](std::int64_t r0, std::int64_t r1) {
            for (std::int64_t r = r0; r < r1; ++r)
                run({cFrom.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cFrom.BytesPerScanLine(),
                     cTo.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cTo.BytesPerScanLine(), lRowBytes, lFromMultiplier,
                     lToMultiplier, static_cast<std::int32_t>(lConstant), lBound <= 32767});
        });
        return false;
    }
    // Otherwise each channel from tables of m x (v + offset), summed exactly in 64 bits.
    const std::array<std::array<std::int64_t, 256>, 3> aFrom = {scaledTable(lFromMultiplier, lFromOffsetR),
                                                                scaledTable(lFromMultiplier, lFromOffsetG),
                                                                scaledTable(lFromMultiplier, lFromOffsetB)};
    const std::array<std::array<std::int64_t, 256>, 3> aTo = {scaledTable(lToMultiplier, lToOffsetR),
                                                              scaledTable(lToMultiplier, lToOffsetG),
                                                              scaledTable(lToMultiplier, lToOffsetB)};
    detail::ParallelRanges(cTo.Height(), kRowsPerBand, m_iThreads, [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r) {
            const std::uint8_t* f = cFrom.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cFrom.BytesPerScanLine();
            std::uint8_t* t = cTo.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cTo.BytesPerScanLine();
            for (std::int32_t i = 0; i < lRowBytes; i += 3)
                for (int c = 0; c < 3; ++c) t[i + c] = clampedSum(aTo[c][t[i + c]], aFrom[c][f[i + c]]);
        }
    });
    return false;
}

}  // namespace tintorel
