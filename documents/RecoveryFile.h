#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QString>

#include "pixel/cDIBSection.h"

namespace tintorel {

// What a recovery file keeps about its document besides the picture.
struct RecoveryInfo {
    QString sName;           // the document's name: its file, or "Image n"
    bool bHasFile = false;   // the name is a file the picture came from or was saved to
    bool bChanged = true;    // the picture differs from that file
};

// A copy of a picture's pixel memory, laid out as cDIBSection keeps it, that a worker thread
// can write while the document goes on changing.
struct PictureCopy {
    struct FreeBits {
        void operator()(std::uint8_t* p) const;
    };
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::size_t uBytes = 0;
    std::unique_ptr<std::uint8_t[], FreeBits> pBits;
};

// Memory for the copy of a picture of the size, made and touched on a worker thread: the
// copy itself, on the GUI thread, then finds its pages in place, and large where the system
// offers large pages, which makes the copy several times faster. Raises std::bad_alloc when
// there is no memory for it.
PictureCopy PrepareCopy(std::int32_t lWidth, std::int32_t lHeight);
// Copies the picture into memory that PrepareCopy made for its size, the row padding set to
// zero; false, touching nothing, when the picture has another size or no pixels.
bool CopyPictureInto(const cDIBSection& cPicture, PictureCopy& cCopy);
// Both at once. A buffer without pixels gives an empty copy.
PictureCopy CopyPicture(const cDIBSection& cPicture);

// A recovery file is a plain 24-bit Windows bitmap, so any viewer opens it: the headers, then
// (in the gap that the pixel offset leaves) a short UTF-8 JSON object holding RecoveryInfo
// and a CRC-32 of the pixel array, then the pixel array exactly as the buffer holds it.
//
// Writes the file atomically (the old one stays whole when the write fails), readable and
// writable by the user alone. Raises tintorel::Error saying why it can't.
void WriteRecoveryFile(const std::string& sPath, const PictureCopy& cPicture, const RecoveryInfo& tInfo);

// Reads a recovery file into cPicture and returns what it says of its document. Every field
// is checked against its bounds and the file's size before anything is allocated, and the
// pixels against their checksum; a file that fails raises tintorel::Error saying what is
// wrong with it, and cPicture is then without pixels.
RecoveryInfo ReadRecoveryFile(const std::string& sPath, cDIBSection& cPicture);

// The longest information block a recovery file may carry, and the longest name.
inline constexpr std::uint32_t kMaxRecoveryInfoBytes = 64 * 1024;
inline constexpr int kMaxRecoveryNameBytes = 16 * 1024;

}  // namespace tintorel
