#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host/core/gdi.h"

namespace tintorel::hostqt {

// The common PNG, 8-bit RGB without transparency and not interlaced, decoded with libdeflate
// in one pass over the whole image data: only when the file is plainly sound (every chunk
// whole with its CRC right, no palette or transparency chunk, the image data exactly the
// rows it must hold, an end chunk). Every other file gives nullopt, and libpng decodes it and
// says what is wrong. The size is checked against lMaxPixels before anything is allocated.
std::optional<host::PlainBitmap> DecodeRgbPng(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels);

}  // namespace tintorel::hostqt
