#include "host/core/pending_temp_files.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tintorel::host {
namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};

// A slot goes free -> creating (the owner makes the file and copies its name) -> armed ->
// free. A handler takes an armed slot by moving it to claimed, so the owner can never reuse
// the memory while the handler reads it; the process ends right after, so a claimed slot is
// never given back.
enum SlotState : int { kFree, kCreating, kArmed, kClaimed };

struct Slot {
    std::atomic<int> state{kFree};
    char aPath[PATH_MAX];
};

// Writes are few at a time: a save or two of the workbench, one of the batch.
constexpr int kSlots = 16;
Slot g_aSlots[kSlots];

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' states");

void removeAndEndBySignal(int iSignal) {
    RemovePendingTempFiles();
    // The handler was installed with SA_RESETHAND: the signal's action is the default again,
    // so the raised signal ends the process once the handler returns (or at once).
    ::raise(iSignal);
}

}  // namespace

PendingTempFile::PendingTempFile(std::string& sTemplate) {
    for (int i = 0; i < kSlots && m_iSlot < 0; ++i) {
        int iExpected = kFree;
        if (g_aSlots[i].state.compare_exchange_strong(iExpected, kCreating)) m_iSlot = i;
    }
    if (m_iSlot < 0) {
        m_fd = ::mkstemp(sTemplate.data());
        return;
    }
    // Held back here, a termination signal is handled on another thread, which waits while
    // the slot is being filled, or on this one once the file is registered.
    sigset_t held, previous;
    sigemptyset(&held);
    for (const int iSignal : kTerminationSignals) sigaddset(&held, iSignal);
    pthread_sigmask(SIG_BLOCK, &held, &previous);
    Slot& slot = g_aSlots[m_iSlot];
    m_fd = sTemplate.size() < PATH_MAX ? ::mkstemp(sTemplate.data()) : (errno = ENAMETOOLONG, -1);
    const int iError = errno;
    if (m_fd >= 0) {
        std::memcpy(slot.aPath, sTemplate.c_str(), sTemplate.size() + 1);
        slot.state.store(kArmed, std::memory_order_release);
    } else {
        slot.state.store(kFree, std::memory_order_release);
        m_iSlot = -1;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = iError;
}

PendingTempFile::~PendingTempFile() {
    if (m_iSlot < 0) return;
    int iExpected = kArmed;
    g_aSlots[m_iSlot].state.compare_exchange_strong(iExpected, kFree);
}

void RemovePendingTempFiles() noexcept {
    for (Slot& slot : g_aSlots) {
        // Being filled on another thread, which has the signals held back: a moment's wait.
        while (slot.state.load(std::memory_order_acquire) == kCreating) {
        }
        int iExpected = kArmed;
        if (slot.state.compare_exchange_strong(iExpected, kClaimed, std::memory_order_acquire)) ::unlink(slot.aPath);
    }
}

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void RemovePendingTempFilesOnTermination() {
    for (const int iSignal : kTerminationSignals) {
        // A signal ignored from the start stays ignored (nohup, a background job's SIGINT).
        struct sigaction tOld {};
        if (::sigaction(iSignal, nullptr, &tOld) == 0 && tOld.sa_handler == SIG_IGN) continue;
        struct sigaction tAction {};
        tAction.sa_handler = removeAndEndBySignal;
        sigemptyset(&tAction.sa_mask);
        tAction.sa_flags = SA_RESETHAND;
        ::sigaction(iSignal, &tAction, nullptr);
    }
}

}  // namespace tintorel::host
