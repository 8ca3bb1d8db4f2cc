#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "host/core/gdi.h"
#include "host/qt/picture_checks.h"

namespace tintorel::hostqt {

// The EXIF orientation (1-8) of the file's first Exif segment, 1 when it has none or the
// tag is malformed.
int JpegOrientation(std::span<const std::uint8_t> bytes);

// Decodes a JPEG into a 24-bit picture, top row first, through libjpeg straight into the
// picture's rows, after CheckJpeg (FormatChecks.h): grey pixels as grey, CMYK (stored inverted, as
// Adobe's programs write it) through its black channel, the EXIF orientation applied. Data
// that ends early loads with the truncation warning; a file libjpeg refuses raises
// tintorel::Error. The library writes nothing to the terminal.
host::PlainBitmap DecodeJpeg(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels);

}  // namespace tintorel::hostqt
