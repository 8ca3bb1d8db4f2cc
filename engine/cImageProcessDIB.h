#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/Kernel.h"
#include "engine/filter_types.h"
#include "host/core/stop_check.h"
#include "pixel/cDIBSection.h"

namespace tintorel {

class cPalette;
namespace host {
class RandomStream;
}
namespace detail {
struct WriteBack;

// A stop request that may be set from any thread. A copy of an engine starts without one.
struct StopFlag {
    std::atomic<bool> bSet{false};
    StopFlag() = default;
    StopFlag(const StopFlag&) {}
    StopFlag& operator=(const StopFlag&) { return *this; }
};
}

// Where a buffer lies in a larger picture: its column 0 is the picture's column lLeft, its
// memory row 0 the picture's memory row lBottom; lWidth and lHeight are the picture's size.
struct PicturePlace {
    std::int32_t lLeft = 0, lBottom = 0, lWidth = 0, lHeight = 0;
};

// Receives an engine's events, synchronously, on the thread that called the operation.
// Positions are byte offsets within a row (3 x column); lMax is the last position that
// the operation will report. Progress(3 x) comes once the work done amounts to the columns
// up to x; on worker threads those very columns may still be unfinished.
class cImageProcessDIBEvents {
public:
    virtual ~cImageProcessDIBEvents() = default;
    virtual void InitProgress(std::int32_t /*lMax*/) {}
    virtual void Progress(std::int32_t /*lPosition*/) {}
    virtual void Complete(std::int32_t /*lTimeMs*/) {}
};

// Error numbers of the engine, source "tintorel.cImageProcess".
namespace engine_errors {
inline constexpr std::int32_t kInvalidSize = static_cast<std::int32_t>(0x80040519u);
inline constexpr std::int32_t kInvalidType = static_cast<std::int32_t>(0x8004051Au);
inline constexpr std::int32_t kNoPixels = static_cast<std::int32_t>(0x8004051Bu);
inline constexpr std::int32_t kSizeMismatch = static_cast<std::int32_t>(0x8004051Cu);
inline constexpr std::int32_t kEmptyPalette = static_cast<std::int32_t>(0x8004051Du);
}  // namespace engine_errors

// The image-processing engine: one filter definition (type, square kernel, weight) and the
// pixel operations. Operations work in place on the caller's buffers and check them first:
// a buffer without pixels, or two buffers of different sizes, raise a numbered error before
// any event is raised or any pixel is touched.
//
// A work buffer handed to an operation beside the picture is scratch space of the picture's
// size: the result is the picture, and what an operation leaves in the work buffer is not
// part of it (it is never shown, saved or copied), unless the operation says so below. The
// filters, the negative and the combinations write the work buffer as little as they can.
//
// Filter types: the numbers of FilterType (engine/filter_types.h).
class cImageProcessDIB {
public:
    cImageProcessDIB() = default;

    void SetListener(cImageProcessDIBEvents* pListener) { m_pListener = pListener; }

    // 1..13; another value raises 0x8004051A and leaves the state as it was. Types 1 to 8
    // build their kernel; 7 and 9 to 12 only reset the weight to 0; 13 changes nothing.
    void SetFilterType(std::int32_t eType);
    void SetFilterType(tintorel::FilterType eType) { SetFilterType(ToNumber(eType)); }
    std::int32_t FilterType() const { return m_eType; }
    bool IsFilterType(tintorel::FilterType eType) const { return m_eType == ToNumber(eType); }

    // An odd size from 3 to 9; clears the kernel to zeros and leaves the weight.
    std::int32_t FilterArraySize() const { return m_cKernel.Size(); }
    void SetFilterArraySize(std::int32_t lSize);

    // The whole kernel. Setting one checks its size as SetFilterArraySize does (same errors,
    // state unchanged on failure) and leaves the weight.
    const Kernel& FilterKernel() const { return m_cKernel; }
    void SetFilterKernel(const Kernel& cKernel);

    // The kernel's At(iX, iY) (Kernel.h says which way each offset runs). Outside the
    // kernel a read gives 0 and a write is ignored.
    std::int32_t FilterValue(std::int32_t iX, std::int32_t iY) const;
    void SetFilterValue(std::int32_t iX, std::int32_t iY, std::int32_t lValue);

    std::int32_t FilterWeight() const { return m_lWeight; }
    void SetFilterWeight(std::int32_t lWeight) { m_lWeight = lWeight; }

    // Runs the current filter over cImage, with cBuffer as scratch space of the same size.
    // The result is in cImage; cBuffer is left holding parts of the filter's output, or
    // whatever it held. False (and nothing touched) for type 12, no type, or type 13 without
    // a kernel. The results reach cImage while the filter runs, so a listener that throws
    // from an event leaves cImage part filtered.
    bool ProcessImage(cDIBSection& cImage, cDIBSection& cBuffer);

    // Per pixel, cTo keeps the darker (AddLightest) or the lighter (AddDarkest) of the two,
    // by the key 71 blue + 707 green + 222 red. No events.
    void AddLightest(const cDIBSection& cFrom, cDIBSection& cTo);
    void AddDarkest(const cDIBSection& cFrom, cDIBSection& cTo);

