// Memory for large pictures: mapped zeroed, given back by a thread of its own, and all of it
// gone once that thread has caught up.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/core/large_memory.h"

namespace {

using namespace tintorel::host;

// msync refuses a range that holds pages not mapped.
bool isMapped(std::uint8_t* p, std::size_t uBytes) { return ::msync(p, uBytes, MS_ASYNC) == 0; }

TEST(LargeMemory, IsZeroedAndGivenBackLater) {
    constexpr std::size_t kBytes = (std::size_t{9} << 20) + 12345;   // not a whole number of pages
    std::vector<std::uint8_t*> blocks;
    for (int i = 0; i < 20; ++i) {
        std::uint8_t* p = MapZeroedMemory(kBytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[kBytes / 2], 0);
        EXPECT_EQ(p[kBytes - 1], 0);
        std::memset(p, 0xA5, kBytes);
        blocks.push_back(p);
        UnmapLater(p, kBytes);
    }
    WaitForUnmapping();
    for (std::uint8_t* p : blocks) EXPECT_FALSE(isMapped(p, kBytes));
    UnmapLater(nullptr, kBytes);   // nothing to give back
    WaitForUnmapping();
}

TEST(LargeMemory, ImpossibleSizeGivesNull) {
    EXPECT_EQ(MapZeroedMemory(std::size_t{1} << 62), nullptr);
}

}  // namespace
