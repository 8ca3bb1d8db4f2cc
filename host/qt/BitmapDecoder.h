#pragma once

#include <cstdint>
#include <span>

#include "host/core/gdi.h"

namespace tintorel::hostqt {

// Whether the bytes begin as a Windows bitmap file does, with its "BM" file header (a .dib
// file is one too: the content decides, not the name).
bool IsBitmapFile(std::span<const std::uint8_t> bytes);

// Decodes a Windows bitmap file into a 24-bit picture, top row first. It reads every form of
// the information header: the OS/2 core header (12 bytes), OS/2 2.x (16 and 64 bytes), the
// Windows header (40) and its longer forms with the colour masks inside (52, 56, 108, 124);
// depths 1, 4 and 8 through a palette, 16, 24 and 32; pixels stored plainly, run-length
// coded (8 and 4 bits), or through colour masks, alpha included. Rows run bottom-up, or
// top-down where the height is negative.
// - A palette may hold fewer entries than the depth allows; an index past its end, and every
//   pixel the run-length codes leave unset, is the palette's first colour (black when the
//   palette is empty).
// - Run-length codes may cover a row's padding, up to the next 32-bit boundary, setting nothing.
// - A colour mask of n bits gives 8: up to 8 bits by repeating them from the top (5 bits
//   abcde give abcdeabc), above 8 bits by taking the top 8; an empty mask gives 0.
// - Pixels with an alpha channel come out as drawn over black.
// Every size is checked against lMaxPixels, and every offset against the bytes, before
// anything is allocated; a fault raises tintorel::Error saying what is wrong.
host::PlainBitmap DecodeBitmap(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels);

}  // namespace tintorel::hostqt
