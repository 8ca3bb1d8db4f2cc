#pragma once

#include <cstddef>
#include <cstdint>

namespace tintorel::detail {

// The geometry of a 24-bit bottom-up buffer's pixel memory. A plane may also stand for a
// few rows of a picture held elsewhere: pBits then addresses memory row lFirstRow, column
// lFirstColumn.
struct PixelPlane {
    std::uint8_t* pBits = nullptr;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::int32_t lStride = 0;
    std::int32_t lFirstRow = 0;
    std::int32_t lFirstColumn = 0;

    std::uint8_t* At(std::int32_t x, std::int32_t r) const {
        return pBits + std::ptrdiff_t(r - lFirstRow) * lStride + std::ptrdiff_t(x - lFirstColumn) * 3;
    }
};

}  // namespace tintorel::detail
