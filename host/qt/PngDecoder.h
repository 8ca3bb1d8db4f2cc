#pragma once

#include <cstdint>
#include <span>

#include "host/core/gdi.h"

namespace tintorel::hostqt {

// Whether the bytes begin with the PNG signature.
bool IsPngFile(std::span<const std::uint8_t> bytes);

// Decodes a PNG into a 24-bit picture, top row first: every colour type and depth, through
// its palette and transparency, interlaced or not; 16-bit channels are rounded to 8 bits and
// pixels with alpha come out as drawn over black. Colour space and gamma information is not
// applied. The size is checked against lMaxPixels before anything is allocated; a file that
// ends early or is damaged raises tintorel::Error saying so, and the library writes nothing
// to the terminal (its warnings, about ancillary chunks, leave the picture whole).
host::PlainBitmap DecodePng(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels);

}  // namespace tintorel::hostqt
