#pragma once

#include <cstdint>

#include "engine/cImageProcessDIB.h"

namespace tintorel {

class DocumentHost;

// Relays a document's engine events to the main window's progress bar and status line.
//
// InitProgress(lMax): ProgressMax = lMax, ProgressValue = 0, ShowProgress = true.
// Progress(lPosition): ProgressValue = lPosition, but only when the bar's fill would move by
//   a pixel and at least kRepaintIntervalMs have passed since the bar last moved. The bar
//   repaints itself at once when its value moves, so this is what keeps the relay's cost to
//   a few dozen repaints a second.
// Complete(lTimeMs): ShowProgress = false, then the status "Complete.  Time = " + lTimeMs
//   with the other two panes unchanged.
class ProgressRelay : public cImageProcessDIBEvents {
public:
    static constexpr std::uint32_t kRepaintIntervalMs = 30;
    using Clock = std::uint32_t (*)();

    explicit ProgressRelay(DocumentHost& cHost, Clock fnClock = nullptr);

    void InitProgress(std::int32_t lMax) override;
    void Progress(std::int32_t lPosition) override;
    void Complete(std::int32_t lTimeMs) override;

private:
    int FillPixels(std::int32_t lPosition) const;

    DocumentHost& m_cHost;
    Clock m_fnClock;
    std::int32_t m_lMax = 0;
    int m_iPixels = 0;
    int m_iShownFill = 0;
    std::uint32_t m_uShownAt = 0;
};

}  // namespace tintorel
