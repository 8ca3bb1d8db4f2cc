/*
 * Submit queues jobs under the mutex, and each worker loops in Work, taking them from the front
 * until the destructor stops the pool.
 */
#include "engine/thread_pool.h"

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
        // Set under the mutex, or a worker about to sleep could miss the wake-up and join would
        // hang.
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
            // Empty here means stopping, so jobs still queued at shutdown run first.
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs unlocked, so other workers can take jobs and a job may itself call Submit.
        job();
    }
}

ThreadPool& ThreadPool::Shared() {
    static ThreadPool pool(CoreCount());
    return pool;
}

}  // namespace tintorel::detail
