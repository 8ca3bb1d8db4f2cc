#pragma once

#include <string>

namespace tintorel::host {

// A temporary file that a write is filling, created by mkstemp() from a template and
// registered for as long as the object lives, so that a termination signal can remove it.
// The path is copied into memory set aside at start, which a signal handler may read. No
// moment exists at which the file exists unregistered: the termination signals are held back
// on this thread while it is created, and a handler on another thread waits for the
// registration. Should every slot be taken, the file is made unregistered.
class PendingTempFile {
public:
    // sTemplate ends in "XXXXXX" and receives the file's name; fd() is -1 (errno set) when
    // the file could not be made.
    explicit PendingTempFile(std::string& sTemplate);
    ~PendingTempFile();   // forgets the file, which the owner has renamed or removed
    PendingTempFile(const PendingTempFile&) = delete;
    PendingTempFile& operator=(const PendingTempFile&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    int m_iSlot = -1;
};

// Removes every registered temporary file. Async-signal-safe: it only reads the set-aside
// memory and calls unlink().
void RemovePendingTempFiles() noexcept;

// Ignores SIGXFSZ, so that a write past the file-size limit fails with EFBIG and is reported
// like a full disk instead of killing the process.
void IgnoreFileSizeSignal();

// On SIGTERM, SIGHUP and SIGINT: removes the registered temporary files, then ends the
// process by that same signal (its default action), as if it had not been caught. A signal
// that was ignored when the process started stays ignored.
void RemovePendingTempFilesOnTermination();

}  // namespace tintorel::host
