#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "host/core/Error.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

// The result's rows as text from memory row 0 up, '#' for white and '.' for black, after
// checking that every pixel is pure and that both buffers hold the same bytes.
std::vector<std::string> blackAndWhite(cDIBSection& cFrom) {
    cDIBSection cTo;
    cTo.Create(cFrom.Width(), cFrom.Height());
    cImageProcessDIB cEngine;
    cEngine.BlackAndWhite(cFrom, cTo);
    EXPECT_EQ(test::bytesOf(cFrom), test::bytesOf(cTo)) << "both buffers hold the result";
    std::vector<std::string> rows;
    for (std::int32_t r = 0; r < cTo.Height(); ++r) {
        std::string s;
        for (std::int32_t x = 0; x < cTo.Width(); ++x) {
            const std::uint8_t v = at(cTo, x, r, 0);
            EXPECT_TRUE((v == 0 || v == 255) && at(cTo, x, r, 1) == v && at(cTo, x, r, 2) == v) << x << ", " << r;
            s.push_back(v == 255 ? '#' : '.');
        }
        rows.push_back(s);
    }
    return rows;
}

std::vector<std::string> uniformRows(std::int32_t lWidth, std::int32_t lHeight, std::uint8_t uLevel) {
    cDIBSection c = test::makeUniformPicture(lWidth, lHeight, uLevel, uLevel, uLevel);
    return blackAndWhite(c);
}

TEST(BlackAndWhite, UniformPictures) {
    struct Case {
        std::uint8_t uLevel;
        char cEvery;
        const char* why;
    };
    const Case cases[] = {{0, '.', "black"}, {16, '.', "levels up to 16 pass on no error"},
                          {255, '#', "white: its error is negative"}, {200, '#', "so is 200's"}};
    for (const Case& k : cases)
        for (const std::string& row : uniformRows(9, 6, k.uLevel)) EXPECT_EQ(row, std::string(9, k.cEvery)) << k.why;
}

// Level 128, worked by hand: black passes on 128 (7/16 is 56, 1/16 is 8); white passes on
// 127 - v; the 3/16 share to the finished column has no effect; the first and last columns
// receive nothing and stay black.
TEST(BlackAndWhite, SharesThresholdAndErrorRuleWorkedByHand) {
    EXPECT_EQ(uniformRows(4, 2, 128), (std::vector<std::string>{".#..", ".##."}));
}

TEST(BlackAndWhite, MidGrayGivesAPatternWithBlackEdgeColumns) {
    const std::vector<std::string> rows = uniformRows(40, 30, 128);
    std::int32_t lWhite = 0;
    for (const std::string& row : rows) {
        EXPECT_EQ(row.front(), '.');
        EXPECT_EQ(row.back(), '.');
        for (std::size_t x = 1; x + 1 < row.size(); ++x) lWhite += row[x] == '#' ? 1 : 0;
    }
    EXPECT_GT(lWhite, 38 * 30 * 4 / 10);
    EXPECT_LT(lWhite, 38 * 30 * 6 / 10);
}

// Without a column that may receive error, each pixel is its own gray level thresholded.
TEST(BlackAndWhite, NarrowPicturesAreOnlyThresholded) {
    for (std::int32_t lWidth : {1, 2}) {
        cDIBSection c;
        c.Create(lWidth, 5);
        const std::uint8_t aLevels[] = {128, 129, 17, 200, 100};
        for (std::int32_t r = 0; r < 5; ++r)
            for (std::int32_t x = 0; x < lWidth; ++x) test::setPixel(c, x, r, aLevels[r], aLevels[r], aLevels[r]);
        const std::vector<std::string> rows = blackAndWhite(c);
        const char* aExpected[] = {".", "#", ".", "#", "."};
        for (std::int32_t r = 0; r < 5; ++r) EXPECT_EQ(rows[r], std::string(lWidth, aExpected[r][0])) << lWidth;
    }
}

// One row: only the 7/16 share to the right, never into the last column.
TEST(BlackAndWhite, OneRowPassesErrorToTheRightOnly) {
    cDIBSection c;
    c.Create(4, 1);
    const std::uint8_t aLevels[] = {100, 100, 100, 100};
    for (std::int32_t x = 0; x < 4; ++x) test::setPixel(c, x, 0, aLevels[x], aLevels[x], aLevels[x]);
    // 100 passes 43: 143 is white and passes -16 / 7 = -7: 93 is black; the last keeps 100.
    EXPECT_EQ(blackAndWhite(c), (std::vector<std::string>{".#.."}));
}

