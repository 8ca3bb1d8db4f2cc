#include "host/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/core/Error.h"
#include "host/core/pending_temp_files.h"

namespace tintorel::host {
namespace {

[[noreturn]] void fail(const std::string& sPath, const std::string& sWhy, std::int32_t lNumber = errors::kFileAccess) {
    throw Error(lNumber, kAppName, "cannot write '" + sPath + "': " + sWhy);
}

[[noreturn]] void fail(const std::string& sPath, int iErrno) {
    fail(sPath, std::strerror(iErrno), iErrno == ENOENT ? errors::kPathNotFound : errors::kFileAccess);
}

std::string folderOf(const std::string& sPath) {
    const auto uSlash = sPath.find_last_of('/');
    if (uSlash == std::string::npos) return ".";
    return uSlash == 0 ? "/" : sPath.substr(0, uSlash);
}

// Follows symbolic links to the file that a write should replace (which may not exist yet).
std::string resolveLinks(const std::string& sPath) {
    std::string sCurrent = sPath;
    for (int iHop = 0; iHop < 40; ++iHop) {
        struct stat st {};
        if (::lstat(sCurrent.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return sCurrent;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t lLength = ::readlink(sCurrent.c_str(), buffer.data(), buffer.size() - 1);
        if (lLength < 0) return sCurrent;
        std::string sTarget(buffer.data(), static_cast<std::size_t>(lLength));
        sCurrent = (!sTarget.empty() && sTarget[0] == '/') ? sTarget : folderOf(sCurrent) + "/" + sTarget;
    }
    throw Error(errors::kFileAccess, kAppName, "cannot write '" + sPath + "': " + std::strerror(ELOOP));
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t lDone = ::write(fd, bytes.data(), bytes.size());
        if (lDone < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(lDone));
    }
    return true;
}

bool isStream(mode_t uMode) { return S_ISCHR(uMode) || S_ISBLK(uMode) || S_ISFIFO(uMode); }

// A device or a pipe takes the bytes as they come, as cp writes into one: renaming a file
// over it would put a plain file where the device or the pipe was.
void writeIntoStream(const std::string& sPath, const std::string& sTarget,
                     std::initializer_list<std::span<const std::uint8_t>> parts) {
    // Opening a pipe waits for its reader, as for every program that writes into one.
    int fd;
    do {
        fd = ::open(sTarget.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail(sPath, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !isStream(st.st_mode)) {
        ::close(fd);
        fail(sPath, "it was replaced while it was opened");
    }
    int iError = 0;
    for (const auto& part : parts)
        if (!writeAll(fd, part)) {
            iError = errno;
            break;
        }
    if (::close(fd) != 0 && iError == 0 && errno != EINTR) iError = errno;
    if (iError != 0) fail(sPath, iError);
}

}  // namespace

unsigned FileCreationMask() {
    // Reading the mask means setting it for a moment: done once, so that saves on several
    // threads never see, or leave behind, the 0 set between.
    static const mode_t uMask = [] {
        const mode_t u = ::umask(0);
        ::umask(u);
        return u;
    }();
    return uMask;
}

void WriteFileAtomically(const std::string& sPath, std::initializer_list<std::span<const std::uint8_t>> parts,
                         unsigned uNewFileMode) {
    // A NUL inside the name would make the system see a different, shorter one.
    if (const auto uNul = sPath.find('\0'); uNul != std::string::npos) fail(sPath.substr(0, uNul), EINVAL);
    const std::string sTarget = resolveLinks(sPath);
    const std::string sFolder = folderOf(sTarget);
    const std::string sBase = sTarget.substr(sTarget.find_last_of('/') + 1);

    // Keep an existing file's permissions; a new file gets the asked ones less the umask.
    mode_t uMode;
    struct stat st {};
    if (::stat(sTarget.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) fail(sPath, "it is a folder");
        if (isStream(st.st_mode)) return writeIntoStream(sPath, sTarget, parts);
        if (!S_ISREG(st.st_mode)) fail(sPath, "it is neither a file, a device nor a pipe");
        // The rename would replace a file that may not be written, since only the folder's
        // permission counts for it; a read-only file is refused as an in-place write would be.
        if (::faccessat(AT_FDCWD, sTarget.c_str(), W_OK, AT_EACCESS) != 0) fail(sPath, errno);
        uMode = st.st_mode & 07777;
    } else {
        uMode = static_cast<mode_t>(uNewFileMode & 0777u) & ~static_cast<mode_t>(FileCreationMask());
    }

    std::string sTemp = sFolder + "/." + sBase + ".XXXXXX";
    // Made with O_CREAT | O_EXCL, so never someone else's file; should a termination signal
    // end the process during the write, the file goes with it.
    const PendingTempFile pending(sTemp);
    const int fd = pending.fd();
    if (fd < 0) fail(sPath, errno);
    int iError = 0;
    for (const auto& part : parts)
        if (!writeAll(fd, part)) {
            iError = errno;
            break;
        }
    if (iError == 0 && ::fchmod(fd, uMode) != 0) iError = errno;
    if (iError == 0 && ::fsync(fd) != 0) iError = errno;
    if (::close(fd) != 0 && iError == 0) iError = errno;
    if (iError == 0 && ::rename(sTemp.c_str(), sTarget.c_str()) != 0) iError = errno;
    if (iError != 0) {
        ::unlink(sTemp.c_str());
        fail(sPath, iError);
    }
}

}  // namespace tintorel::host
