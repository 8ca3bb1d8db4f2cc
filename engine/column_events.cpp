/*
 * Turns a running total of work into ordered column events: CatchUp raises those the total pays
 * for, WakeAt gives the total to wait for next.
 */
#include "engine/column_events.h"

#include <algorithm>

namespace tintorel::detail {

// The callback is held by reference, so it must outlive this object.
ColumnEvents::ColumnEvents(std::int32_t lFirst, std::int32_t lEnd, std::int64_t lColumnWork,
                           const std::function<void(std::int32_t)>& onColumnDone, StopCheck cStop)
    : m_lNext(lFirst), m_lFirst(lFirst), m_lEnd(std::max(lFirst, lEnd)), m_lColumnWork(std::max<std::int64_t>(lColumnWork, 1)),
      m_onColumnDone(onColumnDone), m_cStop(cStop) {}

void ColumnEvents::CatchUp(std::int64_t lWorkDone) {
    // Rounds down: 200 units at 64 per column pay for 3 events.
    const std::int64_t lPaid = std::min<std::int64_t>(lWorkDone / m_lColumnWork, std::int64_t{m_lEnd} - m_lFirst);
    // The position moves on before the listener runs, so an event that throws is not raised twice.
    while (m_lNext - m_lFirst < lPaid && !m_cStop.Requested()) m_onColumnDone(m_lNext++);
}

std::int64_t ColumnEvents::WakeAt(std::int64_t lWorkSeen) const {
    const std::int64_t lTotal = (std::int64_t{m_lEnd} - m_lFirst) * m_lColumnWork;
    const std::int64_t lNextEvent = (std::int64_t{m_lNext} - m_lFirst + 1) * m_lColumnWork;
    // For 2048 columns of 100 units with none done, max(100, 200) wakes at 200, paying for two
    // events.
    return std::min(lTotal, std::max(lNextEvent, lWorkSeen + lTotal / kWakesPerRun));
}

}  // namespace tintorel::detail
