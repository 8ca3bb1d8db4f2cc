#pragma once

// The errors the picture loader and its decoders raise, in one wording.

#include <cstdint>
#include <string>

#include "host/core/Error.h"

namespace tintorel::hostqt::detail {

[[noreturn]] inline void fail(std::int32_t lNumber, const std::string& sDescription) {
    throw Error(lNumber, kAppName, sDescription);
}
[[noreturn]] inline void invalid(const std::string& sWhy) { fail(errors::kInvalidPicture, sWhy); }
[[noreturn]] inline void truncated() { invalid("the file is truncated"); }

// The warning of a picture that loads although its data ends early.
inline constexpr const char* kFilledIn = "the file is truncated: the part of the picture it lacks is filled in";

// Refuses a size of 0 or less, and one of more than lMaxPixels pixels, before anything of
// that size is allocated.
inline void checkSize(std::int64_t lWidth, std::int64_t lHeight, std::int64_t lMaxPixels) {
    if (lWidth <= 0 || lHeight <= 0) invalid("the picture has a width or height of 0 or less");
    if (lWidth * lHeight > lMaxPixels) {
        std::string s = "the picture is too large to open: ";
        s.append(std::to_string(lWidth)).append(" x ").append(std::to_string(lHeight));
        s.append(" pixels, more than ").append(std::to_string(lMaxPixels / 1'000'000)).append(" megapixels");
        fail(errors::kOutOfMemory, s);
    }
}

}  // namespace tintorel::hostqt::detail
