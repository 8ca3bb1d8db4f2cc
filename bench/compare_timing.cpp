/*
 * Times two pieces of work alternately and reduces each side's runs to a median with its extremes;
 * only work is inside the clock, prepare runs before it starts.
 */
#include "compare_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace tintorel::bench {

namespace {

double runMs(const Side& side) {
    if (side.prepare) side.prepare();
    const auto t0 = std::chrono::steady_clock::now();
    side.work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

Timing summary(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    // For an even count this is the upper middle value: of 4 runs, the third smallest. At least
    // one run is needed.
    return {times[times.size() / 2], times.front(), times.back()};
}

}  // namespace

Pair timeInterleaved(const Side& a, const Side& b, int iRuns) {
    // These first results are discarded.
    runMs(a);
    runMs(b);
    std::vector<double> timesA, timesB;
    for (int i = 0; i < iRuns; ++i) {
        timesA.push_back(runMs(a));
        timesB.push_back(runMs(b));
    }
    return {summary(std::move(timesA)), summary(std::move(timesB))};
}

std::string formatTiming(const Timing& t) {
    char s[64];
    std::snprintf(s, sizeof s, "%.1f (%.1f-%.1f)", t.dMedian, t.dMin, t.dMax);
    return s;
}

}  // namespace tintorel::bench
