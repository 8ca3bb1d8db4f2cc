/*
 * Loads a picture file into a pixel buffer by one of two routes. The direct one parses the first
 * 54 bytes and, if they describe a plain bitmap, reads the pixel array into the buffer with no
 * copy in between. A false result from it leaves the buffer untouched, so the general loader can
 * take over; an exception ends the attempt without trying the loader.
 */
#include "pixel/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "host/core/Error.h"
#include "host/core/gdi.h"
#include "host/core/seams.h"

namespace tintorel {
namespace {

// Built byte by byte because fields such as the one at offset 10 aren't aligned; widening before
// the shift keeps p[3] << 24 out of a sign bit.
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Closes the descriptor when it goes.
struct FileHandle {
    int fd;
    ~FileHandle() {
        if (fd >= 0) ::close(fd);
    }
};

// One pread may deliver only part of the request, so the loop goes on from where it stopped. End
// of file before uBytes are read counts as failure.
bool readFully(int fd, std::uint8_t* p, std::size_t uBytes, off_t lOffset) {
    while (uBytes > 0) {
        const ssize_t lDone = ::pread(fd, p, uBytes, lOffset);
        if (lDone < 0 && errno == EINTR) continue;
        if (lDone <= 0) return false;
        p += lDone;
        lOffset += lDone;
        uBytes -= static_cast<std::size_t>(lDone);
    }
    return true;
}

[[noreturn]] void invalid(const char* sWhy) { throw Error(errors::kInvalidPicture, kAppName, sWhy); }

}  // namespace

bool ReadPlainBitmapFile(const std::string& sFileName, cDIBSection& cPicture) {
    FileHandle file{::open(sFileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return false;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::array<std::uint8_t, 54> h{};
    if (st.st_size < 54 || !readFully(file.fd, h.data(), h.size(), 0)) return false;

    // File header, then an information header of 40 bytes or one of its longer successors.
    const std::uint32_t uOffBits = get32(&h[10]);
    const std::uint32_t uHeaderSize = get32(&h[14]);
    const std::int32_t lWidth = static_cast<std::int32_t>(get32(&h[18]));
    const std::int32_t lHeight = static_cast<std::int32_t>(get32(&h[22]));
    // A top-down bitmap has a negative height and so is left to the loader. The header size is
    // limited to 124 before it is added to 14, so that sum can't wrap.
    const bool bPlain = h[0] == 'B' && h[1] == 'M' && (uHeaderSize == 40 || uHeaderSize == 108 || uHeaderSize == 124) &&
                        get16(&h[26]) == 1 && get16(&h[28]) == 24 && get32(&h[30]) == 0 && lWidth > 0 && lHeight > 0 &&
                        uOffBits >= 14 + uHeaderSize;
    if (!bPlain) return false;

    // Both sizes may be near 2^31: the byte count is formed only once it is known to fit.
    const std::int64_t lStride = host::Stride24(lWidth);
    // The stride is at least 4 here, so the division is defined, and the rounded-down quotient is
    // the largest height that fits.
    if (std::int64_t{lWidth} * lHeight > host::kMaxPicturePixels || lStride > host::kMaxBitmapBytes ||
        lHeight > host::kMaxBitmapBytes / lStride)
        throw Error(errors::kOutOfMemory, kAppName, "the picture is too large to open");
    const std::int64_t lBytes = lStride * lHeight;
    if (std::int64_t{uOffBits} + lBytes > st.st_size) invalid("the bitmap file is shorter than its header says");
    if (!cPicture.Create(lWidth, lHeight)) throw Error(errors::kOutOfMemory, kAppName, "Out of memory");
    std::uint8_t* pBits = cPicture.DIBSectionBitsPtr();
    // The read can still fail after the size check, for instance if the file has been shortened
    // since; ClearUp keeps a half-read picture from staying behind.
    if (!readFully(file.fd, pBits, static_cast<std::size_t>(lBytes), static_cast<off_t>(uOffBits))) {
        cPicture.ClearUp();
        throw Error(errors::kFileAccess, kAppName, "Path/File access error");
    }
    // The file's row padding may hold anything; the buffer's is always zero.
    const std::int64_t lRowBytes = std::int64_t{lWidth} * 3;
    // Width 5 has 15 pixel bytes in a stride of 16, so one byte per row is cleared; width 4 fills
    // its 12 bytes and needs no pass.
    if (lRowBytes != lStride)
        for (std::int64_t r = 0; r < lHeight; ++r)
            std::memset(pBits + r * lStride + lRowBytes, 0, static_cast<std::size_t>(lStride - lRowBytes));
    return true;
}

std::string OpenPictureFile(const std::string& sFileName, cDIBSection& cPicture) {
    if (ReadPlainBitmapFile(sFileName, cPicture)) return {};
    const host::Picture picture = host::LoadPicture(sFileName);
    cPicture.CreateFromPicture(picture);
    // CreateFromPicture reports failure only by leaving no pixels, so it is turned into an
    // exception here.
    if (!cPicture.HasPixels()) throw Error(errors::kOutOfMemory, kAppName, "Out of memory");
    return picture.Warning();
}

}  // namespace tintorel
