#pragma once

#include <cstdint>
#include <vector>

#include "host/qt/BgrPixels.h"

namespace tintorel::hostqt {

// A baseline JPEG of the pixels, at iQuality (1-100, clamped), with the colour planes
// sampled 4:2:0 and standard Huffman tables, through the TurboJPEG library: what Qt's JPEG
// writer made at the same quality. A picture tall enough is coded in strips on up to
// iThreads threads (0: one per core), joined by restart markers, which decodes to the same
// pixels. Raises tintorel::Error when the library can't.
std::vector<std::uint8_t> EncodeJpeg(const BgrPixels& pixels, int iQuality, int iThreads);

}  // namespace tintorel::hostqt
