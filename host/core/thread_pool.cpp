#include "host/core/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

namespace tintorel::detail {

unsigned CoreCount() {
    const unsigned u = std::thread::hardware_concurrency();
    return u == 0 ? 1 : u;
}

ThreadPool::ThreadPool(unsigned uThreads) {
    for (unsigned i = 0; i < uThreads; ++i) m_threads.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void ThreadPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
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
    std::mutex mutex;
    std::condition_variable idle;
    int iActive = 0;
    std::exception_ptr pError;

    void Work() {
        for (;;) {
            const std::int64_t i0 = lNext.fetch_add(lChunk);
            if (i0 >= lCount || cStop.Requested()) break;
            try {
                (*pWork)(i0, std::min(i0 + lChunk, lCount));
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!pError) pError = std::current_exception();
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
    const std::int64_t lChunks = (lCount + lChunk - 1) / lChunk;
    const std::int64_t lThreads = std::min<std::int64_t>(
        {iThreads <= 0 ? std::int64_t{pool.Size()} : std::int64_t{iThreads}, lChunks, std::int64_t{pool.Size()}});
    if (lThreads <= 1) return runHere();
    auto run = std::make_shared<RangeRun>();
    run->lCount = lCount;
    run->lChunk = lChunk;
    run->pWork = &work;
    run->cStop = cStop;
    run->iActive = static_cast<int>(lThreads - 1);
    for (std::int64_t i = 1; i < lThreads; ++i)
        pool.Submit([run] {
            run->Work();
            std::lock_guard lock(run->mutex);
            if (--run->iActive == 0) run->idle.notify_all();
        });
    run->Work();
    std::unique_lock lock(run->mutex);
    run->idle.wait(lock, [&] { return run->iActive == 0; });
    if (run->pError) std::rethrow_exception(run->pError);
}

}  // namespace tintorel::detail
