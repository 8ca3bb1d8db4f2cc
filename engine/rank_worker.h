#pragma once

#include <cstdint>

#include "engine/convolution_worker.h"

namespace tintorel::detail {

enum class Rank { Median, Minimum, Maximum };

// For the columns [x0, x1) of the memory rows [r0, r1) within 1 to H - 2: per channel, the
// median (fifth smallest), the minimum or the maximum of the 3 x 3 neighbourhood in cSrc,
// into cDst.
void rankColumns(const PixelPlane& cSrc, const PixelPlane& cDst, Rank eRank, std::int32_t x0, std::int32_t x1,
                 std::int32_t r0, std::int32_t r1);

}  // namespace tintorel::detail
