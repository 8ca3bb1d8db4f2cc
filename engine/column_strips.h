#pragma once

#include <cstdint>
#include <functional>

namespace tintorel::detail {

// Splits the columns [lFirst, lEnd) into strips of lStripWidth columns (0: a width of the
// engine's choice) and runs computeStrip(x0, x1) on each. onColumnDone(x) then runs on the
// calling thread for every column in order, after the column's strip and every strip before
// it are done, so a listener sees one Progress per column exactly as a plain left-to-right
// loop raises them.
//
// With iThreads above 1 (0: one per core) the strips are computed by the shared pool's
// workers while the calling thread raises the column events as strips complete. A strip's
// results must depend only on the source, never on another strip's output, so the picture is
// the same for every thread count and any scheduling. An exception from onColumnDone (or
// computeStrip) stops the remaining strips and is rethrown once every worker has let go.
void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth, int iThreads,
                     const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                     const std::function<void(std::int32_t)>& onColumnDone);

// The same on the calling thread alone.
inline void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth,
                            const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                            const std::function<void(std::int32_t)>& onColumnDone) {
    RunColumnStrips(lFirst, lEnd, lStripWidth, 1, computeStrip, onColumnDone);
}

}  // namespace tintorel::detail
