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
// The most bytes a picture file may hold: a picture at the pixel limit, 8 bytes a pixel
// (16-bit channels and alpha) stored uncompressed, and a megabyte for its headers. A FIFO or
// a device is read up to this many bytes.
constexpr std::size_t MaxPictureFileBytes(std::int64_t lMaxPixels) {
    return static_cast<std::size_t>(lMaxPixels) * 8 + (std::size_t{1} << 20);
}
// A JPEG is refused with more scans than this: every encoder's progression has far fewer
// (ten for colour), and each scan makes the decoder walk the whole picture again.
inline constexpr int kMaxJpegScans = 100;

// Reads BMP, DIB, GIF, PNG, JPEG, TIFF, WebP, PBM/PGM/PPM, TGA, ICO and XPM into a 24-bit
// picture, and refuses every other format (those that Qt's plugins would read as well) as an
// invalid picture. The format is decided from the content, not the name; a GIF, WebP or ICO
// gives its first picture; transparent pixels come out as drawn over black; JPEG's and TIFF's
// orientation is applied. Windows bitmaps are decoded by DecodeBitmap (BitmapDecoder.h); GIF,
// PNG and JPEG by giflib, libpng (libdeflate for plain RGB) and libjpeg (GifDecoder.h,
// PngDecoder.h, JpegDecoder.h); the rest by Qt's reader of that one format. Each format's
// headers are checked first (FormatChecks.h).
//
// Load reads the whole file into memory first (host::ReadFileBytes: the name's bytes, no
// mapping, FIFOs and devices as streams of at most MaxPictureFileBytes) and decodes from
// there, so a file cut short by another process meanwhile can't hurt, and one that changes
// size while it is read is refused as damaged. No library writes to the terminal: Qt's
// messages during a decode are kept by the loader (see QtReaderMessages.h).
//
// Before Qt's reader sees a file, the loader checks its headers itself (the other decoders
// check theirs): a size of 0 or less, more than kMaxPicturePixels, a damaged header, pixel
// data the file doesn't hold, or (JPEG) more than kMaxJpegScans scans give a tintorel::Error
// saying so. A JPEG that ends before its end marker, or whose data libjpeg finds ending early, is a
// partial picture that loads: the decoder fills in what is missing, and Warning() says so.
class QtPictureLoader : public host::PictureLoader {
public:
    // lMaxPixels: the pixel limit; tests and fuzzing use a small one to stay quick.
    explicit QtPictureLoader(std::int64_t lMaxPixels = kMaxPicturePixels);

    host::PlainBitmap Load(const std::string& sFileName) override;

    // What the last Load or Decode on this thread found wrong with a picture it still loaded;
    // empty when nothing. The picture's sWarning says the same, whichever thread loads it.
    const std::string& Warning() const;

    // Decodes a picture held in memory, with the same checks as Load.
    host::PlainBitmap Decode(const std::uint8_t* pBytes, std::size_t uSize);

private:
    std::int64_t m_lMaxPixels;
};

// Installs a QtPictureLoader as the core's picture loader for the life of the program and
// returns it, so that a front end can show its warnings.
QtPictureLoader& InstallQtPictureLoader();

}  // namespace tintorel::hostqt
