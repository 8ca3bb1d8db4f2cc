#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "host/core/stop_check.h"

namespace tintorel::detail {

// A fixed set of worker threads that run submitted jobs in the order they were submitted.
// One pool serves every engine in the process; it starts with the first job and its
// threads end with the program.
//
// The queue is guarded by a spin lock, held for a push or a pop only, and sleeping threads
// wait on a counter the system wakes them from directly: a batch of jobs wakes every thread
// at once, and no woken thread then sleeps again on a lock the others hold, each wake-up
// of which would cost tens of microseconds on a virtual machine.
class ThreadPool {
public:
    explicit ThreadPool(unsigned uThreads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // uCount runs of the same job, woken together.
    void SubmitCopies(unsigned uCount, const std::function<void()>& job);
    unsigned Size() const { return static_cast<unsigned>(m_threads.size()); }

    // The shared pool, with one thread per core.
    static ThreadPool& Shared();

private:
    void Work();
    bool RunOne();   // runs the next job, if there is one
    void Lock();
    void Unlock() { m_bLocked.store(false, std::memory_order_release); }

    std::atomic<bool> m_bLocked{false};
    std::deque<std::function<void()>> m_jobs;         // guarded by the spin lock
    std::atomic<std::uint32_t> m_uQueued{0};          // m_jobs.size(), read without the lock
    std::atomic<std::uint32_t> m_uSubmissions{0};     // what sleeping threads wait on
    std::atomic<bool> m_bStopping{false};
    std::vector<std::thread> m_threads;
};

// Whether ready() came true within 50 µs of looking (yielding the core meanwhile): a thread
// about to sleep until other threads finish looks first, since waking a sleeping thread takes
// the system tens of microseconds on a virtual machine.
template <class Ready>
bool LookForAWhile(const Ready& ready) {
    const auto start = std::chrono::steady_clock::now();
    while (!ready()) {
        if (std::chrono::steady_clock::now() - start >= std::chrono::microseconds(50)) return false;
        std::this_thread::yield();
    }
    return true;
}

// Waits until uValue, which other threads count down, is 0; the thread that brings it to 0
// calls notify_all on it. Looks for a while before sleeping, since the last of a batch of
// threads usually ends soon after the caller's own share.
void WaitForZero(const std::atomic<int>& uValue);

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
