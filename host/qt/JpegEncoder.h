#pragma once

#include <cstdint>
#include <vector>

#include "host/qt/BgrPixels.h"

namespace tintorel::hostqt {

// A baseline JPEG of the pixels, at iQuality (1-100, clamped), with the colour planes
// sampled 4:2:0 and standard Huffman tables, through the TurboJPEG library: what Qt's JPEG
// writer made at the same quality. Raises tintorel::Error when the library can't.
std::vector<std::uint8_t> EncodeJpeg(const BgrPixels& pixels, int iQuality);

}  // namespace tintorel::hostqt
