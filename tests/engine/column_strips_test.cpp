#include "engine/column_strips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/core/thread_pool.h"

namespace tintorel::detail {
namespace {

// Each column is computed once and its event raised once, in order; an event never comes
// before as many columns are computed (on one thread, before its own column is).
TEST(ColumnStrips, EveryColumnOnceAndEventsInOrderAtEveryThreadCount) {
    for (int iThreads : {1, 2, 7, 0})
        for (std::int32_t lStrip : {1, 3, 64}) {
            std::vector<std::atomic<int>> computed(50);
            std::atomic<std::int32_t> lColumnsDone{0};
            std::vector<std::int32_t> events;
            RunColumnStrips(
                3, 47, lStrip, iThreads,
                [&](std::int32_t x0, std::int32_t x1) {
                    for (std::int32_t x = x0; x < x1; ++x) ++computed[static_cast<std::size_t>(x)];
                    lColumnsDone += x1 - x0;
                },
                [&](std::int32_t x) {
                    EXPECT_GE(lColumnsDone.load(), x - 3 + 1) << "an event follows its share of the work";
                    if (iThreads == 1) {
                        EXPECT_EQ(computed[static_cast<std::size_t>(x)].load(), 1);
                    }
                    events.push_back(x);
                });
            std::vector<std::int32_t> expected;
            for (std::int32_t x = 3; x < 47; ++x) expected.push_back(x);
            EXPECT_EQ(events, expected) << iThreads << " threads, strips of " << lStrip;
            for (std::int32_t x = 0; x < 50; ++x)
                EXPECT_EQ(computed[static_cast<std::size_t>(x)].load(), x >= 3 && x < 47 ? 1 : 0);
        }
}

TEST(ColumnStrips, FirstEventArrivesBeforeTheLastStripIsComputed) {
    // The last strip waits until the first column's event has been raised; if events came
    // only after all the work, it would wait in vain and the test would fail, not hang.
    std::atomic<bool> bFirstEvent{false}, bTimedOut{false};
    RunColumnStrips(
        0, 40, 2, 4,
        [&](std::int32_t x0, std::int32_t) {
            if (x0 != 38) return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!bFirstEvent && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            bTimedOut = !bFirstEvent;
        },
        [&](std::int32_t x) {
            if (x == 0) bFirstEvent = true;
        });
    EXPECT_FALSE(bTimedOut);
}

// One strip of many bands on several threads: each event arrives once the bands done hold
// its columns' pixels, and half of them arrive before the last band is computed (it waits
// for them; were the events raised only as strips complete, it would wait in vain and the
// test would fail, not hang).
TEST(ColumnStrips, EventsKeepPaceWithTheBandsOfAStrip) {
    if (ThreadPool::Shared().Size() < 2) GTEST_SKIP() << "needs two workers";
    constexpr std::int32_t lWidth = 200, lRows = 10 * kBandRows;
    for (int iThreads : {2, 4, 7}) {
        std::atomic<std::int64_t> lPixelsDone{0};
        std::atomic<std::int32_t> lEvents{0};
        std::atomic<bool> bTimedOut{false};
        std::vector<std::int64_t> pixelsAtEvent;
        RunColumnStrips(
            0, lWidth, 0, lRows, iThreads,
            [&](std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1) {
                if (r1 == lRows) {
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

TEST(ColumnStrips, ErrorsReachTheCallerAfterTheWorkersStop) {
    for (int iThreads : {1, 3}) {
        EXPECT_THROW(RunColumnStrips(
                         0, 100, 1, iThreads,
                         [](std::int32_t x0, std::int32_t) {
                             if (x0 == 17) throw std::runtime_error("strip failed");
                         },
                         [](std::int32_t) {}),
                     std::runtime_error);
        int iEvents = 0;
        EXPECT_THROW(RunColumnStrips(
                         0, 100, 1, iThreads, [](std::int32_t, std::int32_t) {},
                         [&](std::int32_t x) {
                             ++iEvents;
                             if (x == 5) throw std::runtime_error("listener failed");
                         }),
                     std::runtime_error);
        EXPECT_EQ(iEvents, 6);
    }
}

}  // namespace
}  // namespace tintorel::detail
