/*
 * Keeps the process-wide seed and stream counter, and derives a stream's key from the two.
 */
#include "host/core/random.h"

#include <atomic>
#include <chrono>

namespace tintorel::host {
namespace {

constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ull;

std::atomic<std::uint64_t> g_uSeed{0x5DEECE66Dull};
std::atomic<std::uint64_t> g_uStream{0};

}  // namespace

void SeedRandom(std::uint64_t uSeed) {
    g_uSeed = uSeed;
    g_uStream = 0;
}

void SeedRandomFromTimeOfDay() {
    const auto lNow = std::chrono::system_clock::now().time_since_epoch().count();
    SeedRandom(static_cast<std::uint64_t>(lNow));
}

namespace {
RandomStream streamNumber(std::uint64_t uStream) {
    // Multiplying by an odd constant and SplitMix64 are both reversible, so different stream
    // numbers under one seed get different keys.
    return RandomStream(SplitMix64(SplitMix64(g_uSeed.load()) ^ (uStream * kGamma)));
}
}  // namespace

// fetch_add returns the old count, so concurrent callers get different numbers.
RandomStream NextRandomStream() { return streamNumber(g_uStream.fetch_add(1)); }
RandomStream PeekRandomStream() { return streamNumber(g_uStream.load()); }

}  // namespace tintorel::host
