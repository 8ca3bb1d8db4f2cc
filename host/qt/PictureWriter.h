#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pixel/cDIBSection.h"

namespace tintorel::hostqt {

// The formats a picture is saved in, the Windows bitmap first: it is the default.
enum class SaveFormat { Bitmap, Png, Jpeg, Tiff, Webp };

struct SaveFormatInfo {
    SaveFormat eFormat;
    const char* sTypeName;     // the Save dialog's type: "PNG Files"
    const char* sExtensions;   // "JPG;JPEG": the first is the one a name without one gets
    const char* sWriter;       // Qt's writer; nullptr for bitmaps, which are written here
    bool bAsksQuality;         // lossy: saved at a quality of 1 to 100
};

// Every save format, in the order the Save dialog lists them.
std::span<const SaveFormatInfo> SaveFormats();
const SaveFormatInfo& InfoOf(SaveFormat eFormat);

// The format that a file name's extension names, in any letter case ("out.PNG", "a.jpeg");
// nullopt when it names none or there is none. Only a "." in the file's own name counts.
std::optional<SaveFormat> SaveFormatOfName(std::string_view sFileName);

inline constexpr int kDefaultQuality = 90;

// The picture encoded in eFormat, as the bytes of a whole file. JPEG and WebP are written at
// iQuality (1 to 100; WebP at 100 is lossless), PNG and TIFF (LZW) losslessly, all as 24-bit
// colour. Raises tintorel::Error when the picture has no pixels or can't be encoded.
QByteArray EncodePicture(const cDIBSection& cDIB, SaveFormat eFormat, int iQuality = kDefaultQuality);

// Saves the picture in eFormat through the same write-then-rename as every save (see
// host/core/AtomicFile.h): a bitmap straight from the buffer's memory, any other format
// encoded in memory first. On failure the old file is as it was and tintorel::Error says why.
void SavePicture(const cDIBSection& cDIB, const std::string& sFileName, SaveFormat eFormat,
                 int iQuality = kDefaultQuality);

}  // namespace tintorel::hostqt
