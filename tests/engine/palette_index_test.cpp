/*
 * Checks that PaletteIndex finds the same entry as a plain scan of the palette. Distance is the
 * sum of the absolute channel differences, and among equally near entries the lowest position
 * wins. One test draws palettes and query colours from a seeded generator and compares positions
 * with the scan; the others use an empty palette and small palettes with answers worked out by
 * hand.
 */
#include "engine/palette_index.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host/core/random.h"

namespace tintorel::detail {
namespace {

// Red sits at shift 16, green at 8 and blue at 0.
std::int32_t channel(std::uint32_t uColour, int iShift) { return static_cast<std::int32_t>((uColour >> iShift) & 0xFFu); }

// Every entry in order; a later one replaces the best only when strictly nearer.
std::int32_t nearestByScan(const std::vector<std::uint32_t>& aColours, std::int32_t r, std::int32_t g, std::int32_t b) {
    // The -1 marks that no entry has been taken yet, so the first one is accepted at any distance,
    // and an empty palette returns -1.
    std::int32_t iBest = -1, lBest = 0;
    for (std::size_t i = 0; i < aColours.size(); ++i) {
        const std::uint32_t u = aColours[i];
        const std::int32_t d = std::abs(r - channel(u, 16)) + std::abs(g - channel(u, 8)) + std::abs(b - channel(u, 0));
        // With <= a later tie would win. For 9,9,9 then 5,5,5 twice and the query 5,5,5 the
        // distances are 12, 0 and 0, and position 1 is kept.
        if (iBest < 0 || d < lBest) {
            iBest = static_cast<std::int32_t>(i);
            lBest = d;
        }
    }
    return iBest;
}

// A repeatable source of numbers: the state is a counter raised before each draw and then mixed,
// so the same seed and order of calls give the same palettes.
class Draw {
public:
    explicit Draw(std::uint64_t uSeed) : m_uState(uSeed) {}
    // Returns 0..uLimit - 1; uLimit must not be 0.
    std::uint32_t Below(std::uint32_t uLimit) { return static_cast<std::uint32_t>(host::SplitMix64(++m_uState) % uLimit); }
    // A colour whose channels are drawn from lLevels levels spread over lLow..lLow + lSpan.
    std::uint32_t Colour(std::uint32_t lLevels, std::uint32_t lLow = 0, std::uint32_t lSpan = 255) {
        // Spreads the levels evenly with both ends included: 4 levels over 255 give 0, 85, 170 and
        // 255, and 16 levels over 15 from 200 give 200..215. A single level gives lLow and avoids
        // dividing by 0.
        auto level = [&] { return lLow + (lLevels > 1 ? Below(lLevels) * lSpan / (lLevels - 1) : 0); };
        // Red and green are drawn before the call because C++ leaves the order of evaluating
        // arguments open; drawing all three there could swap channels between compilers.
        const std::uint32_t r = level(), g = level();
        return packColour(r, g, level());
    }

private:
    std::uint64_t m_uState;
};

// Palettes of every size and shape against the scan, for random colours, the cube's corners
// and edges' midpoints, and the entries' own colours and their neighbours.
TEST(PaletteIndex, GivesTheScansAnswerForEveryKindOfPalette) {
    struct Case {
        const char* why;
        std::function<std::vector<std::uint32_t>(Draw&)> make;
    };
    auto random = [](std::size_t n, std::uint32_t lLevels, std::uint32_t lLow = 0, std::uint32_t lSpan = 255) {
        // Captures by value, since the maker runs after random has returned and its parameters are
        // gone.
        return [=](Draw& d) {
            std::vector<std::uint32_t> a;
            for (std::size_t i = 0; i < n; ++i) a.push_back(d.Colour(lLevels, lLow, lSpan));
            return a;
        };
    };
    const Case cases[] = {
        {"one entry", random(1, 256)},
        {"one leaf's worth", random(8, 256)},
        {"one more than a leaf", random(9, 256)},
        {"a few hundred", random(300, 256)},
        {"four levels a channel: duplicates and ties everywhere", random(5000, 4)},
        {"a lattice 17 levels apart, each colour about five times", random(20000, 16)},
        {"a hundred thousand random colours", random(100000, 256)},
        {"crowded into a corner: far colours pass many boxes", random(50000, 16, 200, 15)},
        {"two levels a channel: the corners, over and over", random(3000, 2)},
        {"grays only",
         [](Draw& d) {
             std::vector<std::uint32_t> a;
             for (int i = 0; i < 10000; ++i) {
                 const std::uint32_t v = d.Below(256);
                 a.push_back(packColour(v, v, v));
             }
             return a;
         }},
        {"one colour many times, then others that win only when strictly nearer",
         [](Draw& d) {
             // The copy added last, at position 100050, must never be returned, as position 0
             // holds the same colour.
             std::vector<std::uint32_t> a(100000, packColour(128, 128, 128));
             for (int i = 0; i < 50; ++i) a.push_back(d.Colour(256));
             a.push_back(packColour(128, 128, 128));
             return a;
         }},
        {"every colour twice, the later copy first in the tree's order",
         [](Draw& d) {
             std::vector<std::uint32_t> a;
             for (int i = 0; i < 2000; ++i) a.push_back(d.Colour(256));
             const std::vector<std::uint32_t> aFirst = a;
             // Colour i stands at i and again at 3999 - i, so each right answer lies below 2000.
             for (auto it = aFirst.rbegin(); it != aFirst.rend(); ++it) a.push_back(*it);
             return a;
         }},
    };
    // One generator runs through all cases in order, so adding or moving a case changes the draws
    // of those after it.
    Draw d(41);
    for (const Case& k : cases) {
        const std::vector<std::uint32_t> aColours = k.make(d);
        const PaletteIndex cIndex(aColours);
        ASSERT_FALSE(cIndex.Empty()) << k.why;
        std::vector<std::uint32_t> aQueries;
        // Keeps the scan's work near 20 million entries a case: 5000 colours get 4000 random
        // queries, while 100000 would get 200 and are raised to 300. Small palettes stop at 5000.
        const std::size_t uRandom = std::max<std::size_t>(300, std::min<std::size_t>(5000, 20000000 / aColours.size()));
        for (std::size_t q = 0; q < uRandom; ++q) aQueries.push_back(d.Colour(256));
        for (std::uint32_t r : {0u, 128u, 255u})
            for (std::uint32_t g : {0u, 128u, 255u})
                for (std::uint32_t b : {0u, 128u, 255u}) aQueries.push_back(packColour(r, g, b));
        for (int q = 0; q < 100; ++q) {
            const std::uint32_t u = aColours[d.Below(static_cast<std::uint32_t>(aColours.size()))];
            aQueries.push_back(u);
            aQueries.push_back(u ^ (1u << d.Below(24)));   // one bit off: a near neighbour, often a tie
        }
        for (std::uint32_t u : aQueries) {
            const std::int32_t r = channel(u, 16), g = channel(u, 8), b = channel(u, 0);
            // Compares positions, not distances, so an equally near entry at a later position
            // fails too.
            ASSERT_EQ(cIndex.Nearest(r, g, b), nearestByScan(aColours, r, g, b)) << k.why << " at " << r << " " << g << " " << b;
        }
    }
}

TEST(PaletteIndex, AnEmptyPaletteHasNoNearestEntry) {
    const PaletteIndex cIndex(std::vector<std::uint32_t>{});
    EXPECT_TRUE(cIndex.Empty());
    EXPECT_EQ(cIndex.Nearest(1, 2, 3), -1);
    // An index built without a palette has to answer like one built from an empty one.
    EXPECT_EQ(PaletteIndex().Nearest(0, 0, 0), -1);
}

// Equal distances, laid out by hand: the lower position wins wherever it lies in the tree.
TEST(PaletteIndex, TiesGoToTheLowerPosition) {
    struct Case {
        std::vector<std::uint32_t> aColours;
        std::int32_t r, g, b, lExpected;
        const char* why;
    };
    // In the last case the distances are 10 and 9, so position 1 wins; an index that left out blue
    // would see 0 there as well, but one that left out red would choose position 0.
    const Case cases[] = {
        {{packColour(0, 0, 0), packColour(2, 0, 0)}, 1, 0, 0, 0, "halfway along red"},
        {{packColour(2, 0, 0), packColour(0, 0, 0)}, 1, 0, 0, 0, "the same, the other way round"},
        {{packColour(255, 0, 0), packColour(0, 255, 0), packColour(0, 0, 255), packColour(100, 100, 100)}, 0, 0, 0, 0,
         "three at 255, one at 300"},
        {{packColour(9, 9, 9), packColour(5, 5, 5), packColour(5, 5, 5)}, 5, 5, 5, 1, "the first of two exact matches"},
        {{packColour(10, 0, 0), packColour(0, 0, 9)}, 0, 0, 0, 1, "all three channels count"},
    };
    for (const Case& k : cases) {
        std::vector<std::uint32_t> aColours = k.aColours;
        // Far entries around them, so that the tied ones sit in different leaves.
        for (std::uint32_t v = 0; v < 64; ++v) aColours.push_back(packColour(128 + v, 255 - v, 128 + (v * 37) % 128));
        EXPECT_EQ(PaletteIndex(aColours).Nearest(k.r, k.g, k.b), k.lExpected) << k.why;
    }
}

}  // namespace
}  // namespace tintorel::detail
