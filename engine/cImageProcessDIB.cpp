#include "engine/cImageProcessDIB.h"

#include <cmath>
#include <cstring>

#include "engine/colour_math.h"
#include "engine/column_strips.h"
#include "engine/convolution_worker.h"
#include "engine/rank_worker.h"
#include "engine/tile_write_back.h"
#include "host/core/vector_target.h"
#include "host/core/thread_pool.h"
#include "host/core/Error.h"
#include "host/core/clock.h"

namespace tintorel {

// Inside the engine's members, FilterType names the member function.
using FilterKind = FilterType;

namespace {

const std::string& engineSource() {
    static const std::string s = ErrorSource(".cImageProcess");
    return s;
}

}  // namespace

void CopyBuffer(const cDIBSection& cFrom, cDIBSection& cTo, int iThreads, StopCheck cStop) {
    // Both buffers have the same layout, so the transfer is one copy of the pixel memory.
    const std::uint8_t* pFrom = cFrom.DIBSectionBitsPtr();
    std::uint8_t* pTo = cTo.DIBSectionBitsPtr();
    detail::ParallelRanges(static_cast<std::int64_t>(cFrom.ByteSize()), std::int64_t{1} << 20, iThreads,
                           [&](std::int64_t i0, std::int64_t i1) {
                               std::memcpy(pTo + i0, pFrom + i0, static_cast<std::size_t>(i1 - i0));
                           },
                           cStop);
}

void cImageProcessDIB::CheckBuffer(const cDIBSection& cBuffer) {
    if (!cBuffer.HasPixels()) throw Error(engine_errors::kNoPixels, engineSource(), "The image has no pixels.");
}

void cImageProcessDIB::CheckPair(const cDIBSection& cA, const cDIBSection& cB) {
    CheckBuffer(cA);
    CheckBuffer(cB);
    if (cA.Width() != cB.Width() || cA.Height() != cB.Height())
        throw Error(engine_errors::kSizeMismatch, engineSource(), "The two images differ in size.");
}

void cImageProcessDIB::RaiseInitProgress(std::int32_t lMax) const {
    if (m_pListener != nullptr && !StopRequested()) m_pListener->InitProgress(lMax);
}
void cImageProcessDIB::RaiseProgress(std::int32_t lPosition) const {
    if (m_pListener != nullptr && !StopRequested()) m_pListener->Progress(lPosition);
}
void cImageProcessDIB::RaiseComplete(std::int32_t lTimeMs) const {
    if (m_pListener != nullptr && !StopRequested()) m_pListener->Complete(lTimeMs);
}

void cImageProcessDIB::SetFilterType(std::int32_t eType) {
    if (eType < ToNumber(FilterKind::Blur) || eType > ToNumber(FilterKind::Custom)) throw Error(engine_errors::kInvalidType, engineSource(), "Invalid filter types.");
    m_eType = eType;
    if (eType != ToNumber(FilterKind::Custom)) BuildStandardKernel();
}

KernelParams StandardKernel(std::int32_t eType) {
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(eType);
    return {cEngine.FilterKernel(), cEngine.FilterWeight()};
}

void cImageProcessDIB::SetFilterArraySize(std::int32_t lSize) {
    if (lSize % 2 == 0) throw Error(engine_errors::kInvalidSize, engineSource(), "Size must be an odd number");
    if (lSize < 3 || lSize > 9)
        throw Error(engine_errors::kInvalidType, engineSource(),
                    "Invalid size.  Size should be an odd number from 3 to 9");
    m_cKernel = Kernel(lSize);
}

void cImageProcessDIB::SetFilterKernel(const Kernel& cKernel) {
    SetFilterArraySize(cKernel.Size());
    m_cKernel = cKernel;
}

std::int32_t cImageProcessDIB::FilterValue(std::int32_t iX, std::int32_t iY) const {
    return m_cKernel.Contains(iX, iY) ? m_cKernel.At(iX, iY) : 0;
}

void cImageProcessDIB::SetFilterValue(std::int32_t iX, std::int32_t iY, std::int32_t lValue) {
    if (m_cKernel.Contains(iX, iY)) m_cKernel.At(iX, iY) = lValue;
}

void cImageProcessDIB::BuildStandardKernel() {
    m_lWeight = 0;
    auto fill = [this](std::int32_t lSize, auto valueAt) {
        SetFilterArraySize(lSize);
        const std::int32_t n = m_cKernel.Half();
        for (std::int32_t iX = -n; iX <= n; ++iX)
            for (std::int32_t iY = -n; iY <= n; ++iY) {
                const std::int32_t lValue = valueAt(iX, iY);
                m_cKernel.At(iX, iY) = lValue;
                m_lWeight += lValue;
            }
    };
    // Soften: a cell in ring d holds n - d + 1; the centre holds size^2 / 2, halves to even.
    auto soften = [this](std::int32_t iX, std::int32_t iY) {
        const std::int32_t d = std::max(std::abs(iX), std::abs(iY));
        const std::int32_t lSize = m_cKernel.Size();
        if (d == 0) return static_cast<std::int32_t>(std::nearbyint(lSize * lSize / 2.0));
        return m_cKernel.Half() - d + 1;
    };
    switch (static_cast<FilterKind>(m_eType)) {
        case FilterKind::Blur: fill(3, [](std::int32_t, std::int32_t) { return 1; }); break;
        case FilterKind::BlurMore: fill(5, [](std::int32_t, std::int32_t) { return 1; }); break;
        case FilterKind::Soften: fill(3, soften); break;
        case FilterKind::SoftenMore: fill(5, soften); break;
        case FilterKind::Sharpen: fill(3, [](std::int32_t iX, std::int32_t iY) { return iX == 0 && iY == 0 ? 15 : -1; }); break;
        case FilterKind::SharpenMore:
            fill(3, [](std::int32_t iX, std::int32_t iY) {
                if (iX == 0 && iY == 0) return 5;
                return (iX == 0 || iY == 0) ? -1 : 0;
            });
            break;
        case FilterKind::Emboss:
            SetFilterArraySize(3);
            SetFilterValue(-1, -1, -1);
            SetFilterValue(1, 1, 1);
            m_lWeight = 1;
            break;
        default: break;
    }
}

namespace {

// The worker of a filter with a band of n pixels along each edge writes every pixel inside
// the band and none on it. So "copy the picture into the work buffer, filter, copy the work
// buffer back" moves the same pixels as copying only the band first and only the inside
// back, at a third less memory traffic. Both need the two buffers to have the same size.
bool hasInside(const cDIBSection& c, std::int32_t n) { return c.Width() > 2 * n && c.Height() > 2 * n; }

void copyRows(const cDIBSection& cFrom, cDIBSection& cTo, std::int32_t r0, std::int32_t r1, std::int64_t lByte0,
              std::int64_t lByte1, int iThreads, StopCheck cStop) {
    const std::int64_t lStride = cFrom.BytesPerScanLine();
    detail::ParallelRanges(r1 - r0, 64, iThreads, [&](std::int64_t i0, std::int64_t i1) {
        for (std::int64_t r = r0 + i0; r < r0 + i1; ++r)
            std::memcpy(cTo.DIBSectionBitsPtr() + r * lStride + lByte0, cFrom.DIBSectionBitsPtr() + r * lStride + lByte0,
                        static_cast<std::size_t>(lByte1 - lByte0));
    }, cStop);
}

void copyBand(const cDIBSection& cFrom, cDIBSection& cTo, std::int32_t n, int iThreads, StopCheck cStop) {
    if (!hasInside(cFrom, n)) return CopyBuffer(cFrom, cTo, iThreads, cStop);
    const std::int32_t lHeight = cFrom.Height(), lStride = cFrom.BytesPerScanLine();
    copyRows(cFrom, cTo, 0, n, 0, lStride, iThreads, cStop);
    copyRows(cFrom, cTo, lHeight - n, lHeight, 0, lStride, iThreads, cStop);
    copyRows(cFrom, cTo, n, lHeight - n, 0, 3 * n, iThreads, cStop);
    copyRows(cFrom, cTo, n, lHeight - n, 3 * std::int64_t{cFrom.Width() - n}, lStride, iThreads, cStop);
}

void copyInside(const cDIBSection& cFrom, cDIBSection& cTo, std::int32_t n, int iThreads, StopCheck cStop) {
    if (!hasInside(cFrom, n)) return;
    copyRows(cFrom, cTo, n, cFrom.Height() - n, 3 * n, 3 * std::int64_t{cFrom.Width() - n}, iThreads, cStop);
}

}  // namespace

bool cImageProcessDIB::ProcessImage(cDIBSection& cImage, cDIBSection& cBuffer) {
    const bool bKernel = (m_eType >= ToNumber(FilterKind::Blur) && m_eType <= ToNumber(FilterKind::Emboss)) ||
                         (IsFilterType(FilterKind::Custom) && !m_cKernel.Empty());
    const bool bRank = m_eType >= ToNumber(FilterKind::Median) && m_eType <= ToNumber(FilterKind::Maximum);
    if (!bKernel && !bRank) return false;
    CheckPair(cImage, cBuffer);
    // Unsharp is the blur, then twice the picture less the blur; Emboss is its kernel, then
    // the kernel's result plus 127 (AddImages' arguments: from = the buffer, to = the picture).
    const bool bUnsharp = IsFilterType(FilterKind::Unsharp), bEmboss = IsFilterType(FilterKind::Emboss);
    // Unsharp runs as Blur; the guard sets the type back however the run ends, also when a
    // listener throws from an event.
    struct RestoreUnsharp {
        cImageProcessDIB* pEngine;
        ~RestoreUnsharp() {
            if (pEngine != nullptr) pEngine->SetFilterType(FilterKind::Unsharp);
        }
    } cRestore{bUnsharp ? this : nullptr};
    if (bUnsharp) SetFilterType(FilterKind::Blur);
    const std::int32_t n = bRank ? 1 : m_cKernel.Half();
    bool bResult = true;
    if (detail::ActiveVectorTarget() == detail::VectorTarget::Scalar || !hasInside(cImage, n)) {
        // The plain sequence, the reference: filter into the buffer, then a pass that brings
        // the result back.
        copyBand(cImage, cBuffer, n, m_iThreads, StopRequest());
        bResult = bRank ? RankFilter(cImage, cBuffer, nullptr) : ApplyKernel(cImage, cBuffer, nullptr);
        if (bUnsharp) AddImages(cBuffer, cImage, -1, 0, 0, 0, 2, 0, 0, 0);
        else if (bEmboss) AddImages(cBuffer, cImage, 1, 127, 127, 127, 0, 0, 0, 0);
        else copyInside(cBuffer, cImage, n, m_iThreads, StopRequest());
    } else {
        // The same, with the result brought back tile by tile while it is in the cache. A copy
        // leaves the picture's edge band as it is; an addition still combines it, with the
        // band's own pixels as the filter's output there.
        const detail::PixelPlane cPicture = detail::planeOf(cImage), cWork = detail::planeOf(cBuffer);
        if (bUnsharp || bEmboss) copyBand(cImage, cBuffer, n, m_iThreads, StopRequest());
        detail::WriteBack cBack =
            bUnsharp ? detail::AddBack(cWork, cPicture, n, m_lStripWidth, -1, 2, 0)
                     : (bEmboss ? detail::AddBack(cWork, cPicture, n, m_lStripWidth, 1, 0, 127)
                                : detail::CopyBack(cWork, cPicture, n, m_lStripWidth));
        cBack.bThroughRing = detail::RingPays(m_iThreads);
        cBack.cStop = StopRequest();
        bResult = bRank ? RankFilter(cImage, cBuffer, &cBack) : ApplyKernel(cImage, cBuffer, &cBack);
        cBack.Frames(m_iThreads);
    }
    return bResult;
}

// A filter reads cFrom and writes cTo; with pBack, its tiles also bring their results back
// into cFrom as they go (the caller finishes with pBack->Frames).
bool cImageProcessDIB::ApplyKernel(const cDIBSection& cFrom, cDIBSection& cTo, const detail::WriteBack* pBack) {
    const std::uint32_t lStart = host::timeGetTime();
    const std::int32_t lWidth = cFrom.Width();
    const std::int32_t n = m_cKernel.Half();
    const detail::PreparedKernel cKernel(m_cKernel, m_lWeight, cFrom.BytesPerScanLine());
    RaiseInitProgress(3 * (lWidth - n - 1));
    const detail::PixelPlane cSrc = detail::planeOf(cFrom), cDst = detail::planeOf(cTo);
    detail::RunColumnStrips(
        n, lWidth - n, m_lStripWidth, cFrom.Height(), m_iThreads,
        [&](std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
            auto compute = [&](std::int32_t a, std::int32_t b, const detail::PixelPlane& cOut) {
                detail::convolveColumns(cSrc, cOut, cKernel, x0, x1, a, b);
            };
            if (pBack != nullptr) detail::ComputeTileAndWriteBack(*pBack, x0, x1, r0, r1, compute);
            else compute(r0, r1, cDst);
        },
        [&](std::int32_t x) { RaiseProgress(3 * x); }, StopRequest());
    RaiseComplete(host::ElapsedMs(lStart));
    return true;
}

bool cImageProcessDIB::RankFilter(const cDIBSection& cFrom, cDIBSection& cTo, const detail::WriteBack* pBack) {
    const std::uint32_t lStart = host::timeGetTime();
    const std::int32_t lWidth = cFrom.Width();
    RaiseInitProgress(3 * (lWidth - 2));
    const detail::Rank eRank =
        IsFilterType(FilterKind::Minimum) ? detail::Rank::Minimum
                                          : (IsFilterType(FilterKind::Maximum) ? detail::Rank::Maximum : detail::Rank::Median);
    const detail::PixelPlane cSrc = detail::planeOf(cFrom), cDst = detail::planeOf(cTo);
    detail::RunColumnStrips(
        1, lWidth - 1, m_lStripWidth, cFrom.Height(), m_iThreads,
        [&](std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
            auto compute = [&](std::int32_t a, std::int32_t b, const detail::PixelPlane& cOut) {
                detail::rankColumns(cSrc, cOut, eRank, x0, x1, a, b);
            };
            // A rank filter's tile runs in place, its answers written straight into the picture;
            // the write-back's way is left for a tile that can't have the memory for that.
            if (pBack != nullptr && detail::rankTileInPlace(pBack->cImage, pBack->cBuffer, eRank, x0, x1, r0, r1)) return;
            if (pBack != nullptr) detail::ComputeTileAndWriteBack(*pBack, x0, x1, r0, r1, compute);
            else compute(r0, r1, cDst);
        },
        [&](std::int32_t x) { RaiseProgress(3 * x); }, StopRequest());
    RaiseComplete(host::ElapsedMs(lStart));
    return true;
}

}  // namespace tintorel
