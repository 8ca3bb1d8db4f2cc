#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pixel/cDIBSection.h"

namespace tintorel {

// The 14-byte file header and the 40-byte information header of a 24-bit, bottom-up,
// uncompressed Windows bitmap file whose pixel array is cDIB's memory, as stored.
std::array<std::uint8_t, 54> BitmapFileHeader(const cDIBSection& cDIB);
// The same for a picture of lWidth x lHeight whose pixel array starts uPixelOffset bytes into
// the file (54: straight after the headers; more leaves a gap that readers skip).
std::array<std::uint8_t, 54> BitmapFileHeader(std::int32_t lWidth, std::int32_t lHeight, std::uint32_t uPixelOffset = 54);

// Writes cDIB to sFileName as a Windows bitmap, straight from its pixel memory, so that the
// target is replaced only by a complete file. Raises tintorel::Error when the buffer has
// no pixels or the file can't be written; the old file is then as it was.
void SaveBitmapFile(const cDIBSection& cDIB, const std::string& sFileName);

}  // namespace tintorel
