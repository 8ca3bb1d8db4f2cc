/*
 * Runs jobs on worker threads that share one queue, and spreads index ranges over them in chunks.
 * ParallelRanges queues copies of one job around a shared RangeRun; the calling thread and the
 * copies claim chunks from its counter until none is left, and the caller then waits for the count
 * of active copies to reach zero. Idle workers sleep on the submission counter, which is raised
 * only after the jobs are queued.
 */
#include "host/core/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace tintorel::detail {

unsigned CoreCount() {
    const unsigned u = std::thread::hardware_concurrency();
    return u == 0 ? 1 : u;
}

ThreadPool::ThreadPool(unsigned uThreads) {
    for (unsigned i = 0; i < uThreads; ++i) m_threads.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
    // Set before the counter moves, so that a woken worker sees it. Workers still empty the queue
    // before they return.
    m_bStopping = true;
    m_uSubmissions.fetch_add(1);
    m_uSubmissions.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void ThreadPool::Lock() {
    while (m_bLocked.exchange(true, std::memory_order_acquire))
        while (m_bLocked.load(std::memory_order_relaxed)) std::this_thread::yield();
}

void ThreadPool::SubmitCopies(unsigned uCount, const std::function<void()>& job) {
    if (uCount == 0) return;
    Lock();
    unsigned uPushed = 0;
    try {
        for (; uPushed < uCount; ++uPushed) m_jobs.push_back(job);
    } catch (...) {
        // Takes back just this call's copies; m_uQueued has not been raised for them yet.
        m_jobs.erase(m_jobs.end() - uPushed, m_jobs.end());
        Unlock();
        throw;
    }
    m_uQueued.fetch_add(uCount);
    Unlock();
    m_uSubmissions.fetch_add(1);
    if (uCount == 1)
        m_uSubmissions.notify_one();
    else
        m_uSubmissions.notify_all();
}

bool ThreadPool::RunOne() {
    if (m_uQueued.load() == 0) return false;
    Lock();
    if (m_jobs.empty()) {
        Unlock();
        return false;
    }
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_uQueued.fetch_sub(1);
    // Released before the job runs, so that a job may itself submit more.
    Unlock();
    job();
    return true;
}

void ThreadPool::Work() {
    for (;;) {
        if (RunOne()) continue;
        // A submission between reading the count and waiting changes it, and the wait then
        // returns at once.
        const std::uint32_t uSeen = m_uSubmissions.load();
        // Looked at again after reading the counter: jobs submitted before that read would not end
        // the wait.
        if (m_uQueued.load() != 0) continue;
        if (m_bStopping) return;
        m_uSubmissions.wait(uSeen);
    }
}

void WaitForZero(const std::atomic<int>& uValue) {
    if (LookForAWhile([&] { return uValue.load() == 0; })) return;
    // A wait can end on a step from 3 to 2, so the value is tested again until it is 0.
    for (int i = uValue.load(); i != 0; i = uValue.load()) uValue.wait(i);
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(CoreCount());
    return pool;
}

namespace {

struct RangeRun {
    std::int64_t lCount, lChunk;
    const std::function<void(std::int64_t, std::int64_t)>* pWork;
    StopCheck cStop;
    std::atomic<std::int64_t> lNext{0};
    std::mutex mutex;              // guards pError
    std::atomic<int> iActive{0};   // pool threads still working
    std::exception_ptr pError;

    void Work() {
        for (;;) {
            // With lCount 10 and lChunk 4 the claims start at 0, 4 and 8, the last covering 8 to
            // 10; a thread that draws 12 stops.
            const std::int64_t i0 = lNext.fetch_add(lChunk);
            if (i0 >= lCount || cStop.Requested()) break;
            try {
                (*pWork)(i0, std::min(i0 + lChunk, lCount));
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!pError) pError = std::current_exception();
                // Puts the counter at the end so that no new chunk is claimed; chunks already
                // claimed still run.
                lNext = lCount;
            }
        }
    }
};

}  // namespace

void ParallelRanges(std::int64_t lCount, std::int64_t lChunk, int iThreads,
                    const std::function<void(std::int64_t, std::int64_t)>& work, StopCheck cStop) {
    if (lCount <= 0) return;
    if (lChunk <= 0) lChunk = 1;
    auto runHere = [&] {
        for (std::int64_t i0 = 0; i0 < lCount && !cStop.Requested(); i0 += lChunk) work(i0, std::min(i0 + lChunk, lCount));
    };
    // One thread asked for: the pool is not even started.
    if (iThreads == 1) return runHere();
    ThreadPool& pool = ThreadPool::Shared();
    // Rounded up, so 10 items in chunks of 4 count as 3 chunks and occupy at most 3 threads.
    const std::int64_t lChunks = (lCount + lChunk - 1) / lChunk;
    const std::int64_t lThreads = std::min<std::int64_t>(
        {iThreads <= 0 ? std::int64_t{pool.Size()} : std::int64_t{iThreads}, lChunks, std::int64_t{pool.Size()}});
    if (lThreads <= 1) return runHere();
    // Shared, because the last copy may still be inside notify_all() when the caller has seen 0
    // and returned.
    auto run = std::make_shared<RangeRun>();
    run->lCount = lCount;
    run->lChunk = lChunk;
    run->pWork = &work;
    run->cStop = cStop;
    // Set before submitting, since a copy may finish at once; the calling thread is not counted.
    run->iActive = static_cast<int>(lThreads - 1);
    pool.SubmitCopies(static_cast<unsigned>(lThreads - 1), [run] {
        run->Work();
        if (run->iActive.fetch_sub(1) == 1) run->iActive.notify_all();
    });
    run->Work();
    WaitForZero(run->iActive);
    if (run->pError) std::rethrow_exception(run->pError);
}

}  // namespace tintorel::detail
