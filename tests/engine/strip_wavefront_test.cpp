#include "engine/strip_wavefront.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/core/thread_pool.h"

namespace tintorel::detail {
namespace {

// Each strip records how far the strip to its left had come when it computed a step: never
// less than the rows it computes. Every row of every strip is computed once, in order, and
// the column events arrive in order, whatever the thread count.
TEST(StripWavefront, EachStripFollowsItsLeftNeighbourAndEventsComeInOrder) {
    constexpr std::int32_t lWidth = 47, lRows = 70;
    for (int iThreads : {1, 2, 7, 0})
        for (std::int32_t lStrip : {1, 3, 64}) {
            const std::int32_t lStrips = WavefrontStrips(lWidth, lStrip);
            std::vector<std::atomic<std::int32_t>> rowsDone(static_cast<std::size_t>(lStrips));
            std::atomic<bool> bOrderKept{true};
            std::vector<std::int32_t> events;
            RunStripWavefront(
                lWidth, lStrip, lRows, iThreads,
                [&](std::int32_t i, std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
                    if (x0 != i * lStrip || x1 != std::min(x0 + lStrip, lWidth)) bOrderKept = false;
                    if (rowsDone[std::size_t(i)].load() != r0) bOrderKept = false;
                    if (i > 0 && rowsDone[std::size_t(i - 1)].load() < r1) bOrderKept = false;
                    rowsDone[std::size_t(i)].store(r1);
                },
                [&](std::int32_t x) { events.push_back(x); });
            EXPECT_TRUE(bOrderKept) << iThreads << " threads, strips of " << lStrip;
            for (const auto& r : rowsDone) EXPECT_EQ(r.load(), lRows);
            std::vector<std::int32_t> expected;
            for (std::int32_t x = 0; x < lWidth; ++x) expected.push_back(x);
            EXPECT_EQ(events, expected) << iThreads << " threads, strips of " << lStrip;
        }
}

// On several threads each event arrives once the rows computed over all strips hold its
// columns' pixels, and half of them arrive while the first strip still has its final rows
// to compute: they wait for them. The strips behind it come up to their own final rows
// meanwhile, so the work done pays for well over half the events; were the events raised
// only as strips complete, the first strip would wait in vain and the test would fail, not
// hang.
TEST(StripWavefront, EventsKeepPaceWithTheRowsOfAllStrips) {
    if (ThreadPool::Shared().Size() < 2) GTEST_SKIP() << "needs two workers";
    constexpr std::int32_t lWidth = 60, lStrip = 20, lRows = 320;   // three strips of twenty steps
    for (int iThreads : {2, 3, 0}) {
        std::atomic<std::int64_t> lPixelsDone{0};
        std::atomic<std::int32_t> lEvents{0};
        std::atomic<bool> bTimedOut{false};
        std::vector<std::int64_t> pixelsAtEvent;
        RunStripWavefront(
            lWidth, lStrip, lRows, iThreads,
            [&](std::int32_t i, std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
                if (i == 0 && r1 == lRows) {
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (lEvents < lWidth / 2 && std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    bTimedOut = lEvents < lWidth / 2;
                }
                lPixelsDone += std::int64_t{x1 - x0} * (r1 - r0);
            },
            [&](std::int32_t) {
                pixelsAtEvent.push_back(lPixelsDone.load());
                ++lEvents;
            });
        EXPECT_FALSE(bTimedOut) << iThreads << " threads";
        ASSERT_EQ(pixelsAtEvent.size(), std::size_t{lWidth});
        for (std::size_t k = 0; k < pixelsAtEvent.size(); ++k)
            EXPECT_GE(pixelsAtEvent[k], std::int64_t(k + 1) * lRows) << "event " << k << ", " << iThreads << " threads";
    }
}

TEST(StripWavefront, ListenerErrorsReachTheCallerAfterTheStripsFinish) {
    std::atomic<int> iSteps{0};
    EXPECT_THROW(RunStripWavefront(
                     40, 4, 50, 7, [&](std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { ++iSteps; },
                     [](std::int32_t x) {
                         if (x == 5) throw std::runtime_error("listener failed");
                     }),
                 std::runtime_error);
    EXPECT_EQ(iSteps.load(), 10 * 4) << "ten strips of four steps of 16 rows, all computed";
}

}  // namespace
}  // namespace tintorel::detail
