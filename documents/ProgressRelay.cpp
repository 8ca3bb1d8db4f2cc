/*
 * Turns engine events into updates of the host's progress bar and status line. InitProgress sets
 * the range and the starting point that Progress measures its pixel and time limits against, and
 * Complete hides the bar.
 */
#include "documents/ProgressRelay.h"

#include <QString>

#include "documents/DocumentHost.h"
#include "host/core/clock.h"

namespace tintorel {

ProgressRelay::ProgressRelay(DocumentHost& cHost, Clock fnClock)
    : m_cHost(cHost), m_fnClock(fnClock != nullptr ? fnClock : &host::timeGetTime) {}

void ProgressRelay::InitProgress(std::int32_t lMax) {
    m_lMax = lMax;
    m_cHost.SetProgressMax(lMax);
    m_cHost.SetProgressValue(0);
    m_cHost.SetShowProgress(true);
    // Read after the bar is shown, and only once per run: the fill is worked out for this width
    // until the next InitProgress.
    m_iPixels = m_cHost.ProgressPixels();
    m_iShownFill = FillPixels(0);
    m_uShownAt = m_fnClock();
}

void ProgressRelay::Progress(std::int32_t lPosition) {
    const int iFill = FillPixels(lPosition);
    if (iFill == m_iShownFill) return;
    const std::uint32_t uNow = m_fnClock();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms. A
    // skipped move leaves m_iShownFill alone, so a later call tries again.
    if (uNow - m_uShownAt < kRepaintIntervalMs) return;
    m_iShownFill = iFill;
    m_uShownAt = uNow;
    m_cHost.SetProgressValue(lPosition);
}

void ProgressRelay::Complete(std::int32_t lTimeMs) {
    m_cHost.SetShowProgress(false);
    m_cHost.SetStatus(QStringLiteral("Complete.  Time = ") + QString::number(lTimeMs), QStringLiteral("#"),
                      QStringLiteral("#"));
}

int ProgressRelay::FillPixels(std::int32_t lPosition) const {
    if (m_lMax <= 0 || m_iPixels <= 0) return lPosition > 0 ? 1 : 0;
    // The product is taken in 64 bits so that large positions don't overflow. Position 503 of 1000
    // on 200 pixels gives 100.
    const std::int64_t l = std::int64_t{lPosition} * m_iPixels / m_lMax;
    return static_cast<int>(l < 0 ? 0 : (l > m_iPixels ? m_iPixels : l));
}

}  // namespace tintorel
