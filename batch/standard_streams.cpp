/*
 * Keeps standard input and output usable for picture bytes even when the program was started with
 * some of them closed. HoldClosedStandardStreams runs first and records the missing streams in
 * g_aClosed. ReadStandardInput and WriteStandardOutput consult those flags before touching a
 * descriptor, since by then it may be /dev/null, which would otherwise read as empty or swallow
 * the output. System errors are turned into Error, except EINTR, which is retried.
 */
#include "batch/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/core/Error.h"

namespace tintorel::batch {
namespace {

bool g_aClosed[3] = {false, false, false};

}  // namespace

void HoldClosedStandardStreams() {
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        g_aClosed[fd] = true;
        const int iNull = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open takes the lowest free number, normally fd itself because lower ones were filled
        // first; only another number needs moving.
        if (iNull >= 0 && iNull != fd) {
            ::dup2(iNull, fd);
            ::close(iNull);
        }
    }
}

std::string ReadStandardInput(std::size_t uMaxBytes) {
    if (g_aClosed[STDIN_FILENO]) throw Error(errors::kFileAccess, kAppName, "cannot read standard input: it is closed");
    std::string sBytes;
    char aChunk[1 << 16];
    for (;;) {
        const ssize_t lRead = ::read(STDIN_FILENO, aChunk, sizeof aChunk);
        if (lRead < 0 && errno == EINTR) continue;
        if (lRead < 0)
            throw Error(errors::kFileAccess, kAppName, std::string("cannot read standard input: ") + std::strerror(errno));
        if (lRead == 0) return sBytes;
        // Subtracting avoids overflow, as sBytes never grows past uMaxBytes.
        if (static_cast<std::size_t>(lRead) > uMaxBytes - sBytes.size())
            throw Error(errors::kOutOfMemory, kAppName, "cannot read standard input: the picture is too large to open");
        sBytes.append(aChunk, static_cast<std::size_t>(lRead));
    }
}

void WriteStandardOutput(std::initializer_list<std::span<const std::uint8_t>> parts) {
    const auto fail = [](const char* sWhy) {
        throw Error(errors::kFileAccess, kAppName, std::string("cannot write to standard output: ") + sWhy);
    };
    if (g_aClosed[STDOUT_FILENO]) fail("it is closed");
    if (::isatty(STDOUT_FILENO)) fail("it is a terminal");
    for (std::span<const std::uint8_t> part : parts) {
        while (!part.empty()) {
            const ssize_t lDone = ::write(STDOUT_FILENO, part.data(), part.size());
            if (lDone < 0 && errno == EINTR) continue;
            if (lDone < 0) fail(std::strerror(errno));
            // A pipe may accept only part of the bytes, so the rest goes round again.
            part = part.subspan(static_cast<std::size_t>(lDone));
        }
    }
}

}  // namespace tintorel::batch
