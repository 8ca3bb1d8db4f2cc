#include "engine/column_strips.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/thread_pool.h"

namespace tintorel::detail {
namespace {

// Wide enough that per-strip overhead is negligible (and a strip's rows stay in the cache),
// narrow enough that a large picture has many more strips than threads and progress moves.
constexpr std::int32_t kDefaultStripWidth = 64;

// The state one multi-threaded run shares with its workers. Workers claim strips in order;
// the caller waits for strip i to be done before raising its columns' events.
struct StripRun {
    std::int32_t lFirst, lEnd, lWidth, lStrips;
    const std::function<void(std::int32_t, std::int32_t)>* pCompute;
    std::atomic<std::int32_t> lNext{0};
    std::atomic<bool> bStop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<char> done;   // guarded by mutex
    int iActiveWorkers = 0;   // guarded by mutex
    std::exception_ptr pError;

    void Work() {
        for (;;) {
            const std::int32_t i = lNext.fetch_add(1);
            if (i >= lStrips || bStop.load()) break;
            const std::int32_t x0 = lFirst + i * lWidth;
            const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x0} + lWidth, lEnd));
            try {
                (*pCompute)(x0, x1);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!pError) pError = std::current_exception();
                bStop = true;
            }
            std::lock_guard lock(mutex);
            done[static_cast<std::size_t>(i)] = 1;
            changed.notify_all();
        }
        std::lock_guard lock(mutex);
        --iActiveWorkers;
        changed.notify_all();
    }
};

}  // namespace

void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth, int iThreads,
                     const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                     const std::function<void(std::int32_t)>& onColumnDone) {
    if (lFirst >= lEnd) return;
    const std::int32_t lWidth = lStripWidth > 0 ? lStripWidth : kDefaultStripWidth;
    const std::int64_t lStrips64 = (std::int64_t{lEnd} - lFirst + lWidth - 1) / lWidth;
    const std::int32_t lStrips = static_cast<std::int32_t>(lStrips64);
    ThreadPool& pool = ThreadPool::Shared();
    const unsigned uWanted = iThreads <= 0 ? pool.Size() : static_cast<unsigned>(iThreads);
    const unsigned uWorkers = static_cast<unsigned>(std::min<std::int64_t>({std::int64_t{uWanted}, lStrips64, pool.Size()}));

    if (uWanted <= 1 || uWorkers <= 1) {
        // The plain loop on the calling thread: the reference every thread count reproduces.
        for (std::int32_t x0 = lFirst; x0 < lEnd;) {
            const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x0} + lWidth, lEnd));
            computeStrip(x0, x1);
            for (std::int32_t x = x0; x < x1; ++x) onColumnDone(x);
            x0 = x1;
        }
        return;
    }

    auto run = std::make_shared<StripRun>();
    run->lFirst = lFirst;
    run->lEnd = lEnd;
    run->lWidth = lWidth;
    run->lStrips = lStrips;
    run->pCompute = &computeStrip;
    run->done.assign(static_cast<std::size_t>(lStrips), 0);
    run->iActiveWorkers = static_cast<int>(uWorkers);
    for (unsigned i = 0; i < uWorkers; ++i) pool.Submit([run] { run->Work(); });

    // Waits until every worker has left the run, so nothing refers to the caller's frame.
    auto joinWorkers = [&] {
        run->bStop = true;
        std::unique_lock lock(run->mutex);
        run->changed.wait(lock, [&] { return run->iActiveWorkers == 0; });
    };
    try {
        for (std::int32_t i = 0; i < lStrips; ++i) {
            {
                std::unique_lock lock(run->mutex);
                run->changed.wait(lock, [&] { return run->done[static_cast<std::size_t>(i)] != 0 || run->pError; });
                if (run->pError) break;
            }
            const std::int32_t x0 = lFirst + i * lWidth;
            const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x0} + lWidth, lEnd));
            for (std::int32_t x = x0; x < x1; ++x) onColumnDone(x);
        }
    } catch (...) {
        joinWorkers();
        throw;
    }
    joinWorkers();
    if (run->pError) std::rethrow_exception(run->pError);
}

}  // namespace tintorel::detail
