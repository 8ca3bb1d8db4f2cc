// The image combinations: weighted addition, darkest and lightest. Each pixel depends only
// on the two pixels at its own position, so the loops run row by row for the cache; the
// result is the same as any visiting order.
#include <algorithm>
#include <array>

#include "engine/cImageProcessDIB.h"
#include "engine/thread_pool.h"

namespace tintorel {
namespace {

inline std::int32_t lightnessKey(const std::uint8_t* p) { return 71 * p[0] + 707 * p[1] + 222 * p[2]; }

// Rows in bands of this many, each band on one thread.
constexpr std::int64_t kRowsPerBand = 16;

template <class KeepFrom>
void choosePixels(const cDIBSection& cFrom, cDIBSection& cTo, KeepFrom keepFrom, int iThreads) {
    const std::int32_t lRowBytes = cTo.Width() * 3;
    detail::ParallelRanges(cTo.Height(), kRowsPerBand, iThreads, [&](std::int64_t r0, std::int64_t r1) {
        for (std::int64_t r = r0; r < r1; ++r) {
            const std::uint8_t* f = cFrom.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cFrom.BytesPerScanLine();
            std::uint8_t* t = cTo.DIBSectionBitsPtr() + std::ptrdiff_t(r) * cTo.BytesPerScanLine();
            for (std::int32_t i = 0; i < lRowBytes; i += 3)
                if (keepFrom(lightnessKey(f + i), lightnessKey(t + i))) std::copy_n(f + i, 3, t + i);
        }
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

}  // namespace

void cImageProcessDIB::AddLightest(const cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    choosePixels(cFrom, cTo, [](std::int32_t lFrom, std::int32_t lTo) { return lFrom < lTo; }, m_iThreads);
}

void cImageProcessDIB::AddDarkest(const cDIBSection& cFrom, cDIBSection& cTo) {
    CheckPair(cFrom, cTo);
    choosePixels(cFrom, cTo, [](std::int32_t lFrom, std::int32_t lTo) { return lTo < lFrom; }, m_iThreads);
}

bool cImageProcessDIB::AddImages(const cDIBSection& cFrom, cDIBSection& cTo, std::int32_t lFromMultiplier,
                                 std::int32_t lFromOffsetR, std::int32_t lFromOffsetG, std::int32_t lFromOffsetB,
                                 std::int32_t lToMultiplier, std::int32_t lToOffsetR, std::int32_t lToOffsetG,
                                 std::int32_t lToOffsetB) {
    CheckPair(cFrom, cTo);
    const std::array<std::array<std::int64_t, 256>, 3> aFrom = {scaledTable(lFromMultiplier, lFromOffsetR),
                                                                scaledTable(lFromMultiplier, lFromOffsetG),
                                                                scaledTable(lFromMultiplier, lFromOffsetB)};
    const std::array<std::array<std::int64_t, 256>, 3> aTo = {scaledTable(lToMultiplier, lToOffsetR),
                                                              scaledTable(lToMultiplier, lToOffsetG),
                                                              scaledTable(lToMultiplier, lToOffsetB)};
    const std::int32_t lRowBytes = cTo.Width() * 3;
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
