#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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

}  // namespace tintorel::detail
