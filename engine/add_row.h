#pragma once

#include <cstdint>

namespace tintorel::detail {

// One row of a weighted addition whose sides each have one offset for all three channels:
// per byte t = clamp(lTo x t + lFrom x f + lConstant, 0, 255). The caller has checked that no
// sum leaves 32 bits; bShort says they all stay within 16 bits.
struct AddRowJob {
    const std::uint8_t* f;
    std::uint8_t* t;
    std::int32_t lBytes, lFrom, lTo, lConstant;
    bool bShort;
};

using AddRowFunction = void (*)(const AddRowJob&);

// The row loop compiled for the active vector target (any but Scalar, whose callers keep
// their own plain loop).
AddRowFunction ActiveAddRow();

}  // namespace tintorel::detail
