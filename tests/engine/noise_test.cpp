/*
 * Runs AddNoise of cImageProcessDIB and checks what comes out: how far channels move, how many
 * pixels change, which events a listener gets, and whether equal seeds give equal bytes. The
 * random source is shared state that AddNoise moves on, so runs meant to match start from the same
 * seed. Small helpers seed, run the engine on a copy and measure the change. The later tests take
 * the Scalar target as the reference for the other targets, thread counts and strip widths, and
 * one recomputes the draws itself to check the rounding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "host/core/Error.h"
#include "host/core/random.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

// 64 x 64 makes 4096 pixels and 12288 channel values. The bounds expected below, such as 3000,
// 3900 and 5000, are set for this size and have to change with it.
constexpr std::int32_t kSide = 64;

// Smallest and largest change of any channel, and how many pixels changed at all.
struct Spread {
    // A difference of two bytes lies in -255..255, so these start values lose to the first one
    // measured.
    int iLowest = 1000, iHighest = -1000;
    std::int32_t lChangedPixels = 0;
};

// Takes after minus before for each channel. The loops run over the size of cBefore, so cAfter has
// to be at least as large.
Spread spreadOf(const cDIBSection& cBefore, const cDIBSection& cAfter) {
    Spread s;
    for (std::int32_t r = 0; r < cBefore.Height(); ++r)
        for (std::int32_t x = 0; x < cBefore.Width(); ++x) {
            // A pixel counts once, however many of its channels moved. If all three draws round to
            // no change it counts as unchanged, although it did get noise.
            bool bChanged = false;
            for (int c = 0; c < 3; ++c) {
                const int d = int(at(cAfter, x, r, c)) - int(at(cBefore, x, r, c));
                s.iLowest = std::min(s.iLowest, d);
                s.iHighest = std::max(s.iHighest, d);
                bChanged |= d != 0;
            }
            s.lChangedPixels += bChanged ? 1 : 0;
        }
    return s;
}

// Seeds with 11 on each call, so two calls differ only by their arguments. The noise goes into a
// copy because the start picture is still needed for the comparison.
Spread noiseOn(std::uint8_t uLevel, std::int32_t lPercent, bool bRandom) {
    host::SeedRandom(11);
    const cDIBSection cBefore = test::makeUniformPicture(kSide, kSide, uLevel, uLevel, uLevel);
    cDIBSection cAfter = test::copyOf(cBefore);
    cImageProcessDIB cEngine;
    cEngine.AddNoise(cAfter, lPercent, bRandom);
    return spreadOf(cBefore, cAfter);
}

TEST(AddNoise, EachChannelMovesWithinTheRange) {
    struct Case {
        std::uint8_t uLevel;
        std::int32_t lPercent;
        int iLowest, iHighest;
        const char* why;
    };
    // The range is percent x 128 / 100 cut to a whole number, and a channel moves by u x range
    // minus half the range, with u from 0 to just below 1. For 20 that is 2560 / 100 = 25 and half
    // 12: u = 0 gives -12, and u near 1 gives almost 13, which rounds to 13. For -20 the range is
    // -25 and half -12, so the ends are 12 and -13. At levels 0 and 255 clamping cuts off one
    // side.
    const Case cases[] = {
        {128, 20, -12, 13, "range 25, half 12"},
        {128, 100, -64, 64, "range 128, half 64"},
        {128, -20, -13, 12, "a negative percentage turns the range round"},
        {0, 20, 0, 13, "black never goes below 0"},
        {255, 20, -12, 0, "white never goes above 255"},
    };
    for (const Case& k : cases) {
        const Spread s = noiseOn(k.uLevel, k.lPercent, false);
        // 64 x 64 x 3 draws reach both ends of the range.
        EXPECT_EQ(s.iLowest, k.iLowest) << k.why;
        EXPECT_EQ(s.iHighest, k.iHighest) << k.why;
    }
}

TEST(AddNoise, ZeroPercentChangesNothing) {
    for (bool bRandom : {false, true}) {
        // The range is 0, so a pixel that random mode picks also gets nothing added; nearly all
        // are picked here, since 0 < u x 100 fails only for u = 0.
        const Spread s = noiseOn(77, 0, bRandom);
        EXPECT_EQ(s.lChangedPixels, 0) << bRandom;
    }
}

// A pixel gets noise when percent < u x 100, so a higher percentage leaves more pixels alone. At
// 20 about 0.8 x 4096 = 3277 change, between the bounds 3000 and 3500.
TEST(AddNoise, RandomModeLeavesAboutPercentOfThePixelsAlone) {
    EXPECT_EQ(noiseOn(128, 100, true).lChangedPixels, 0) << "u x 100 is always below 100";
    EXPECT_EQ(noiseOn(128, 150, true).lChangedPixels, 0);
    const std::int32_t lChanged = noiseOn(128, 20, true).lChangedPixels;
    // About 80 percent of 4096 change (a few of them by 0 in every channel).
    EXPECT_GT(lChanged, 3000);
    EXPECT_LT(lChanged, 3500);
    // A pixel stays as it was only if three draws all round to 0. With range 25 that is about one
    // in 25 x 25 x 25 = 15625, so a bound of 3900 out of 4096 leaves room.
    EXPECT_GT(noiseOn(128, 20, false).lChangedPixels, 3900) << "uniform mode changes every pixel";
}

TEST(AddNoise, GrayBecomesColourNoise) {
    host::SeedRandom(3);
    cDIBSection c = test::makeUniformPicture(8, 8, 128, 128, 128);
    cImageProcessDIB cEngine;
    cEngine.AddNoise(c, 50, false);
    // Each channel takes a draw of its own. Percent 50 gives a range of 64, so three equal results
    // are rare and nearly all 64 pixels should end with unequal channels.
    std::int32_t lColoured = 0;
    for (std::int32_t r = 0; r < 8; ++r)
        for (std::int32_t x = 0; x < 8; ++x)
            lColoured += (at(c, x, r, 0) != at(c, x, r, 1) || at(c, x, r, 1) != at(c, x, r, 2)) ? 1 : 0;
    EXPECT_GT(lColoured, 50);
}

TEST(AddNoise, HugePercentagesSaturateWithoutOverflow) {
    // 2147483647 x 128 / 100 is 2748779068, more than a signed 32-bit number holds, so the range
    // needs wider arithmetic. With half of it above a thousand million, practically every draw
    // lands far outside 0..255 and is clamped.
    for (std::int32_t lPercent : {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()}) {
        host::SeedRandom(5);
        cDIBSection c = test::makeUniformPicture(kSide, kSide, 128, 128, 128);
        cImageProcessDIB cEngine;
        cEngine.AddNoise(c, lPercent, false);
        std::int32_t lBlack = 0, lWhite = 0;
        for (std::int32_t r = 0; r < kSide; ++r)
            for (std::int32_t x = 0; x < kSide; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    lBlack += at(c, x, r, ch) == 0 ? 1 : 0;
                    lWhite += at(c, x, r, ch) == 255 ? 1 : 0;
                }
        // No value between the ends may remain among the 12288. The range is centred on the start
        // level, so each end gets about half, 6144, and 5000 is a loose lower bound.
        EXPECT_EQ(lBlack + lWhite, kSide * kSide * 3) << lPercent;
        EXPECT_GT(lBlack, 5000) << lPercent;
        EXPECT_GT(lWhite, 5000) << lPercent;
    }
}

TEST(AddNoise, SeedRepeatsAndEachCallDrawsAfresh) {
    const cDIBSection cStart = test::makeNoisePicture(131, 9, 1);
    // Seeds, copies the start picture and makes a new engine for each run, so only the arguments
    // can cause a difference. Strip width 0 with one thread is the run the others are compared
    // with.
    auto noisy = [&](std::uint64_t uSeed, std::int32_t lStripWidth, int iCalls, int iThreads = 1) {
        host::SeedRandom(uSeed);
        cDIBSection c = test::copyOf(cStart);
        cImageProcessDIB cEngine;
        cEngine.SetStripWidth(lStripWidth);
        cEngine.SetThreadCount(iThreads);
        for (int i = 0; i < iCalls; ++i) cEngine.AddNoise(c, 30, true);
        return c;
    };
    const cDIBSection cOnce = noisy(42, 0, 1);
    EXPECT_EQ(test::firstDifferences(noisy(42, 0, 1), cOnce), "") << "same seed, same picture";
    EXPECT_EQ(test::firstDifferences(noisy(42, 1, 1), cOnce), "") << "the split of the columns doesn't matter";
    EXPECT_EQ(test::firstDifferences(noisy(42, 7, 1), cOnce), "");
    EXPECT_EQ(test::firstDifferences(noisy(42, 2, 1, 2), cOnce), "") << "nor the number of threads";
    EXPECT_EQ(test::firstDifferences(noisy(42, 3, 1, 7), cOnce), "");
    EXPECT_NE(test::firstDifferences(noisy(43, 0, 1), cOnce), "") << "another seed, other noise";

    // Two commands in a row: the second adds other noise than the first did.
    host::SeedRandom(42);
    // Both copies hold the same pixels and nothing seeds between the two calls, so a difference
    // can only come from the first call having moved the random source on.
    cDIBSection cFirst = test::copyOf(cStart), cSecond = test::copyOf(cStart);
    cImageProcessDIB cEngine;
    cEngine.AddNoise(cFirst, 30, false);
    cEngine.AddNoise(cSecond, 30, false);
    EXPECT_NE(test::firstDifferences(cSecond, cFirst), "");
}

// A part of a picture noised at its place, from the stream the next call takes (peeked, not
// taken), is that part of the whole picture noised by the next call: on every target, for
// parts that start and end inside the 32-pixel blocks, along the edges, and the whole.
TEST(AddNoise, APartAtItsPlaceIsThatPartOfTheWhole) {
    struct Part {
        std::int32_t lLeft, lBottom, lWidth, lHeight;
    };
    constexpr std::int32_t kWidth = 97, kHeight = 23;
    // Columns 13..52 cross the block edge at 32. The part at 66, 22 ends at the right edge, 66 +
    // 31 = 97, in the last row. For the last part, the whole picture, AddNoiseAt has to agree with
    // AddNoise outright.
    const Part parts[] = {{13, 5, 40, 9}, {0, 0, 31, 1}, {66, 22, 31, 1}, {95, 3, 2, 20}, {0, 0, kWidth, kHeight}};
    const std::pair<std::int32_t, bool> noises[] = {{20, false}, {30, true}, {250, false}, {-20, true}};
    const cDIBSection cStart = test::makeNoisePicture(kWidth, kHeight, 4);
    test::ForEachTarget([&](detail::VectorTarget eTarget) {
        for (const auto& [lPercent, bRandom] : noises)
            for (const Part& p : parts) {
                const std::string sCase = std::string(detail::VectorTargetName(eTarget)) + ", " + std::to_string(lPercent) +
                                          (bRandom ? " random" : "") + ", part at " + std::to_string(p.lLeft) + "," +
                                          std::to_string(p.lBottom);
                host::SeedRandom(8);
                cDIBSection cPart;
                // A failed ASSERT in here returns from the lambda only, not from the test.
                ASSERT_TRUE(cPart.Create(p.lWidth, p.lHeight));
                for (std::int32_t r = 0; r < p.lHeight; ++r)
                    for (std::int32_t x = 0; x < p.lWidth; ++x)
                        for (int c = 0; c < 3; ++c) at(cPart, x, r, c) = at(cStart, p.lLeft + x, p.lBottom + r, c);
                cImageProcessDIB cEngine;
                cEngine.SetThreadCount(3);
                // A pixel's draws depend on its position in the whole picture, so the part has to
                // pass its place: the first pixel of the part at 13, 5 starts at draw (5 x 97 +
                // 13) x 4 = 1992, not at 0. This call must come before AddNoise, which takes the
                // stream peeked at here.
                cEngine.AddNoiseAt(cPart, lPercent, bRandom, host::PeekRandomStream(),
                                   PicturePlace{p.lLeft, p.lBottom, kWidth, kHeight});
                cDIBSection cWhole = test::copyOf(cStart);
                cEngine.AddNoise(cWhole, lPercent, bRandom);
                for (std::int32_t r = 0; r < p.lHeight; ++r)
                    for (std::int32_t x = 0; x < p.lWidth; ++x)
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(at(cPart, x, r, c), at(cWhole, p.lLeft + x, p.lBottom + r, c))
                                << sCase << ": " << x << ", " << r << ", " << c;
            }
    });
}

TEST(AddNoise, EventsAreTheSameInBothModes) {
    for (bool bRandom : {false, true}) {
        cDIBSection c = test::makeNoisePicture(3, 2, 1);
        cImageProcessDIB cEngine;
        test::EventRecorder cEvents;
        cEngine.SetListener(&cEvents);
        // The numbers rise by the width, 3, up to 3 x 2 = 6 in both modes, so they don't depend on
        // how many pixels random mode leaves alone.
        cEngine.AddNoise(c, 20, bRandom);
        EXPECT_EQ(cEvents.events, (std::vector<std::string>{"I6", "P0", "P3", "P6", "C"})) << bRandom;
    }
}

TEST(AddNoise, BufferWithoutPixelsIsRefusedBeforeAnyEvent) {
    // Create is not called, so there are no pixels. Returning normally fails the test, and so does
    // an exception of another type, which the catch below lets through.
    cDIBSection c;
    cImageProcessDIB cEngine;
    test::EventRecorder cEvents;
    cEngine.SetListener(&cEvents);
    try {
        cEngine.AddNoise(c, 20, false);
        ADD_FAILURE() << "ran on a buffer without pixels";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), engine_errors::kNoPixels);
    }
    EXPECT_TRUE(cEvents.events.empty());
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// The vector path against the pixel-by-pixel reference: the same seed gives the same bytes on
// every target, thread count and strip width.
TEST(AddNoise, VectorPathMatchesTheReference) {
    // 203 is a multiple of neither 32 nor the strip width 6, so blocks and strips both leave a
    // remainder.
    const cDIBSection cStart = test::makeNoisePicture(203, 37, 5);
    for (std::int32_t lPercent : {20, 100, 0, -30, 2000000000})
        for (bool bRandom : {false, true}) {
            host::SeedRandom(77);
            cDIBSection cExpected = test::copyOf(cStart);
            cImageProcessDIB cEngine;
            // The engine still has its default thread count and strip width here; the setters are
            // called only after the reference is made.
            test::OnTarget(detail::VectorTarget::Scalar, [&] { cEngine.AddNoise(cExpected, lPercent, bRandom); });
            test::ForEachTarget([&](detail::VectorTarget eTarget) {
                for (auto [iThreads, lStrip] : {std::pair{1, 0}, {7, 6}}) {
                    // Without this seed the run would take the next stream and differ from the
                    // reference.
                    host::SeedRandom(77);
                    cDIBSection c = test::copyOf(cStart);
                    cEngine.SetThreadCount(iThreads);
                    cEngine.SetStripWidth(lStrip);
                    cEngine.AddNoise(c, lPercent, bRandom);
                    EXPECT_EQ(test::firstDifferences(c, cExpected), "")
                        << lPercent << "% " << (bRandom ? "random" : "uniform") << ", " << test::TargetCase(eTarget, iThreads);
                }
            });
        }
}

// The picture and events of one AddNoise call from uSeed, on the active target.
struct NoiseRun {
    cDIBSection cPicture;
    std::vector<std::string> events;
};

// Makes its own copy, engine and recorder and seeds first, so earlier runs can't affect the
// result. The events are copied out because the recorder ends with the function.
NoiseRun noiseRun(const cDIBSection& cStart, std::int32_t lPercent, bool bRandom, int iThreads, std::int32_t lStrip,
                  std::uint64_t uSeed) {
    host::SeedRandom(uSeed);
    NoiseRun k{test::copyOf(cStart), {}};
    cImageProcessDIB cEngine;
    test::EventRecorder cEvents;
    cEngine.SetListener(&cEvents);
    cEngine.SetThreadCount(iThreads);
    cEngine.SetStripWidth(lStrip);
    cEngine.AddNoise(k.cPicture, lPercent, bRandom);
    k.events = cEvents.events;
    return k;
}

// Every target this processor has, at each of the thread counts and strip widths, against the
// Scalar reference: the same bytes (row padding included) and the same events.
void expectEveryTargetMatches(const cDIBSection& cStart, std::int32_t lPercent, bool bRandom,
                              std::initializer_list<std::pair<int, std::int32_t>> splits, const std::string& sName,
                              std::uint64_t uSeed = 2024) {
    const NoiseRun cExpected =
        test::OnTarget(detail::VectorTarget::Scalar, [&] { return noiseRun(cStart, lPercent, bRandom, 1, 0, uSeed); });
    test::ForEachTarget([&](detail::VectorTarget eTarget) {
        for (auto [iThreads, lStrip] : splits) {
            const NoiseRun c = noiseRun(cStart, lPercent, bRandom, iThreads, lStrip, uSeed);
            const std::string sWhere = sName + ", " + std::to_string(lPercent) + "% " + (bRandom ? "random" : "uniform") + ", " +
                                       detail::VectorTargetName(eTarget) + ", " + std::to_string(iThreads) + " threads, strips of " +
                                       std::to_string(lStrip);
            // EXPECT goes on after a mismatch, so one run names each failing combination of target
            // and split.
            EXPECT_EQ(test::firstDifferences(c.cPicture, cExpected.cPicture), "") << sWhere;
            EXPECT_EQ(c.events, cExpected.events) << sWhere;
        }
    });
}

// Sizes whose rows start and end at every position within the vector loops' blocks of 32
// pixels and pairs of 64 (33 and 65 columns: each row starts one pixel further on), padded rows, single rows and
// columns, and a picture past 2^16 draws; percentages inside and outside 0..100.
TEST(AddNoise, EveryTargetMatchesTheReferenceOnAwkwardSizes) {
    struct Size {
        std::int32_t lWidth, lHeight;
    };
    // 301 x 60 pixels at four draws each take 72240 draws, past 2^16 = 65536. The sizes with a
    // single column give up to seven threads just that one to share.
    const Size sizes[] = {{1, 1}, {1, 45}, {45, 1}, {33, 34}, {31, 3}, {7, 5}, {64, 2}, {65, 66}, {301, 60}};
    // Small percentages show the cut to whole numbers: 1 gives 128 / 100 = 1 with half 0, and -101
    // gives -129 with half -64. The three largest in size give ranges beyond 32 bits.
    const std::int32_t percents[] = {0,   1,    20,  100,       255,       -1,
                                     -20, -100, -101, 101, 2000000000, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()};
    for (const Size& z : sizes) {
        const cDIBSection cStart = test::makeNoisePicture(z.lWidth, z.lHeight, 9);
        const std::string sName = std::to_string(z.lWidth) + "x" + std::to_string(z.lHeight);
        for (std::int32_t lPercent : percents)
            for (bool bRandom : {false, true})
                expectEveryTargetMatches(cStart, lPercent, bRandom, {{1, 0}, {2, 3}, {7, 5}, {7, 1}}, sName);
    }
}

// The number of channel values exactly halfway between two bytes (u x range with a fraction
// of exactly one half: only some draws, when the range has factors of 2) that the call from
// uSeed changes, each checked in cResult: rounded to the even byte.
int checkHalfwayValues(const cDIBSection& cStart, const cDIBSection* pResult, std::int32_t lPercent, bool bRandom,
                       std::uint64_t uSeed) {
    // Widened before multiplying, so the product can't overflow 32 bits. Both divisions cut
    // towards zero: -100 gives -128 and -64.
    const std::int64_t lRange = std::int64_t{lPercent} * 128 / 100, lHalf = lRange / 2;
    // This changes the shared random source, so a caller has to seed again before a run of its
    // own, as noiseRun does.
    host::SeedRandom(uSeed);
    const host::RandomStream cRandom = host::NextRandomStream();  // the stream the call takes
    int iHalfway = 0;
    for (std::int32_t r = 0; r < cStart.Height(); ++r)
        for (std::int32_t x = 0; x < cStart.Width(); ++x) {
            // Each pixel owns four draws: the first decides in random mode whether it changes, the
            // next three serve its channels. In a picture 45 wide, column 2 of row 1 has (45 + 2)
            // x 4 = 188 and 189..191. A skipped pixel therefore doesn't shift the draws of the
            // others.
            const std::uint64_t uDraw = (std::uint64_t(r) * std::uint64_t(cStart.Width()) + std::uint64_t(x)) * 4;
            if (bRandom && !(lPercent < double(cRandom.UniformAt(uDraw)) * 100.0)) continue;
            for (int c = 0; c < 3; ++c) {
                // Without its low 8 bits the draw is a whole number k with u = k / 2^24, so k x
                // range holds u x range exactly. For range 128 the fraction is one half when k mod
                // 2^17 is 2^16, about one draw in 131072, so a small picture needs a suitable
                // seed.
                const std::int64_t lScaled = std::int64_t(cRandom.BitsAt(uDraw + 1 + std::uint64_t(c)) >> 8) * lRange;
                // In C++ the remainder of a negative number is negative or zero. Adding 2^24 and
                // taking it again turns -2^23 into 2^23, so negative ranges are recognised too.
                if (((lScaled % (1 << 24)) + (1 << 24)) % (1 << 24) != (1 << 23)) continue;
                ++iHalfway;
                const double dValue = double(at(cStart, x, r, c)) - double(lHalf) + double(lScaled) / double(1 << 24);
                // A null result asks for the count alone. Values outside 0..255 are clamped and
                // can't show the rounding, so they are counted but not compared.
                if (pResult == nullptr || !(dValue > 0.0 && dValue < 255.0)) continue;
                const int iByte = at(*pResult, x, r, c);
                // A distance of 0.5 allows both neighbours and the even test picks one: 10 - 64 +
                // 57.5 = 3.5 has to become 4, not 3.
                EXPECT_EQ(std::abs(iByte - dValue), 0.5) << x << ", " << r << ", " << c;
                EXPECT_EQ(iByte % 2, 0) << x << ", " << r << ", " << c;
            }
        }
    return iHalfway;
}

// Halfway values round to the even byte on every target, in a picture large enough to hold
// many and in small ones (found by trying seeds) that hold a few.
TEST(AddNoise, HalfwayValuesRoundToEvenOnEveryTarget) {
    struct Case {
        std::int32_t lWidth, lHeight, lPercent;
        bool bRandom;
    };
    const Case cases[] = {{1024, 512, 100, false}, {1024, 512, -100, false}, {1024, 512, 50, true},
                          {64, 48, 100, false},    {64, 48, -100, false},    {64, 48, 50, true}, {45, 9, 50, false}};
    for (const Case& k : cases) {
        const std::string sName = std::to_string(k.lWidth) + "x" + std::to_string(k.lHeight);
        const cDIBSection cStart = test::makeNoisePicture(k.lWidth, k.lHeight, 4);
        // Tries seeds upwards until one gives a halfway value. The search ends at 5000 at the
        // latest, and the check below reports it if that seed has none either.
        std::uint64_t uSeed = 1;
        while (uSeed < 5000 && checkHalfwayValues(cStart, nullptr, k.lPercent, k.bRandom, uSeed) == 0) ++uSeed;
        const NoiseRun cExpected =
            test::OnTarget(detail::VectorTarget::Scalar, [&] { return noiseRun(cStart, k.lPercent, k.bRandom, 1, 0, uSeed); });
        // Checks the rounding on the Scalar picture alone. The comparison after it holds the other
        // targets to the same bytes, which carries the result over to them.
        EXPECT_GT(checkHalfwayValues(cStart, &cExpected.cPicture, k.lPercent, k.bRandom, uSeed), 0)
            << sName << ", " << k.lPercent << "%: no seed gives a halfway value";
        expectEveryTargetMatches(cStart, k.lPercent, k.bRandom, {{1, 0}, {7, 5}}, sName, uSeed);
    }
}

}  // namespace
}  // namespace tintorel
