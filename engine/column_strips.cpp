#include "engine/column_strips.h"

#include <algorithm>

namespace tintorel::detail {

namespace {
// Wide enough that per-strip overhead is negligible, narrow enough that progress moves often.
constexpr std::int32_t kDefaultStripWidth = 64;
}  // namespace

void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth,
                     const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                     const std::function<void(std::int32_t)>& onColumnDone) {
    const std::int32_t lWidth = lStripWidth > 0 ? lStripWidth : kDefaultStripWidth;
    for (std::int32_t x0 = lFirst; x0 < lEnd;) {
        const std::int32_t x1 = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x0} + lWidth, lEnd));
        computeStrip(x0, x1);
        for (std::int32_t x = x0; x < x1; ++x) onColumnDone(x);
        x0 = x1;
    }
}

}  // namespace tintorel::detail
