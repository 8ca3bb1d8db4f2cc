#pragma once

#include <cstdint>
#include <functional>

#include "host/core/stop_check.h"

namespace tintorel::detail {

// The tiling RunColumnStrips uses: strips of StripWidthOf(lStripWidth) columns from lFirst on,
// each split into bands of kBandRows rows from row 0 on.
inline constexpr std::int32_t kBandRows = 64;
std::int32_t StripWidthOf(std::int32_t lStripWidth);

// A piece of an operation's work: the columns [x0, x1) of the memory rows [r0, r1).
using TileWork = std::function<void(std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1)>;

// Splits the columns [lFirst, lEnd) into strips of lStripWidth columns (0: a width of the
// engine's choice), and each strip's rows [0, lRows) into bands, and runs computeTile on
// each piece. onColumnDone(x) runs on the calling thread once for every column in order, so
// a listener sees one Progress per column exactly as a plain left-to-right loop raises them,
// each as soon as the pieces done hold as many pixels as the columns up to x (see
// ColumnEvents): a wide band finished moves the events on by the columns' worth it holds.
//
// With iThreads above 1 (0: one per core) the pieces are computed by the shared pool's
// workers, in strip order, while the calling thread sleeps until enough work is done for
// the next events, then raises them. A piece's results must depend only on the source,
// never on another piece's output, so the picture is the same for every thread count and
// any scheduling. An exception from onColumnDone or computeTile stops the remaining pieces
// and is rethrown once every worker has let go.
//
// Once cStop is requested, no further piece starts and no further event is raised; the call
// returns as soon as the pieces under way are done, whichever thread made the request.
void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth, std::int32_t lRows,
                     int iThreads, const TileWork& computeTile, const std::function<void(std::int32_t)>& onColumnDone,
                     StopCheck cStop = {});

// Whole strips, each computeStrip(x0, x1) covering all of its rows.
void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth, int iThreads,
                     const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                     const std::function<void(std::int32_t)>& onColumnDone, StopCheck cStop = {});

// The same on the calling thread alone.
inline void RunColumnStrips(std::int32_t lFirst, std::int32_t lEnd, std::int32_t lStripWidth,
                            const std::function<void(std::int32_t, std::int32_t)>& computeStrip,
                            const std::function<void(std::int32_t)>& onColumnDone) {
    RunColumnStrips(lFirst, lEnd, lStripWidth, 1, computeStrip, onColumnDone);
}

}  // namespace tintorel::detail
