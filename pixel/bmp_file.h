#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pixel/cDIBSection.h"

namespace tintorel {

// The 14-byte file header and the 40-byte information header of a 24-bit, bottom-up,
// uncompressed Windows bitmap file whose pixel array is cDIB's memory, as stored.
std::array<std::uint8_t, 54> BitmapFileHeader(const cDIBSection& cDIB);

// Writes cDIB to sFileName as a Windows bitmap, straight from its pixel memory, so that the
// target is replaced only by a complete file. Raises tintorel::Error when the buffer has
// no pixels or the file can't be written; the old file is then as it was.
void SaveBitmapFile(const cDIBSection& cDIB, const std::string& sFileName);

}  // namespace tintorel
