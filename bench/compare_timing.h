#pragma once

// Timing for the comparison program: two sides of a row run interleaved (A B A B ...), so
// that a noisy period on a shared machine falls on both alike.

#include <functional>
#include <string>

namespace tintorel::bench {

// Milliseconds of a side's runs: the median and the spread.
struct Timing {
    double dMedian = 0, dMin = 0, dMax = 0;
};

struct Side {
    std::function<void()> prepare;   // before each run, not timed; may be empty
    std::function<void()> work;      // the timed call
};

struct Pair {
    Timing a, b;
};

// One warm-up run of each side, then iRuns rounds of a then b.
Pair timeInterleaved(const Side& a, const Side& b, int iRuns);

// "12.3 (11.9-13.0)".
std::string formatTiming(const Timing& t);

}  // namespace tintorel::bench
