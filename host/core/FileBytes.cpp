#include "host/core/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tintorel::host {
namespace {

class Descriptor {
public:
    explicit Descriptor(int iFd) : m_iFd(iFd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_iFd >= 0) ::close(m_iFd);
    }
    int Get() const { return m_iFd; }

private:
    int m_iFd;
};

FileBytes failed(FileRead eResult, int iErrno = 0) { return FileBytes{eResult, iErrno, {}}; }

// Reads up to uCount bytes at pTo, retrying after signals; -1 (errno set) on failure.
ssize_t readSome(int iFd, char* pTo, std::size_t uCount) {
    for (;;) {
        const ssize_t n = ::read(iFd, pTo, uCount);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

namespace detail {

// One byte more than the size is asked for, so that growth shows too.
FileBytes ReadRegularFile(int iFd, std::size_t uSize) {
    FileBytes result;
    result.sBytes.resize(uSize + 1);
    std::size_t uDone = 0;
    while (uDone < uSize + 1) {
        const ssize_t n = readSome(iFd, result.sBytes.data() + uDone, uSize + 1 - uDone);
        if (n < 0) return failed(FileRead::kNoAccess, errno);
        if (n == 0) break;
        uDone += static_cast<std::size_t>(n);
    }
    if (uDone != uSize) return failed(FileRead::kChanged);
    result.sBytes.resize(uSize);
    return result;
}

}  // namespace detail

namespace {

// A stream (or a file that doesn't tell its size) read to its end in chunks.
FileBytes readStream(int iFd, std::size_t uMaxBytes) {
    FileBytes result;
    char aChunk[65536];
    for (;;) {
        const ssize_t n = readSome(iFd, aChunk, sizeof aChunk);
        if (n < 0) return failed(FileRead::kNoAccess, errno);
        if (n == 0) return result;
        if (static_cast<std::size_t>(n) > uMaxBytes - result.sBytes.size()) return failed(FileRead::kTooLarge);
        result.sBytes.append(aChunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

FileBytes ReadFileBytes(const std::string& sPath, std::size_t uMaxBytes) {
    // A NUL inside the name would make open() see a different, shorter one.
    if (sPath.empty() || sPath.find('\0') != std::string::npos) return failed(FileRead::kNotFound, ENOENT);
    const Descriptor fd(::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) {
        const int iErrno = errno;
        if (iErrno == ENOENT || iErrno == ENOTDIR) return failed(FileRead::kNotFound, iErrno);
        if (iErrno == EISDIR) return failed(FileRead::kFolder);
        return failed(FileRead::kNoAccess, iErrno);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return failed(FileRead::kNoAccess, errno);
    if (S_ISDIR(st.st_mode)) return failed(FileRead::kFolder);
    if (S_ISREG(st.st_mode)) {
        const auto uSize = static_cast<std::size_t>(st.st_size);
        if (uSize > uMaxBytes) return failed(FileRead::kTooLarge);
        // Some files (those of /proc, for one) give their size as 0 and still hold bytes.
        return uSize > 0 ? detail::ReadRegularFile(fd.Get(), uSize) : readStream(fd.Get(), uMaxBytes);
    }
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return readStream(fd.Get(), uMaxBytes);
    return failed(FileRead::kNoAccess, ENODEV);
}

}  // namespace tintorel::host
