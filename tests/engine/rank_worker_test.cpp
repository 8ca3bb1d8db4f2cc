/*
 * Checks the 3 x 3 rank filters, types 9 (median), 10 (minimum) and 11 (maximum), first on tiny
 * pictures with answers worked out by hand, then on noise against test::referenceRank. Each test
 * goes through filtered(), which builds a fresh engine per call, so no setting carries over from
 * one run to the next. The answer has to be the same for each thread count, strip width and vector
 * target tried.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "support/every_target.h"
#include "support/pictures.h"
#include "support/reference.h"

namespace tintorel {
namespace {

using test::at;

// The result is read from c itself, with cWork as a buffer of equal size that is dropped on
// return. A caller that still needs its source passes test::copyOf of it.
cDIBSection filtered(cDIBSection c, std::int32_t eType, int iThreads = 1, std::int32_t lStrip = 0) {
    cDIBSection cWork;
    cWork.Create(c.Width(), c.Height());
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(iThreads);
    cEngine.SetStripWidth(lStrip);
    cEngine.SetFilterType(eType);
    cEngine.ProcessImage(c, cWork);
    return c;
}

// A 3 x 3 picture of nine blue values; the answer is its centre pixel.
cDIBSection pictureFromBlue3x3(const std::array<std::uint8_t, 9>& v) {
    cDIBSection c;
    c.Create(3, 3);
    for (int i = 0; i < 9; ++i) at(c, i % 3, i / 3, 0) = v[std::size_t(i)];
    return c;
}

TEST(MedianFilter, CentreIsFifthSmallest) {
    struct Case {
        std::array<std::uint8_t, 9> blue;
        int centre;
        const char* proves;
    };
    // Sorted, the fourth case is five 0s and then four 255s, so the fifth value is 0 although the
    // centre itself holds 255.
    const Case cases[] = {
        {{7, 7, 7, 7, 7, 7, 7, 7, 7}, 7, "flat stays flat"},
        {{10, 10, 10, 10, 14, 10, 10, 10, 10}, 10, "eight 10s around a 14"},
        {{0, 0, 0, 0, 10, 255, 255, 255, 255}, 10, "fifth smallest, not the mean (114)"},
        {{255, 0, 255, 0, 255, 0, 255, 0, 0}, 0, "order in the window doesn't matter"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, "0 to 8"},
        {{0, 0, 0, 0, 255, 0, 0, 0, 0}, 0, "an isolated white pixel is removed"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(filtered(pictureFromBlue3x3(c.blue), 9), 1, 1, 0), c.centre) << c.proves;
}

TEST(RankFilters, IsolatedPixelsAndPrimaries) {
    EXPECT_EQ(at(filtered(pictureFromBlue3x3({0, 0, 0, 0, 255, 0, 0, 0, 0}), 10), 1, 1, 0), 0);
    EXPECT_EQ(at(filtered(pictureFromBlue3x3({255, 255, 255, 255, 0, 255, 255, 255, 255}), 11), 1, 1, 0), 255);
    // Red, green and blue mixed: minimum is black, maximum white, channel by channel.
    cDIBSection c;
    c.Create(3, 3);
    // setPixel takes blue, green, red, so the columns are pure blue, green and red. Each channel
    // then has three 255s and six 0s in the window, and no source pixel is black or white: picking
    // one whole pixel could not give the expected centre.
    for (int i = 0; i < 9; ++i) test::setPixel(c, i % 3, i / 3, i % 3 == 0 ? 255 : 0, i % 3 == 1 ? 255 : 0, i % 3 == 2 ? 255 : 0);
    const cDIBSection cMin = filtered(test::copyOf(c), 10), cMax = filtered(test::copyOf(c), 11);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(at(cMin, 1, 1, ch), 0);
        EXPECT_EQ(at(cMax, 1, 1, ch), 255);
    }
}

TEST(RankFilters, MatchTheReferenceOnNoise) {
    // The last size has a strip too wide for the ring of rows, which computes into the work buffer.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {2, 7}, {7, 2}, {3, 3}, {5, 3}, {29, 13}, {301, 203}, {9010, 5}};
    for (std::int32_t eType : {9, 10, 11})
        for (auto [w, h] : sizes) {
            const cDIBSection c = test::makeNoisePicture(w, h, std::uint32_t(eType * 31 + w));
            const cDIBSection cExpected = test::referenceRank(c, eType);
            test::ForEachTarget([&](detail::VectorTarget eTarget) {
                for (auto [iThreads, lStrip] : {std::pair{1, 0}, {2, 1}, {7, 2}, {4, 3}, {3, 40}, {8, 2}, {9, 0}, {2, 9000}}) {
                    // For the 9010-wide picture this leaves {1, 0}, {9, 0} and {2, 9000}.
                    if (w > 9000 && lStrip != 0 && lStrip < 9000) continue;   // thousands of strips tell nothing new
                    const cDIBSection cFiltered = filtered(test::copyOf(c), eType, iThreads, lStrip);
                    EXPECT_EQ(test::firstDifferences(cFiltered, cExpected), "")
                        << "type " << eType << " on " << w << "x" << h << ", strip " << lStrip << ", "
                        << test::TargetCase(eTarget, iThreads);
                }
            });
        }
}

TEST(MedianFilter, NetworkAgreesWithSortingOnManyWindows) {
    // Low-entropy values make ties common, which is where a wrong network shows.
    std::mt19937 rng(99);
    cDIBSection c;
    c.Create(200, 60);
    // Channel 0 holds just 0, 1 and 2, so some value occurs at least three times in any window of
    // nine.
    for (std::int32_t r = 0; r < 60; ++r)
        for (std::int32_t x = 0; x < 200; ++x)
            for (int ch = 0; ch < 3; ++ch) at(c, x, r, ch) = static_cast<std::uint8_t>(rng() % (ch == 0 ? 3 : 256));
    test::ForEachTarget([&](detail::VectorTarget eTarget) {
        const cDIBSection cFiltered = filtered(test::copyOf(c), 9);
        EXPECT_EQ(test::firstDifferences(cFiltered, test::referenceRank(c, 9)), "") << detail::VectorTargetName(eTarget);
    });
}

}  // namespace
}  // namespace tintorel
