#include "engine/strip_wavefront.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <condition_variable>

#include "engine/column_events.h"
#include "host/core/thread_pool.h"

namespace tintorel::detail {
namespace {

// Strips a few hundred pixels wide: a 6000-pixel row gives a dozen threads work.
constexpr std::int32_t kDefaultStripWidth = 512;
// Rows a strip computes between two reports to the strip after it.
constexpr std::int32_t kStepRows = 16;

// What the workers of one run share: the next strip to take, per strip the rows done, and
// the pixels done over all strips, which wakes the caller once it reaches lWakeAt.
struct Wavefront {
    std::int32_t lWidth, lStrip, lRows, lStrips;
    const StripRows* pCompute;
    StopCheck cStop;
    std::atomic<std::int32_t> lNext{0};
    std::unique_ptr<std::atomic<std::int32_t>[]> rowsDone;
    std::atomic<std::int64_t> lPixelsDone{0};
    std::atomic<std::int64_t> lWakeAt{0};
    std::mutex mutex;
    std::condition_variable idle;
    int iActive = 0;   // guarded by mutex

    void Work() {
        for (;;) {
            const std::int32_t i = lNext.fetch_add(1);
            if (i >= lStrips) break;
            const std::int32_t x0 = i * lStrip, x1 = std::min(x0 + lStrip, lWidth);
            for (std::int32_t r0 = 0; r0 < lRows;) {
                std::int32_t r1 = std::min(r0 + kStepRows, lRows);
                if (i > 0) waitFor(i - 1, r1);
                // A stopped run gives up the rest of each strip at once, counted as done, so
                // every wait (the next strip's, the caller's) ends as it would.
                if (cStop.Requested()) r1 = lRows;
                else (*pCompute)(i, x0, x1, r0, r1);
                rowsDone[i].store(r1, std::memory_order_release);
                rowsDone[i].notify_all();
                // Sequentially consistent, as are the caller's store of lWakeAt and load of the
                // count: either it sees these pixels or this sees its new mark.
                const std::int64_t lStepPixels = std::int64_t{x1 - x0} * (r1 - r0);
                if (lPixelsDone.fetch_add(lStepPixels) + lStepPixels >= lWakeAt.load()) lPixelsDone.notify_all();
                r0 = r1;
            }
        }
        std::lock_guard lock(mutex);
        if (--iActive == 0) idle.notify_all();
    }

    // Until strip i has finished lRows rows. Strips are taken in order and each is worked to
    // its end, so the strip waited for is always being worked: the wait ends.
    void waitFor(std::int32_t i, std::int32_t lRowsNeeded) {
        for (std::int32_t lDone = rowsDone[i].load(std::memory_order_acquire); lDone < lRowsNeeded;
             lDone = rowsDone[i].load(std::memory_order_acquire))
            rowsDone[i].wait(lDone, std::memory_order_acquire);
    }

    // Until lPixels pixels are done over all strips; the pixels done then.
    std::int64_t waitForPixels(std::int64_t lPixels) {
        lWakeAt.store(lPixels);
        std::int64_t lDone = lPixelsDone.load();
        for (; lDone < lPixels; lDone = lPixelsDone.load()) lPixelsDone.wait(lDone);
        return lDone;
    }
};

}  // namespace

std::int32_t WavefrontStripWidth(std::int32_t lStripWidth) { return lStripWidth > 0 ? lStripWidth : kDefaultStripWidth; }

std::int32_t WavefrontStrips(std::int32_t lWidth, std::int32_t lStripWidth) {
    const std::int32_t lStrip = WavefrontStripWidth(lStripWidth);
    return lWidth <= 0 ? 0 : static_cast<std::int32_t>((std::int64_t{lWidth} + lStrip - 1) / lStrip);
}

void RunStripWavefront(std::int32_t lWidth, std::int32_t lStripWidth, std::int32_t lRows, int iThreads,
                       const StripRows& computeRows, const std::function<void(std::int32_t)>& onColumnDone,
                       StopCheck cStop) {
    const std::int32_t lStrip = WavefrontStripWidth(lStripWidth), lStrips = WavefrontStrips(lWidth, lStripWidth);
    if (lStrips == 0) return;
    // One thread asked for: the pool is not even started.
    ThreadPool* pPool = iThreads == 1 ? nullptr : &ThreadPool::Shared();
    const unsigned uWanted = iThreads <= 0 ? pPool->Size() : static_cast<unsigned>(iThreads);
    const unsigned uWorkers =
        pPool == nullptr ? 1 : static_cast<unsigned>(std::min<std::int64_t>({std::int64_t{uWanted}, lStrips, pPool->Size()}));
    // Without rows there is no work: every column's event is paid for at once.
    ColumnEvents events(0, lWidth, std::max(lRows, 1), onColumnDone, cStop);
    if (lRows <= 0) {
        events.CatchUp(std::int64_t{lWidth});
        return;
    }
    if (uWanted <= 1 || uWorkers <= 1) {
        // The plain order on the calling thread: each strip from the bottom row up.
        std::int64_t lPixels = 0;
        for (std::int32_t i = 0; i < lStrips; ++i) {
            const std::int32_t x0 = i * lStrip, x1 = std::min(x0 + lStrip, lWidth);
            for (std::int32_t r0 = 0; r0 < lRows; r0 += kStepRows) {
                if (cStop.Requested()) return;
                const std::int32_t r1 = std::min(r0 + kStepRows, lRows);
                computeRows(i, x0, x1, r0, r1);
                events.CatchUp(lPixels += std::int64_t{x1 - x0} * (r1 - r0));
            }
        }
        return;
    }
    auto run = std::make_shared<Wavefront>();
    run->lWidth = lWidth;
    run->lStrip = lStrip;
    run->lRows = lRows;
    run->lStrips = lStrips;
    run->pCompute = &computeRows;
    run->cStop = cStop;
    run->rowsDone = std::make_unique<std::atomic<std::int32_t>[]>(static_cast<std::size_t>(lStrips));
    for (std::int32_t i = 0; i < lStrips; ++i) run->rowsDone[i].store(0);
    run->lWakeAt.store(events.WakeAt(0));
    run->iActive = static_cast<int>(uWorkers);
    pPool->SubmitCopies(uWorkers, [run] { run->Work(); });

    auto joinWorkers = [&] {
        std::unique_lock lock(run->mutex);
        run->idle.wait(lock, [&] { return run->iActive == 0; });
    };
    try {
        for (std::int64_t lPixels = 0; !events.Finished();) {
            lPixels = run->waitForPixels(events.WakeAt(lPixels));
            events.CatchUp(lPixels);
        }
    } catch (...) {
        joinWorkers();
        throw;
    }
    joinWorkers();
}

}  // namespace tintorel::detail
