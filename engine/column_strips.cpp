#include "engine/column_strips.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

#include "engine/column_events.h"
#include "host/core/thread_pool.h"

namespace tintorel::detail {
namespace {

// Strips as wide as most pictures: a strip's rows then follow each other in memory, one
// unbroken run that the processor's prefetchers stream, where a strip of 512 columns (a fresh
// run of 1.5 KB on every row) makes a 3 x 3 filter half as fast again. Wider pictures get
// several strips, each row of which is still a long run. Pictures are split into row bands
// as well, so that a single strip gives every thread work.
constexpr std::int32_t kDefaultStripWidth = 8192;

struct Geometry {
    std::int32_t lFirst, lEnd, lWidth, lRows, lBandRows, lStrips, lBands;

    std::int32_t StripStart(std::int32_t i) const { return lFirst + i * lWidth; }
    std::int32_t StripEnd(std::int32_t i) const {
        return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{StripStart(i)} + lWidth, lEnd));
    }
    std::int32_t BandStart(std::int32_t b) const { return b * lBandRows; }
    std::int32_t BandEnd(std::int32_t b) const {
        return static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{BandStart(b)} + lBandRows, lRows));
    }
    // Runs piece u: strip u / lBands, band u % lBands.
    void Compute(const TileWork& work, std::int64_t u) const {
        const std::int32_t i = static_cast<std::int32_t>(u / lBands), b = static_cast<std::int32_t>(u % lBands);
        work(StripStart(i), StripEnd(i), BandStart(b), BandEnd(b));
    }
    // The work in piece u, in pixels (columns alone when there are no rows), and in a column.
    std::int64_t Work(std::int64_t u) const {
        const std::int32_t i = static_cast<std::int32_t>(u / lBands), b = static_cast<std::int32_t>(u % lBands);
        return std::int64_t{StripEnd(i) - StripStart(i)} * (lRows == 0 ? 1 : BandEnd(b) - BandStart(b));
    }
    std::int64_t ColumnWork() const { return lRows == 0 ? 1 : lRows; }
};

// The state one multi-threaded run shares with its workers. Workers claim pieces in order and
// count the work they finish; the caller sleeps until that reaches lWakeAt, then raises the
// events the work done pays for. The counts are atomic and a worker calls the system only to
// wake the caller when it passes lWakeAt (or leaves): a lock taken after every piece would
// have fifteen threads queueing on it.
struct StripRun {
    Geometry g;
    const TileWork* pWork;
    StopCheck cStop;
    std::atomic<std::int64_t> lNext{0};
    std::atomic<bool> bStop{false};
    std::atomic<std::int64_t> lWorkDone{0};
    std::atomic<std::int64_t> lWakeAt{0};
    std::atomic<int> iActiveWorkers{0};
    std::atomic<std::uint32_t> uSignals{0};   // what the caller sleeps on
    std::mutex errorMutex;
    std::exception_ptr pError;                 // guarded by errorMutex
    std::atomic<bool> bFailed{false};

    void Signal() {
        uSignals.fetch_add(1);
        uSignals.notify_one();
    }

    void Work() {
        const std::int64_t lPieces = std::int64_t{g.lStrips} * g.lBands;
        for (;;) {
            const std::int64_t u = lNext.fetch_add(1);
            if (u >= lPieces || bStop.load() || cStop.Requested()) break;
            try {
                g.Compute(*pWork, u);
            } catch (...) {
                {
                    std::lock_guard lock(errorMutex);
                    if (!pError) pError = std::current_exception();
                }
                bFailed = true;
                bStop = true;
                Signal();
                continue;
            }
            const std::int64_t lWork = g.Work(u);
            if (lWorkDone.fetch_add(lWork) + lWork >= lWakeAt.load()) Signal();
        }
        if (iActiveWorkers.fetch_sub(1) == 1) iActiveWorkers.notify_all();
        Signal();
    }

