#pragma once

#include <cstdint>
#include <functional>

#include "host/core/stop_check.h"

namespace tintorel::detail {

// Work on column strips where each strip's rows depend on the same and earlier rows of the
// strip to its left, as in error diffusion: strip i may compute rows [r0, r1) once strip i - 1
// has finished all rows below r1. The strips run as a wavefront: every worker takes the next
// strip and follows the one before it a few rows behind, so W / lStripWidth strips keep as
// many threads busy.
//
// computeRows(i, x0, x1, r0, r1) computes rows [r0, r1) of strip i (columns [x0, x1)); it is
// called for each strip's rows in order, a few rows at a time, on one thread per strip, and
// must not throw. onColumnDone(x) runs on the calling thread for every column in order, as
// soon as the rows computed over all strips hold as many pixels as the columns up to x (see
// ColumnEvents): a column itself is complete only once its whole strip is, which in a
// wavefront is late in the run for every strip. The caller sleeps between its events. With
// iThreads 1 (0: one per core) everything runs on the calling thread, strip after strip. An
// exception from onColumnDone stops the events; the strips are still finished before it
// reaches the caller.
//
// Once cStop is requested, no further rows are computed and no further event is raised; the
// call returns as soon as the rows under way are done, whichever thread made the request.
using StripRows = std::function<void(std::int32_t i, std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1)>;
void RunStripWavefront(std::int32_t lWidth, std::int32_t lStripWidth, std::int32_t lRows, int iThreads,
                       const StripRows& computeRows, const std::function<void(std::int32_t)>& onColumnDone,
                       StopCheck cStop = {});

// The width and number of the strips RunStripWavefront makes, for the caller's per-strip state.
std::int32_t WavefrontStripWidth(std::int32_t lStripWidth);
std::int32_t WavefrontStrips(std::int32_t lWidth, std::int32_t lStripWidth);

}  // namespace tintorel::detail
