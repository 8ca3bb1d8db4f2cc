#pragma once

#include <cstdint>
#include <vector>

#include "pixel/cDIBSection.h"

namespace tintorel::test {

// Slow and obvious versions of the engine's filters, written straight from their rules:
// the kernel sum for every interior pixel in plain 64-bit arithmetic, truncated, clamped.
// Border pixels keep the source's values. values[(iY + n) * size + (iX + n)].
cDIBSection referenceKernel(const cDIBSection& cSrc, std::int32_t lSize, const std::vector<std::int32_t>& values,
                            std::int32_t lWeight);
// Types 9 (median: fifth smallest), 10 (minimum), 11 (maximum) over 3 x 3.
cDIBSection referenceRank(const cDIBSection& cSrc, int iType);

}  // namespace tintorel::test
