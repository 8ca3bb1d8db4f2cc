#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/seams.h"

namespace tintorel::hostqt {

// The largest picture the loader opens (see host::kMaxPicturePixels).
inline constexpr std::int64_t kMaxPicturePixels = host::kMaxPicturePixels;
// Qt's readers decode at up to 4 bytes a pixel; their allocation limit (in megabytes) lets
// the pictures below a pixel limit through and nothing much larger.
constexpr int AllocationLimitMb(std::int64_t lMaxPixels) {
    return static_cast<int>((lMaxPixels * 4 + (1 << 20) - 1) >> 20);
}
// A JPEG is refused with more scans than this: every encoder's progression has far fewer
// (ten for colour), and each scan makes the decoder walk the whole picture again.
inline constexpr int kMaxJpegScans = 100;

// Reads BMP, DIB, GIF, JPEG (and whatever else Qt's readers know) into a 24-bit picture.
// The format is decided from the content, not the name; a GIF gives its first frame;
// transparent pixels come out as drawn over black; the EXIF orientation is applied.
// Windows bitmaps are decoded by DecodeBitmap (BitmapDecoder.h), the rest by Qt's readers.
//
// Before Qt's readers see a GIF or JPEG, the loader checks its headers itself, as the bitmap
// decoder does: a size of 0 or less, more than kMaxPicturePixels, a damaged header, empty
// colour masks, pixel data the file doesn't hold, or more than kMaxJpegScans scans give a
// tintorel::Error saying so. A JPEG that ends before its end
// marker is the one partial picture that loads: the decoder fills in what is missing, and
// Warning() says so.
class QtPictureLoader : public host::PictureLoader {
public:
    // lMaxPixels: the pixel limit; tests and fuzzing use a small one to stay quick.
    explicit QtPictureLoader(std::int64_t lMaxPixels = kMaxPicturePixels);

    host::PlainBitmap Load(const std::string& sFileName) override;

    // What the last Load found wrong with a picture it still loaded; empty when nothing.
    const std::string& Warning() const { return m_sWarning; }

    // Decodes a picture held in memory, with the same checks as Load.
    host::PlainBitmap Decode(const std::uint8_t* pBytes, std::size_t uSize);

private:
    std::int64_t m_lMaxPixels;
    std::string m_sWarning;
};

// Installs a QtPictureLoader as the core's picture loader for the life of the program and
// returns it, so that a front end can show its warnings.
QtPictureLoader& InstallQtPictureLoader();

}  // namespace tintorel::hostqt
