#pragma once

#include <cstdint>

namespace tintorel::host {

// Milliseconds on a steady clock; wraps after about 49 days, so durations are taken as
// the 32-bit difference of two readings.
std::uint32_t timeGetTime();

// Milliseconds from lStart to now, as a 32-bit signed duration.
std::int32_t ElapsedMs(std::uint32_t lStart);

}  // namespace tintorel::host
