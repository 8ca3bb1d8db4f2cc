/*
 * Makes temporary files with random names, either empty to reserve a name or filled with a picture
 * as a bitmap file. Both public makers go through createExclusively, which returns an open
 * descriptor that its caller must close. System failures are thrown as Error with the errno value
 * and its text. The finished file belongs to the caller, as nothing here deletes it after success.
 */
#include "shell/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>

#include "host/core/Error.h"
#include "pixel/bmp_file.h"
#include "pixel/cDIBSection.h"

namespace tintorel {
namespace {

struct CreatedFile {
    std::string sPath;
    int fd = -1;
};

[[noreturn]] void throwSystemError(int iErrno, const std::string& sWhat) {
    std::string sText = sWhat;
    sText += ": ";
    sText += std::strerror(iErrno);
    throw Error(iErrno, ErrorSource(".GShell"), sText);
}

CreatedFile createExclusively(const std::string& sPrefix, const std::string& sPathName) {
    std::string sFolder = sPathName.empty() ? TempDir() : sPathName;
    // back() needs a non-empty string, which holds because TempDir() always returns at least a
    // slash.
    if (sFolder.back() != '/') sFolder += '/';
    std::random_device cSeed;
    std::mt19937 cRandom(cSeed());
    for (int iTry = 0; iTry < 100; ++iTry) {
        std::array<char, 16> sNumber{};
        std::snprintf(sNumber.data(), sNumber.size(), "%08X", static_cast<unsigned>(cRandom()));
        std::string sPath = sFolder;
        sPath += sPrefix;
        sPath += sNumber.data();
        sPath += ".TMP";
        // O_EXCL tests for the name and creates the file in one step, so two programs cannot both
        // get the same one. Mode 0600 limits access to the owner, and O_CLOEXEC keeps the
        // descriptor out of programs started later.
        const int fd = ::open(sPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) return {sPath, fd};
        // Only a name already in use is worth another try; an error such as a missing folder would
        // fail for every name.
        if (errno != EEXIST) throwSystemError(errno, "cannot make a temporary file in " + sFolder);
    }
    throwSystemError(EEXIST, "cannot make a temporary file in " + sFolder);
}

void writeAll(int fd, std::span<const std::uint8_t> bytes) {
    // write() may take only part of the data: if 50 of 54 bytes go out, the next round sends the
    // last 4. An interrupted call is repeated, and a count of 0 is treated as an I/O error so that
    // the loop cannot run forever.
    while (!bytes.empty()) {
        const ssize_t lDone = ::write(fd, bytes.data(), bytes.size());
        if (lDone < 0 && errno == EINTR) continue;
        if (lDone <= 0) throwSystemError(lDone < 0 ? errno : EIO, "cannot write the temporary file");
        bytes = bytes.subspan(static_cast<std::size_t>(lDone));
    }
}

}  // namespace

std::string TempDir() {
    const char* sTmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, which also keeps s non-empty for back().
    std::string s = sTmp != nullptr && *sTmp != '\0' ? sTmp : "/tmp";
    if (s.back() != '/') s += '/';
    return s;
}

std::string TempFileName(const std::string& sPrefix, const std::string& sPathName) {
    CreatedFile t = createExclusively(sPrefix, sPathName);
    ::close(t.fd);
    // The empty file stays on disk, which is what keeps the name reserved.
    return t.sPath;
}

std::string WriteTempBitmap(const cDIBSection& cDIB, const std::string& sPrefix) {
    // Checked before the file is created, so a picture without pixels leaves nothing behind.
    if (!cDIB.HasPixels()) throw Error(errors::kInvalidPicture, kAppName, "the picture has no pixels");
    CreatedFile t = createExclusively(sPrefix, "");
    try {
        const std::array<std::uint8_t, 54> aHeader = BitmapFileHeader(cDIB);
        writeAll(t.fd, aHeader);
        writeAll(t.fd, std::span<const std::uint8_t>(cDIB.DIBSectionBitsPtr(), cDIB.ByteSize()));
        // close() can report a write error that came late, so its result counts. The descriptor is
        // then set to -1 to keep the handler below from closing it twice.
        if (::close(t.fd) != 0) {
            t.fd = -1;
            throwSystemError(errno, "cannot write the temporary file");
        }
    } catch (...) {
        // A failure at any step closes the descriptor if it is still open and removes the partial
        // file before the error goes on to the caller.
        if (t.fd >= 0) ::close(t.fd);
        ::unlink(t.sPath.c_str());
        throw;
    }
    return t.sPath;
}

}  // namespace tintorel