    // Until the work done reaches lWakeAt, a worker fails, or none is left. With a core to
    // spare (fewer workers than cores) it looks for a while first, since a sleeping caller
    // takes the system tens of microseconds to wake; otherwise looking would take a
    // worker's core.
    bool bLook = false;
    void WaitForWork() {
        auto ready = [&] { return lWorkDone.load() >= lWakeAt.load() || bFailed.load() || iActiveWorkers.load() == 0; };
        if (bLook && LookForAWhile(ready)) return;
        for (;;) {
            const std::uint32_t uSeen = uSignals.load();
            if (ready()) return;
            uSignals.wait(uSeen);
        }
    }
};

}  // namespace

std::int32_t StripWidthOf(std::int32_t lStripWidth) { return lStripWidth > 0 ? lStripWidth : kDefaultStripWidth; }

void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth, std::int32_t lRows,
                     int iThreads, const TileWork& computeTile, const std::function<void(std::int32_t)>& onColumnDone,
                     StopCheck cStop) {
    if (lFirst >= lEnd) return;
    Geometry g{};
    g.lFirst = lFirst;
    g.lEnd = lEnd;
    g.lWidth = StripWidthOf(lStripWidth);
    g.lRows = std::max<std::int32_t>(lRows, 0);
    g.lBandRows = kBandRows;
    g.lStrips = static_cast<std::int32_t>((std::int64_t{lEnd} - lFirst + g.lWidth - 1) / g.lWidth);
    g.lBands = std::max<std::int32_t>(1, static_cast<std::int32_t>((std::int64_t{g.lRows} + kBandRows - 1) / kBandRows));
    const std::int64_t lPieces = std::int64_t{g.lStrips} * g.lBands;
    // One thread asked for: the pool is not even started.
    ThreadPool* pPool = iThreads == 1 ? nullptr : &ThreadPool::Shared();
    const unsigned uWanted = iThreads <= 0 ? pPool->Size() : static_cast<unsigned>(iThreads);
    const unsigned uWorkers =
        pPool == nullptr ? 1 : static_cast<unsigned>(std::min<std::int64_t>({std::int64_t{uWanted}, lPieces, pPool->Size()}));

    ColumnEvents events(lFirst, lEnd, g.ColumnWork(), onColumnDone, cStop);
    if (uWanted <= 1 || uWorkers <= 1) {
        // The plain loop on the calling thread: the reference every thread count reproduces.
        std::int64_t lDone = 0;
        for (std::int64_t u = 0; u < lPieces && !cStop.Requested(); ++u) {
            g.Compute(computeTile, u);
            events.CatchUp(lDone += g.Work(u));
        }
        return;
    }

    auto run = std::make_shared<StripRun>();
    run->g = g;
    run->pWork = &computeTile;
    run->cStop = cStop;
    run->lWakeAt = events.WakeAt(0);
    run->iActiveWorkers = static_cast<int>(uWorkers);
    run->bLook = uWorkers < CoreCount();
    pPool->SubmitCopies(uWorkers, [run] { run->Work(); });

    // Waits until every worker has left the run, so nothing refers to the caller's frame.
    auto joinWorkers = [&] {
        run->bStop = true;
        WaitForZero(run->iActiveWorkers);
    };
    try {
        std::int64_t lDone = 0;
        // A stop ends the workers, and the last to leave wakes the caller.
        while (!events.Finished()) {
            run->lWakeAt = events.WakeAt(lDone);
            run->WaitForWork();
            if (run->bFailed) break;
            // Read in this order: once no worker is left, the work they counted is all there.
            const bool bWorkersLeft = run->iActiveWorkers.load() > 0;
            lDone = run->lWorkDone.load();
            events.CatchUp(lDone);
            if (!bWorkersLeft) break;
        }
    } catch (...) {
        joinWorkers();
        throw;
    }
    joinWorkers();
    if (run->pError) std::rethrow_exception(run->pError);
}

void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth, int iThreads,
                     const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                     const std::function<void(std::int32_t)>& onColumnDone, StopCheck cStop) {
    RunColumnStrips(
        lFirst, lEnd, lStripWidth, 0, iThreads,
        [&](std::int32_t x0, std::int32_t x1, std::int32_t, std::int32_t) { computeStrip(x0, x1); }, onColumnDone, cStop);
}

}  // namespace tintorel::detail
