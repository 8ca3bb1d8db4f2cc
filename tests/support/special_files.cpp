/*
 * Runs each end of a named pipe on its own thread and makes a device node for tests. Opening a
 * pipe blocks until the other end is opened too, so Finish and the PipeWriter destructor briefly
 * open the opposite end before they join.
 */
#include "support/special_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tintorel::test {

PipeReader::PipeReader(std::string sPath) : m_sPath(std::move(sPath)), m_thread([this] { Read(); }) {}

std::string PipeReader::Finish() {
    const int fd = ::open(m_sPath.c_str(), O_WRONLY | O_NONBLOCK);
    // Closed before the join: while this write end stays open, the reader's read() would never
    // report the end.
    if (fd >= 0) ::close(fd);
    m_thread.join();
    return m_sBytes;
}

void PipeReader::Read() {
    const int fd = ::open(m_sPath.c_str(), O_RDONLY);
    if (fd < 0) return;
    char aChunk[65536];
    for (ssize_t n; (n = ::read(fd, aChunk, sizeof aChunk)) > 0;) m_sBytes.append(aChunk, static_cast<std::size_t>(n));
    ::close(fd);
}

PipeWriter::PipeWriter(std::string sPath, std::string sBytes)
    : m_sPath(std::move(sPath)), m_sBytes(std::move(sBytes)), m_thread([this] { Write(); }) {}

PipeWriter::~PipeWriter() {
    const int fd = ::open(m_sPath.c_str(), O_RDONLY | O_NONBLOCK);
    m_thread.join();
    // Closed only after the join, so a writer just reaching its open() still finds a reader.
    if (fd >= 0) ::close(fd);
}

void PipeWriter::Write() {
    // A reader that leaves early makes the write fail rather than end the test by SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The mask applies to this thread alone.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int fd = ::open(m_sPath.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (std::size_t uDone = 0; uDone < m_sBytes.size();) {
        const ssize_t n = ::write(fd, m_sBytes.data() + uDone, m_sBytes.size() - uDone);
        if (n <= 0) break;
        // write() may take only part of the bytes, so the next round continues from uDone.
        uDone += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

std::string MakeNullDevice(const std::string& sPath) {
    if (::mknod(sPath.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        return std::string("making a device node is not permitted here: ") + std::strerror(errno);
    // Creating the node can succeed where opening it is refused, so only a trial open shows that
    // it works.
    const int fd = ::open(sPath.c_str(), O_WRONLY);
    if (fd < 0) return "device nodes can't be opened in this folder: " + std::string(std::strerror(errno));
    ::close(fd);
    return "";
}

}  // namespace tintorel::test