    // cTo = lToMultiplier x (cTo + to offset) + lFromMultiplier x (cFrom + from offset),
    // clamped to 0..255, per channel. The offsets named R apply to the first byte (blue) and
    // those named B to the third (red). Computed exactly, whatever the 32-bit arguments.
    // No events; the result is always False.
    bool AddImages(const cDIBSection& cFrom, cDIBSection& cTo, std::int32_t lFromMultiplier,
                   std::int32_t lFromOffsetR, std::int32_t lFromOffsetG, std::int32_t lFromOffsetB,
                   std::int32_t lToMultiplier, std::int32_t lToOffsetR, std::int32_t lToOffsetG,
                   std::int32_t lToOffsetB);

    // Error diffusion to pure black and white; both buffers end holding the result.
    void BlackAndWhite(cDIBSection& cFrom, cDIBSection& cTo);
    // Nearest palette colour with error diffusion; both buffers end holding the result.
    void ApplyPalette(cDIBSection& cFrom, cDIBSection& cTo, const cPalette& cPal);
    void GrayScale(cDIBSection& cTo);
    void AddNoise(cDIBSection& cTo, std::int32_t lPercent, bool bRandom);
    // AddNoise on a part of a picture: cTo holds the picture's pixels at tPlace, and gets the
    // noise that AddNoise drawing from cRandom gives those pixels of the whole picture.
    void AddNoiseAt(cDIBSection& cTo, std::int32_t lPercent, bool bRandom, const host::RandomStream& cRandom,
                    const PicturePlace& tPlace);
    void Fade(cDIBSection& cTo, std::int32_t lAmount);
    void Lighten(cDIBSection& cTo, std::int32_t lAmount);
    void Colourise(cDIBSection& cTo, float fHue, float fSaturation);

    // Worker threads for the operations that can split their work (0: all cores), and the
    // width in columns of the strips the work is split into (0: the engine's choice). Neither
    // changes a result or an event.
    void SetThreadCount(int iThreads) { m_iThreads = iThreads; }
    int ThreadCount() const { return m_iThreads; }
    void SetStripWidth(std::int32_t lColumns) { m_lStripWidth = lColumns; }
    std::int32_t StripWidth() const { return m_lStripWidth; }

    // A request, from any thread, that the running operation stop. Every operation checks it
    // between its pieces of work (tiles, strips, bands of rows), on every thread, so a stop
    // takes effect within about one piece's time; one requested before an operation begins
    // stops it at its first check. A stopped operation returns normally (no exception, the
    // value it returns when it runs to the end), raises no event once it has seen the request
    // (no further Progress, no Complete; a request made from an event is seen at once), and
    // leaves its buffers part written: the caller that asked keeps what it needs to put the
    // picture back (OperationTable.h says which operations leave it as it was). The request
    // stays until ResetStop, so StopRequested() once an operation has returned says whether
    // it was stopped; a request that came after its last check found the work done (and may
    // have come after Complete), and the caller may put the picture back all the same.
    // Without a request, every result and every event is what it is in a run that never looks.
    void RequestStop() { m_cStop.bSet.store(true, std::memory_order_relaxed); }
    void ResetStop() { m_cStop.bSet.store(false, std::memory_order_relaxed); }
    bool StopRequested() const { return m_cStop.bSet.load(std::memory_order_relaxed); }
    // The request, for the loops to check.
    StopCheck StopRequest() const { return StopCheck(m_cStop.bSet); }

    // Event helpers for the workers; after a stop request they raise nothing.
    void RaiseInitProgress(std::int32_t lMax) const;
    void RaiseProgress(std::int32_t lPosition) const;
    void RaiseComplete(std::int32_t lTimeMs) const;

    // Raise the engine's numbered errors for a buffer without pixels or two of unequal size.
    static void CheckBuffer(const cDIBSection& cBuffer);
    static void CheckPair(const cDIBSection& cA, const cDIBSection& cB);

private:
    void BuildStandardKernel();
    bool RankFilter(const cDIBSection& cFrom, cDIBSection& cTo, const detail::WriteBack* pBack);
    bool ApplyKernel(const cDIBSection& cFrom, cDIBSection& cTo, const detail::WriteBack* pBack);

    Kernel m_cKernel;
    std::int32_t m_lWeight = 0;
    std::int32_t m_eType = 0;
    cImageProcessDIBEvents* m_pListener = nullptr;
    int m_iThreads = 0;
    std::int32_t m_lStripWidth = 0;
    detail::StopFlag m_cStop;
};

// Copies every pixel of cFrom into cTo (same size, checked by the caller): one whole-buffer
// transfer, split over iThreads threads (0: one per core), in pieces of a megabyte; a stop
// request in cStop ends it between pieces.
void CopyBuffer(const cDIBSection& cFrom, cDIBSection& cTo, int iThreads = 0, StopCheck cStop = {});

// The kernel and weight that SetFilterType builds for a filter type (1 to 13, as there).
KernelParams StandardKernel(std::int32_t eType);

}  // namespace tintorel