TEST(BlackAndWhite, GrayScalesFirst) {
    cDIBSection c;
    c.Create(1, 2);
    test::setPixel(c, 0, 0, 0, 0, 255);   // pure red: gray 57
    test::setPixel(c, 0, 1, 0, 255, 0);   // pure green: gray 180
    EXPECT_EQ(blackAndWhite(c), (std::vector<std::string>{".", "#"}));
}

TEST(BlackAndWhite, TwoFullEventSequences) {
    cDIBSection cFrom = test::makeNoisePicture(3, 2, 1), cTo = test::makeNoisePicture(3, 2, 2);
    cImageProcessDIB cEngine;
    test::EventRecorder cEvents;
    cEngine.SetListener(&cEvents);
    cEngine.BlackAndWhite(cFrom, cTo);
    EXPECT_EQ(cEvents.events, (std::vector<std::string>{"I6", "P0", "P3", "P6", "C", "I6", "P0", "P3", "P6", "C"}));
}

TEST(BlackAndWhite, RefusedBuffersAreLeftAsTheyWere) {
    struct Case {
        std::int32_t lToWidth, lToHeight;
        std::int32_t lError;
    };
    const Case cases[] = {{4, 3, engine_errors::kSizeMismatch}, {3, 4, engine_errors::kSizeMismatch},
                          {0, 0, engine_errors::kNoPixels}};
    for (const Case& k : cases) {
        cDIBSection cFrom = test::makeNoisePicture(3, 3, 1);
        const std::vector<std::uint8_t> before = test::bytesOf(cFrom);
        cDIBSection cTo;
        cTo.Create(k.lToWidth, k.lToHeight);
        cImageProcessDIB cEngine;
        test::EventRecorder cEvents;
        cEngine.SetListener(&cEvents);
        try {
            cEngine.BlackAndWhite(cFrom, cTo);
            ADD_FAILURE() << k.lToWidth << " x " << k.lToHeight << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), k.lError);
        }
        EXPECT_TRUE(cEvents.events.empty());
        EXPECT_EQ(test::bytesOf(cFrom), before) << "not even gray-scaled";
    }
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// The row-by-row scan in strips against the plain column scan, byte for byte, with events.
TEST(BlackAndWhite, StripScanMatchesTheColumnScan) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 7}, {3, 3}, {5, 4}, {64, 3}, {301, 203}};
    for (auto [w, h] : sizes)
        for (std::uint32_t uSeed : {1u, 2u}) {
            // Noise, and a smooth ramp whose errors pile up against the clamps.
            cDIBSection cStart = test::makeNoisePicture(w, h, uSeed);
            if (uSeed == 2)
                for (std::int32_t r = 0; r < h; ++r)
                    for (std::int32_t x = 0; x < w; ++x)
                        test::setPixel(cStart, x, r, std::uint8_t(x * 255 / w), std::uint8_t(r * 255 / h), 200);
            cImageProcessDIB cEngine;
            test::EventRecorder cExpectedEvents;
            cEngine.SetListener(&cExpectedEvents);
            cDIBSection cExpected = test::copyOf(cStart), cExpectedWork;
            cExpectedWork.Create(w, h);
            test::OnTarget(detail::VectorTarget::Scalar, [&] { cEngine.BlackAndWhite(cExpected, cExpectedWork); });
            for (auto [lStrip, iThreads] : {std::pair{0, 0}, {1, 0}, {2, 2}, {5, 7}, {40, 3}, {40, 1}}) {
                test::EventRecorder cEvents;
                cEngine.SetListener(&cEvents);
                cEngine.SetStripWidth(lStrip);
                cEngine.SetThreadCount(iThreads);
                cDIBSection c = test::copyOf(cStart), cWork;
                cWork.Create(w, h);
                cEngine.BlackAndWhite(c, cWork);
                EXPECT_EQ(test::firstDifferences(c, cExpected), "") << w << "x" << h << " seed " << uSeed << " strip " << lStrip;
                EXPECT_EQ(test::firstDifferences(cWork, cExpectedWork), "") << w << "x" << h << " strip " << lStrip;
                EXPECT_EQ(cEvents.events, cExpectedEvents.events) << w << "x" << h << " strip " << lStrip;
            }
        }
}

}  // namespace
}  // namespace tintorel
