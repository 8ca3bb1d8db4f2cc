#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/core/stop_check.h"

namespace tintorel::detail {

// A fixed set of worker threads that run submitted jobs in the order they were submitted.
// One pool serves every engine in the process; it starts with the first job and its
// threads end with the program.
class ThreadPool {
public:
    explicit ThreadPool(unsigned uThreads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Submit(std::function<void()> job);
    unsigned Size() const { return static_cast<unsigned>(m_threads.size()); }

    // The shared pool, with one thread per core.
    static ThreadPool& Shared();

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_bStopping = false;
    std::vector<std::thread> m_threads;
};

// The number of cores, at least 1.
unsigned CoreCount();

// Runs work(i0, i1) over [0, lCount) in chunks of lChunk, on up to iThreads threads (0: one
// per core; 1: the calling thread alone), the calling thread taking its share. For work
// whose chunks are independent and that raises no events. Rethrows the first exception
// once every thread has let go. Once cStop is requested no further chunk starts; the call
// returns when the chunks under way are done.
void ParallelRanges(std::int64_t lCount, std::int64_t lChunk, int iThreads,
                    const std::function<void(std::int64_t, std::int64_t)>& work, StopCheck cStop = {});

}  // namespace tintorel::detail
