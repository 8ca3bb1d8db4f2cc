#pragma once

#include <cstddef>
#include <cstdint>

namespace tintorel::hostqt {

// 24-bit pixels as the engine holds them, for the encoders: blue, green, red; rows uRowBytes
// apart; memory row 0 the bottom row when bBottomUp, else the top one.
struct BgrPixels {
    const std::uint8_t* pPixels = nullptr;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::size_t uRowBytes = 0;
    bool bBottomUp = true;

    // Row y counted from the top.
    const std::uint8_t* TopRow(std::int64_t y) const {
        const std::int64_t lMemoryRow = bBottomUp ? lHeight - 1 - y : y;
        return pPixels + uRowBytes * static_cast<std::size_t>(lMemoryRow);
    }
};

}  // namespace tintorel::hostqt
