// Bilinear resampling, anchored at the bottom-left pixel of the memory rows.
#include "pixel/cDIBSection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/core/Error.h"
#include "host/core/thread_pool.h"
#include "host/core/vector_target.h"
#include "pixel/resample_rows.h"

namespace tintorel {
namespace {

// Rounds to the nearest integer, halves to even, in the current rounding mode: adding and
// taking away 2^52 + 2^51 does it for |d| below 2^51, without std::nearbyint's library call.
inline double roundHalfEven(double d) {
    constexpr double kRound = 6755399441055744.0;
    return (d + kRound) - kRound;
}

inline std::uint8_t clampToByte(double d) { return static_cast<std::uint8_t>(std::clamp(d, 0.0, 255.0)); }

using detail::ResampleSample;

// The plain loop, the reference every vector target reproduces byte for byte.
void resamplePlain(const detail::ResampleBuffers& b, int iThreads) {
    const std::int32_t sw = b.lSrcWidth, sh = b.lSrcHeight;
    const std::int32_t dw = b.lDstWidth, dh = b.lDstHeight;
    const float xr = detail::ResampleRatio(sw, dw);
    const float yr = detail::ResampleRatio(sh, dh);
    const std::ptrdiff_t lSrcStride = b.lSrcStride, lDstStride = b.lDstStride;
    const std::uint8_t* pSrc = b.pSrc;
    std::uint8_t* pDst = b.pDst;
    // The destination is filled in blocks of columns, each block row by row, so that the
    // column samples are worked out once per block rather than once per pixel while the
    // table stays small for any width.
    constexpr std::int32_t kBlock = 4096;
    std::vector<ResampleSample> aColumns(static_cast<std::size_t>(std::min(dw, kBlock)));
    for (std::int32_t x0 = 0; x0 < dw; x0 += std::min(kBlock, dw - x0)) {
        const std::int32_t lCount = std::min(kBlock, dw - x0);
        for (std::int32_t i = 0; i < lCount; ++i)
            aColumns[std::size_t(i)] = detail::ResampleSampleAt(x0 + i, xr, sw - 1);
        // Destination rows are independent of each other: bands of them go to the threads.
        detail::ParallelRanges(dh, 16, iThreads, [&](std::int64_t y0, std::int64_t y1) {
        for (std::int32_t y = static_cast<std::int32_t>(y0); y < y1; ++y) {
            const ResampleSample sy = detail::ResampleSampleAt(y, yr, sh - 1);
            const double fy = sy.dFraction, gy = 1.0 - fy;
            const std::uint8_t* pLow = pSrc + sy.lNear * lSrcStride;
            const std::uint8_t* pHigh = pSrc + sy.lFar * lSrcStride;
            // Each vertical result is rounded before the horizontal step.
            auto vertical = [&](std::int32_t lColumn, double(&aOut)[3]) {
                const std::ptrdiff_t i = std::ptrdiff_t(lColumn) * 3;
                for (int c = 0; c < 3; ++c) aOut[c] = roundHalfEven(gy * pLow[i + c] + fy * pHigh[i + c]);
            };
            // Neighbouring destination pixels often share source columns (always when
            // enlarging): the vertical results of the last two columns are kept for reuse.
            std::int32_t lNear = -1, lFar = -1;
            double aNear[3] = {}, aFar[3] = {};
            std::uint8_t* pOut = pDst + y * lDstStride + std::ptrdiff_t(x0) * 3;
            for (std::int32_t i = 0; i < lCount; ++i, pOut += 3) {
                const ResampleSample& sx = aColumns[std::size_t(i)];
                if (sx.lNear != lNear) {
                    if (sx.lNear == lFar)
                        std::copy(aFar, aFar + 3, aNear);
                    else
                        vertical(sx.lNear, aNear);
                    lNear = sx.lNear;
                    lFar = -1;
                }
                if (sx.lFar != lFar) {
                    vertical(sx.lFar, aFar);
                    lFar = sx.lFar;
                }
                const double fx = sx.dFraction, gx = 1.0 - fx;
                for (int c = 0; c < 3; ++c) pOut[c] = clampToByte(roundHalfEven(gx * aNear[c] + fx * aFar[c]));
            }
        }
        }, b.cStop);
    }
}

}  // namespace

std::unique_ptr<cDIBSection> cDIBSection::Resample(std::int32_t lNewHeight, std::int32_t lNewWidth, int iThreads,
                                                   StopCheck cStop) const {
    // Nothing may be read through a missing bits pointer: the same refusal as the engine's.
    if (!HasPixels())
        throw Error(HResult(0x8004051Bu), ErrorSource(".cDIBSection"), "The image has no pixels.");
    auto pDest = std::make_unique<cDIBSection>();
    if (!pDest->Create(lNewWidth, lNewHeight)) return nullptr;
    if (lNewWidth == Width() && lNewHeight == Height()) {
        if (detail::ActiveVectorTarget() == detail::VectorTarget::Scalar) {
            pDest->LoadPictureBlt(hdc(), 0, 0, -1, -1, host::SRCCOPY);
        } else {
            // The blit's row copies (each row's pixels; the new buffer's padding stays zero), in
            // bands over the threads.
            const std::size_t uRowBytes = 3 * static_cast<std::size_t>(Width());
            const std::ptrdiff_t lStride = BytesPerScanLine();
            const std::uint8_t* pFrom = DIBSectionBitsPtr();
            std::uint8_t* pTo = pDest->DIBSectionBitsPtr();
            detail::ParallelRanges(Height(), 64, iThreads, [&](std::int64_t r0, std::int64_t r1) {
                for (std::int64_t r = r0; r < r1; ++r) std::memcpy(pTo + r * lStride, pFrom + r * lStride, uRowBytes);
            }, cStop);
        }
    } else {
        ResampleInto(*pDest, iThreads, cStop);
    }
    return pDest;
}

bool cDIBSection::ResampleIntoSpare(cDIBSection& cSpare, std::int32_t lNewHeight, std::int32_t lNewWidth,
                                    int iThreads, StopCheck cStop) const {
    if (!HasPixels())
        throw Error(HResult(0x8004051Bu), ErrorSource(".cDIBSection"), "The image has no pixels.");
    if (&cSpare == this || !cSpare.HasPixels() || (lNewWidth == Width() && lNewHeight == Height())) return false;
    const host::BITMAPINFOHEADER tOld = cSpare.m_tBI;
    if (!host::ResizeDIBSectionInPlace(cSpare.m_hDib, lNewWidth, lNewHeight)) return false;
    cSpare.m_tBI.biWidth = lNewWidth;
    cSpare.m_tBI.biHeight = lNewHeight;
    cSpare.m_tBI.biSizeImage = static_cast<std::uint32_t>(host::Stride24(lNewWidth) * lNewHeight);
    // Back to its own size (which its memory holds), its pixels lost as the caller allowed.
    auto restore = [&] {
        host::ResizeDIBSectionInPlace(cSpare.m_hDib, tOld.biWidth, tOld.biHeight);
        cSpare.m_tBI = tOld;
    };
    try {
        ResampleInto(cSpare, iThreads, cStop);
    } catch (...) {
        restore();
        throw;
    }
    if (!cStop.Requested()) return true;
    restore();
    return false;
}

void cDIBSection::ResampleInto(cDIBSection& cDest, int iThreads, StopCheck cStop) const {
    const detail::ResampleBuffers b{DIBSectionBitsPtr(), BytesPerScanLine(), Width(), Height(),
                                    cDest.DIBSectionBitsPtr(), cDest.BytesPerScanLine(), cDest.Width(), cDest.Height(),
                                    cStop};
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    if (eTarget != detail::VectorTarget::Scalar && detail::ResampleRows(b, iThreads, eTarget)) return;
    resamplePlain(b, iThreads);
}

}  // namespace tintorel
