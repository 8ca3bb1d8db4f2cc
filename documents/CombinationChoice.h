#pragma once

#include <cstdint>

#include "engine/filter_types.h"

namespace tintorel {

// What a combination is asked for, as the combination dialog gives it. lSource1 and lSource2
// are the two sources' positions in the list of loaded windows; lType is a CombinationType
// number (1 add, 2 darkest, 3 lightest; another: the first source alone). The new size is the
// smaller width and height of the two sources.
struct CombinationChoice {
    std::int32_t lType = ToNumber(CombinationType::Add);
    std::int32_t lSource1 = -1, lSource2 = -1;   // -1: none chosen
    std::int32_t lOffset1 = 0, lOffset2 = 0;
    std::int32_t lMultiplier1 = 1, lMultiplier2 = 1;
    std::int32_t lNewWidth = 0, lNewHeight = 0;
    friend bool operator==(const CombinationChoice&, const CombinationChoice&) = default;
};

}  // namespace tintorel
