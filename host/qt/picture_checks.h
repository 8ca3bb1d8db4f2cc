#pragma once

// The checks every picture decoder makes before it trusts a header: bounds-checked reads,
// the size against the pixel limit, and the errors that say what is wrong.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/core/Error.h"

namespace tintorel::hostqt::checks {

[[noreturn]] inline void fail(std::int32_t lNumber, const std::string& sDescription) {
    throw Error(lNumber, kAppName, sDescription);
}
[[noreturn]] inline void invalid(const std::string& sWhy) { fail(errors::kInvalidPicture, sWhy); }
[[noreturn]] inline void truncated() { invalid("the file is truncated"); }

// The warning of a picture that loads although its data ends early.
inline constexpr const char* kFilledIn = "the file is truncated: the part of the picture it lacks is filled in";

// A width or height of 0 or less, or more pixels than lMaxPixels, before anything is allocated.
inline void checkSize(std::int64_t lWidth, std::int64_t lHeight, std::int64_t lMaxPixels) {
    if (lWidth <= 0 || lHeight <= 0) invalid("the picture has a width or height of 0 or less");
    // Divided, not multiplied: a header may claim sizes whose product overflows.
    if (lWidth > lMaxPixels / lHeight) {
        std::string s = "the picture is too large to open: ";
        s.append(std::to_string(lWidth)).append(" x ").append(std::to_string(lHeight));
        s.append(" pixels, more than ").append(std::to_string(lMaxPixels / 1'000'000)).append(" megapixels");
        fail(errors::kOutOfMemory, s);
    }
}

// Little- and big-endian reads; every offset is checked with has() by the caller.
struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint32_t u16(std::size_t i) const { return std::uint32_t(p[i]) | std::uint32_t(p[i + 1]) << 8; }
    std::uint32_t u32(std::size_t i) const { return u16(i) | u16(i + 2) << 16; }
    std::uint32_t u24(std::size_t i) const { return u16(i) | std::uint32_t(p[i + 2]) << 16; }
    std::uint32_t be16(std::size_t i) const { return std::uint32_t(p[i]) << 8 | std::uint32_t(p[i + 1]); }
    std::uint32_t be32(std::size_t i) const { return be16(i) << 16 | be16(i + 2); }
    bool has(std::size_t uFrom, std::size_t uCount) const { return uFrom <= n && uCount <= n - uFrom; }
};

}  // namespace tintorel::hostqt::checks
