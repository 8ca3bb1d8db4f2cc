#pragma once

#include <cstdint>
#include <functional>

#include "host/core/stop_check.h"

namespace tintorel::detail {

// Raises an operation's column events, one per column from lFirst to lEnd - 1 in order, as
// its work gets done rather than as columns complete: pieces of work finish in any order
// over many columns at once, so a column is seldom complete before most of the picture is.
// The event of the k-th column (counting from 0) is raised once the work done amounts to k + 1
// whole columns of lColumnWork units each, in whatever pieces it was done; the last one
// therefore comes once all the work is done. A plain column-by-column loop thus raises each
// event right after its own column. Once cStop is requested no further event is raised.
class ColumnEvents {
public:
    ColumnEvents(std::int32_t lFirst, std::int32_t lEnd, std::int64_t lColumnWork,
                 const std::function<void(std::int32_t)>& onColumnDone, StopCheck cStop = {});

    // Raises, in order, every event not yet raised that lWorkDone units of work pay for.
    void CatchUp(std::int64_t lWorkDone);
    bool AllRaised() const { return m_lNext >= m_lEnd; }
    // Nothing more to raise: every event raised, or the run stopped.
    bool Finished() const { return AllRaised() || m_cStop.Requested(); }

    // The work at which a thread waiting for the others next needs to wake: enough for the
    // next event, and at least a 1/kWakesPerRun share of the run beyond lWorkSeen, so that a
    // run wakes its caller a bounded number of times however fine its pieces are.
    std::int64_t WakeAt(std::int64_t lWorkSeen) const;

    static constexpr std::int64_t kWakesPerRun = 1024;

private:
    std::int32_t m_lNext, m_lFirst, m_lEnd;
    std::int64_t m_lColumnWork;
    const std::function<void(std::int32_t)>& m_onColumnDone;
    StopCheck m_cStop;
};

}  // namespace tintorel::detail
