#pragma once

#include <cstdint>

namespace tintorel {

// The engine's filter types, with the numbers its SetFilterType takes.
enum class FilterType : std::int32_t {
    Blur = 1,
    BlurMore = 2,
    Soften = 3,
    SoftenMore = 4,
    Sharpen = 5,
    SharpenMore = 6,
    Unsharp = 7,
    Emboss = 8,
    Median = 9,    // the 3 x 3 rank filters
    Minimum = 10,
    Maximum = 11,
    Nothing = 12,
    Custom = 13,   // the caller's own kernel
};

// The kinds of combination of two pictures, with the numbers the combination dialog reports.
// Any other number means the first source alone.
enum class CombinationType : std::int32_t {
    Add = 1,        // M1 x (first + O1) + M2 x (second + O2)
    Darkest = 2,    // the darker pixel of the two
    Lightest = 3,   // the lighter pixel of the two
};

constexpr std::int32_t ToNumber(FilterType e) { return static_cast<std::int32_t>(e); }
constexpr std::int32_t ToNumber(CombinationType e) { return static_cast<std::int32_t>(e); }

}  // namespace tintorel
