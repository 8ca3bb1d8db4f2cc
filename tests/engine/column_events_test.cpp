#include "engine/column_events.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace tintorel::detail {
namespace {

// Work reported in steps, and the events each step should have released by then.
TEST(ColumnEvents, EachEventWaitsForItsColumnsWorthOfWork) {
    struct Case {
        const char* sWhy;
        std::int32_t lFirst, lEnd;
        std::int64_t lColumnWork;
        std::vector<std::int64_t> work;        // the work done, step by step
        std::vector<std::int32_t> lastEvent;   // the last column raised after each step; -1 none
    };
    const Case cases[] = {
        {"whole columns", 0, 4, 10, {10, 20, 30, 40}, {0, 1, 2, 3}},
        {"part of a column raises nothing", 0, 4, 10, {9, 19, 39, 40}, {-1, 0, 2, 3}},
        {"one wide piece pays for several", 2, 9, 5, {0, 17, 35}, {-1, 4, 8}},
        {"more work than there are columns", 0, 3, 4, {100}, {2}},
        {"no rows: a unit a column", 3, 6, 0, {1, 3}, {3, 5}},
    };
    for (const Case& k : cases) {
        std::vector<std::int32_t> raised;
        const std::function<void(std::int32_t)> record = [&](std::int32_t x) { raised.push_back(x); };
        ColumnEvents events(k.lFirst, k.lEnd, k.lColumnWork, record);
        for (std::size_t u = 0; u < k.work.size(); ++u) {
            events.CatchUp(k.work[u]);
            const std::int32_t lLast = raised.empty() ? -1 : raised.back();
            EXPECT_EQ(lLast, k.lastEvent[u]) << k.sWhy << ", step " << u;
        }
        EXPECT_TRUE(events.AllRaised()) << k.sWhy;
        for (std::size_t u = 0; u < raised.size(); ++u)
            EXPECT_EQ(raised[u], k.lFirst + static_cast<std::int32_t>(u)) << k.sWhy << ": each once, in order";
    }
}

TEST(ColumnEvents, AListenerThatThrowsIsNotCalledAgainForTheSameColumn) {
    std::vector<std::int32_t> raised;
    const std::function<void(std::int32_t)> failOnce = [&](std::int32_t x) {
        raised.push_back(x);
        if (x == 1 && raised.size() == 2) throw std::runtime_error("listener failed");
    };
    ColumnEvents events(0, 3, 1, failOnce);
    EXPECT_THROW(events.CatchUp(3), std::runtime_error);
    events.CatchUp(3);
    EXPECT_EQ(raised, (std::vector<std::int32_t>{0, 1, 2}));
}

// A waiting caller wakes for its next event, but not more often than a share of the run
// apart, and never waits for more than the whole run.
TEST(ColumnEvents, WakesForTheNextEventButNotForEveryPieceOfWork) {
    const std::function<void(std::int32_t)> ignore = [](std::int32_t) {};
    ColumnEvents narrow(0, 10, 100, ignore);   // 1000 units: fewer columns than wakes
    EXPECT_EQ(narrow.WakeAt(0), 100);
    narrow.CatchUp(250);
    EXPECT_EQ(narrow.WakeAt(250), 300);
    ColumnEvents wide(0, 100000, 3, ignore);   // 300000 units: a wake per 292 of them
    EXPECT_EQ(wide.WakeAt(0), 300000 / ColumnEvents::kWakesPerRun);
    wide.CatchUp(299990);
    EXPECT_EQ(wide.WakeAt(299990), 300000);
}

}  // namespace
}  // namespace tintorel::detail
