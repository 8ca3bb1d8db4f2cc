#pragma once

#include <cstdint>
#include <span>

#include "host/core/gdi.h"

namespace tintorel::hostqt {

// Whether the bytes begin as a GIF (87a or 89a) does.
bool IsGifFile(std::span<const std::uint8_t> bytes);

// Decodes the first frame of a GIF into a 24-bit picture, top row first, the size of the
// logical screen: the frame is drawn at its offset, clipped to the screen, in its own colour
// table or else the global one. Pixels the frame doesn't cover are the background colour of
// the global table, or black when the frame has a transparent index; transparent pixels, and
// indices past the table, are black.
// Before anything is allocated, the screen's and the frame's sizes are checked against
// lMaxPixels and the file is walked to the end of the frame's data: a size of 0 or less, too
// many pixels, a file that ends early or damaged blocks raise tintorel::Error. Compressed
// pixels that end before the frame is full (or go wrong) leave the rest of it black and say
// so in the picture's sWarning.
host::PlainBitmap DecodeGif(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels);

}  // namespace tintorel::hostqt
