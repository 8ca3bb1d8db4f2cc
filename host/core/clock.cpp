/*
 * Counts steady-clock milliseconds in 32 bits; unsigned subtraction keeps durations right across a
 * wrap: 5 - 0xFFFFFFFB is 10.
 */
#include "host/core/clock.h"

#include <chrono>

namespace tintorel::host {

std::uint32_t timeGetTime() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int32_t ElapsedMs(std::uint32_t lStart) { return static_cast<std::int32_t>(timeGetTime() - lStart); }

}  // namespace tintorel::host
