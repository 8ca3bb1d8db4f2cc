/*
 * Maps zeroed blocks and gives them back on one background thread. UnmapLater queues a block and
 * wakes the thread, which takes the whole queue and unmaps it with the mutex released. Two running
 * counts under that mutex tell WaitForUnmapping when the blocks queued before it are gone.
 */
#include "host/core/large_memory.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <sys/mman.h>

namespace tintorel::host {
namespace {

class Unmapper {
public:
    // Never destroyed: memory may be given back during the program's exit.
    static Unmapper& Shared() {
        static Unmapper* p = new Unmapper;
        return *p;
    }

    void Add(std::uint8_t* p, std::size_t uBytes) noexcept {
        try {
            std::lock_guard lock(m_mutex);
            if (!m_bStarted) {
                // The new thread waits for m_mutex until the block is queued. If it can't start,
                // m_bStarted stays false and the next call tries again.
                std::thread([this] { Run(); }).detach();
                m_bStarted = true;
            }
            // Queued before it is counted: a failed insertion must not raise m_uAdded, or Wait
            // would never reach its target.
            m_pending.emplace_back(p, uBytes);
            ++m_uAdded;
        } catch (...) {
            ::munmap(p, uBytes);
            return;
        }
        // Run and Wait share this condition, so waking just one thread could miss the unmapper.
        m_changed.notify_all();
    }

    void Wait() {
        std::unique_lock lock(m_mutex);
        // Fixed on entry, so blocks added later don't raise the target.
        const std::uint64_t uTarget = m_uAdded;
        m_changed.wait(lock, [&] { return m_uDone >= uTarget; });
    }

private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return !m_pending.empty(); });
            std::deque<std::pair<std::uint8_t*, std::size_t>> batch;
            batch.swap(m_pending);
            lock.unlock();
            for (const auto& [p, uBytes] : batch) ::munmap(p, uBytes);
            lock.lock();
            m_uDone += batch.size();
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<std::uint8_t*, std::size_t>> m_pending;
    std::uint64_t m_uAdded = 0, m_uDone = 0;
    bool m_bStarted = false;
};

}  // namespace

std::uint8_t* MapZeroedMemory(std::size_t uBytes) {
    void* p = ::mmap(nullptr, uBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // With 2 MB pages, where the system offers them on request, first touches cost 512 times
    // fewer faults. Only a hint: without them nothing changes.
    ::madvise(p, uBytes, MADV_HUGEPAGE);
    return static_cast<std::uint8_t*>(p);
}

void UnmapLater(std::uint8_t* p, std::size_t uBytes) noexcept {
    if (p != nullptr) Unmapper::Shared().Add(p, uBytes);
}

void WaitForUnmapping() { Unmapper::Shared().Wait(); }

}  // namespace tintorel::host
