#pragma once

#include <cstdint>
#include <functional>

namespace tintorel::detail {

// Splits the columns [lFirst, lEnd) into strips of lStripWidth (0: a width of the engine's
// choice) and runs computeStrip(x0, x1) on each, left to right. After a strip is computed,
// onColumnDone(x) runs for each of its columns in order, so a listener sees one Progress per
// column exactly as a plain column-by-column loop raises them. A strip's results must depend
// only on the source, never on another strip's output.
void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth,
                     const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                     const std::function<void(std::int32_t)>& onColumnDone);

}  // namespace tintorel::detail
