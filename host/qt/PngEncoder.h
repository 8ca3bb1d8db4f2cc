#pragma once

#include <cstdint>
#include <vector>

#include "host/qt/BgrPixels.h"

namespace tintorel::hostqt {

// A PNG of the pixels: 8-bit RGB, not interlaced, no ancillary chunks. Each row gets the
// filter (none, sub, up, average or Paeth) whose output has the smallest sum of magnitudes,
// as libpng chooses; rows are filtered on up to iThreads threads (0: one per core), then the
// whole is compressed at iLevel (zlib's scale, 0-9, clamped) by libdeflate. Raises
// tintorel::Error when memory runs out.
std::vector<std::uint8_t> EncodePng(const BgrPixels& pixels, int iLevel, int iThreads);

}  // namespace tintorel::hostqt
