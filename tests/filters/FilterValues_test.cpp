/*
 * Checks the way from a typed text to the stored bytes of a filter and back. Texts are first read
 * as numbers, then rounded and limited to the range of a cell or a weight. Encoding turns the
 * cells into sign and magnitude pairs, and decoding must cope with arrays of other lengths, since
 * stored data can be short.
 */
#include "filters/FilterValues.h"

#include <gtest/gtest.h>

#include <limits>

namespace tintorel {
namespace {

TEST(FilterNumbers, ReadFromTheStartOfTheText) {
    struct Case {
        const char* sText;
        double dNumber;
    };
    // Reading stops at the first character that can't continue a plain decimal: "1.2.3" gives 1.2,
    // and "1e3" gives 1 as exponents are not read. Leading blanks are not skipped, so " 7" gives
    // 0.
    const Case kCases[] = {{"", 0},       {"abc", 0},     {"-", 0},       {".", 0},        {"-.", 0},
                           {"12", 12},    {"-5", -5},     {"2.5", 2.5},   {"12abc", 12},   {"-3.75x", -3.75},
                           {".5", 0.5},   {"1.", 1},      {"1-2", 1},     {"--1", 0},      {" 7", 0},
                           {"0", 0},      {"007", 7},     {"1.2.3", 1.2}, {"999", 999},    {"1e3", 1}};
    for (const Case& c : kCases) EXPECT_DOUBLE_EQ(ReadFilterNumber(c.sText), c.dNumber) << '"' << c.sText << '"';
}

TEST(FilterNumbers, RoundHalvesToEvenAndSaturate) {
    struct Case {
        const char* sText;
        std::int32_t lCell;
        std::int32_t lWeight;
    };
    // Must outlive kCases, which keeps only a pointer to its characters.
    const std::string sHuge(400, '9');   // beyond a double's range
    // Cells are limited to 16 bits and weights to 32, so "40000" becomes 32767 as a cell but stays
    // 40000 as a weight.
    const Case kCases[] = {
        {"2.5", 2, 2},
        {"3.5", 4, 4},
        {"-2.5", -2, -2},
        {"-3.5", -4, -4},
        {"0.5", 0, 0},
        {"2.51", 3, 3},
        {"-0.4", 0, 0},
        {"40000", 32767, 40000},
        {"-40000", -32768, -40000},
        {"99999999999", 32767, std::numeric_limits<std::int32_t>::max()},
        {"-99999999999", -32768, std::numeric_limits<std::int32_t>::min()},
        {sHuge.c_str(), 32767, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(FilterCellNumber(c.sText), c.lCell) << c.sText;
        EXPECT_EQ(FilterWeightNumber(c.sText), c.lWeight) << c.sText;
    }
}

TEST(FilterValuesLayout, SignAndMagnitudeBytes) {
    struct Case {
        std::int16_t iCell;
        std::uint8_t ySign, yMagnitude;
        std::int32_t lLoaded;
    };
    // Only the low byte of the magnitude is kept: 300 - 256 = 44. For -32768 the magnitude 32768
    // is a multiple of 256, which leaves sign 1 with magnitude 0 and loads as 0.
    const Case kCases[] = {{-5, 1, 5, -5},       {7, 0, 7, 7},          {0, 0, 0, 0},        {255, 0, 255, 255},
                           {-255, 1, 255, -255}, {300, 0, 44, 44},      {-300, 1, 44, -44},  {-32768, 1, 0, 0},
                           {256, 0, 0, 0}};
    for (const Case& c : kCases) {
        std::array<std::int16_t, kFilterGridCells> iCells{};
        iCells[48] = c.iCell;   // the last cell, just before the padding byte
        iCells[0] = 1;
        const std::vector<std::uint8_t> yValues = EncodeFilterValues(iCells);
        ASSERT_EQ(yValues.size(), kFilterValuesBytes);
        EXPECT_EQ(yValues[96], c.ySign) << c.iCell;
        EXPECT_EQ(yValues[97], c.yMagnitude) << c.iCell;
        EXPECT_EQ(yValues[98], 0) << "padding";
        EXPECT_EQ(yValues[0], 0);
        EXPECT_EQ(yValues[1], 1);
        EXPECT_EQ(DecodeFilterValues(yValues)[48], c.lLoaded) << c.iCell;
    }
}

TEST(FilterValuesLayout, ShortArraysLeaveTheUncoveredCellsZero) {
    std::vector<std::uint8_t> yValues(97, 0);
    // Gives cell i the value i + 1 in its odd byte, so cell 47 is read from byte 95 and a shifted
    // index would show.
    for (std::size_t i = 0; i < 48; ++i) yValues[2 * i + 1] = static_cast<std::uint8_t>(i + 1);
    yValues[96] = 1;   // the last cell's sign, with its magnitude cut off
    const FilterCells lCells = DecodeFilterValues(yValues);
    EXPECT_EQ(lCells[47], 48);
    EXPECT_EQ(lCells[48], 0) << "a negated 0 is 0";

    // Five whole pairs: (1, 9) is -9 in cell 0 and (1, 5) is -5 in cell 4; the rest has no bytes.
    const FilterCells lFromTen = DecodeFilterValues({1, 9, 0, 8, 0, 7, 0, 6, 1, 5});
    EXPECT_EQ(lFromTen[0], -9);
    EXPECT_EQ(lFromTen[4], -5);
    for (std::size_t i = 5; i < lFromTen.size(); ++i) EXPECT_EQ(lFromTen[i], 0) << i;

    const FilterCells lFromNothing = DecodeFilterValues({});
    for (const std::int32_t lCell : lFromNothing) EXPECT_EQ(lCell, 0);
}

}  // namespace
}  // namespace tintorel
