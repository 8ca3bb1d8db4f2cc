#include "engine/column_strips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tintorel::detail {
namespace {

TEST(ColumnStrips, EveryColumnOnceAndEventsInOrderAtEveryThreadCount) {
    for (int iThreads : {1, 2, 7, 0})
        for (std::int32_t lStrip : {1, 3, 64}) {
            std::vector<std::atomic<int>> computed(50);
            std::vector<std::int32_t> events;
            RunColumnStrips(
                3, 47, lStrip, iThreads,
                [&](std::int32_t x0, std::int32_t x1) {
                    for (std::int32_t x = x0; x < x1; ++x) ++computed[static_cast<std::size_t>(x)];
                },
                [&](std::int32_t x) {
                    EXPECT_EQ(computed[static_cast<std::size_t>(x)].load(), 1) << "a column's event follows its work";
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
