#pragma once

#include <cstdint>

#include "engine/pixel_plane.h"

namespace tintorel::detail {

enum class Rank { Median, Minimum, Maximum };

// For the columns [x0, x1) of the memory rows [r0, r1) within 1 to H - 2: per channel, the
// median (fifth smallest), the minimum or the maximum of the 3 x 3 neighbourhood in cSrc,
// into cDst.
void rankColumns(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1,
                 std::int32_t r0, std::int32_t r1);

// A tile of a rank filter run in place: the columns [x0, x1), within 1 to W - 2, of the rows
// [r0, r1) that lie within 1 to H - 2. The answers for the tile's own inside (all but its
// first and last row and column) are written straight into cImage, each row once the next
// row's columns are sorted, those for the frame around it into cBuffer, for the write-back's
// frames (tile_write_back.h). Reads only cImage, within one pixel of the tile, and no pixel
// another tile's own inside holds. False, and nothing written, when the memory for the sorted
// columns can't be had (or the tile is wider than the thread's rows allow).
bool rankTileInPlace(const PixelPlane& cImage, const PixelPlane& cBuffer, Rank eRank, std::int32_t x0, std::int32_t x1,
                     std::int32_t r0, std::int32_t r1);

}  // namespace tintorel::detail
