#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintorel::hostqt {

// 24-bit pixels as the engine holds them: blue, green, red; rows uRowBytes apart; memory
// row 0 the bottom row when bBottomUp, else the top one.
struct BgrPixels {
    const std::uint8_t* pPixels = nullptr;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::size_t uRowBytes = 0;
    bool bBottomUp = true;
};

// A baseline JPEG of the pixels, at iQuality (1-100, clamped), with the colour planes
// sampled 4:2:0 and standard Huffman tables, through the TurboJPEG library: what Qt's JPEG
// writer made at the same quality. Raises tintorel::Error when the library can't.
std::vector<std::uint8_t> EncodeJpeg(const BgrPixels& pixels, int iQuality);

}  // namespace tintorel::hostqt
