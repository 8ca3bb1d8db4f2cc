/*
 * Tests palette loading, the nearest-entry search and the error-diffusing palette mapping, mostly
 * by comparing a fast path with a slower, simpler one. Palettes reach the tests through real
 * files, in a folder the fixture makes afresh for each test. The answers rest on a chain of
 * references: closestByScan tries every entry in turn, nearestEverywhere works out all 2^24
 * colours at once and is sampled against that scan, and PaletteTable is then checked against
 * either of them. Mapped pictures are compared with a run on the Scalar target or with
 * applyPaletteByScan, along with the work buffer or the listener events in several tests. Entry
 * numbers count from 1 with 0 for none, while table positions count from 0, hence the + 1 and - 1
 * where the two meet.
 */
#include "engine/cPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/cImageProcessDIB.h"
#include "engine/palette_table.h"
#include "host/core/vector_target.h"
#include "host/core/Error.h"
#include "host/core/random.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

namespace fs = std::filesystem;
using test::at;

// A folder of its own for each test's palette files, removed afterwards.
class PaletteFiles : public ::testing::Test {
protected:
    // The running test's own name goes into the folder name, so two tests of this fixture never
    // share files. The folder is removed before it is made, since a run that was killed never
    // reached TearDown and its files would still be there.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string sName = "tintorel-palette-";
        sName.append(info->name());
        m_dir = fs::temp_directory_path() / sName;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The stream is a temporary that ends with its statement, so the bytes are flushed and the
    // file closed before the path is returned for loading. Binary mode keeps CR and LF just as the
    // case spells them, and a second write under the same name replaces the first.
    std::string write(const std::string& sName, const std::string& sBytes) const {
        const fs::path p = m_dir / sName;
        std::ofstream(p, std::ios::binary) << sBytes;
        return p.string();
    }

    fs::path m_dir;
};

// Goes through a file because loading is how these tests fill a palette. The one-word header is
// skipped by the loader, so entries[0] becomes entry 1, and an empty list still gives a readable
// file that loads as a palette with no entries.
cPalette paletteOf(const std::vector<cPalette::Entry>& entries, const std::string& sFile) {
    std::string sText = "JASC-PAL\r\n";
    for (const cPalette::Entry& e : entries) {
        sText.append(std::to_string(e.red)).append(" ").append(std::to_string(e.green)).append(" ");
        sText.append(std::to_string(e.blue)).append("\r\n");
    }
    // As in write, the temporary stream is closed at the end of this statement; a named stream
    // would still be open, its text perhaps unflushed, when the next lines load the file.
    std::ofstream(sFile, std::ios::binary) << sText;
    cPalette cPal;
    cPal.LoadFromFile(sFile);
    return cPal;
}

using Colours = std::vector<std::array<std::int32_t, 3>>;

// Reads back through the public accessors, whose entry numbers run from 1 up to and including
// Count().
Colours coloursOf(const cPalette& cPal) {
    Colours colours;
    for (std::int32_t i = 1; i <= cPal.Count(); ++i) colours.push_back({cPal.Red(i), cPal.Green(i), cPal.Blue(i)});
    return colours;
}

TEST_F(PaletteFiles, OnlyLinesOfExactlyThreeSingleSpacedFieldsAreColours) {
    struct Case {
        std::string sBytes;
        Colours expected;
        const char* why;
    };
    // Lines end at CR LF and fields are split at every single space, so the count of fields
    // decides whether a line is looked at. With LF alone, "1 2 3\n4 5 6\n" is one line holding 1,
    // 2, "3\n4", 5 and "6\n": five fields, so it is passed over without an error.
    const Case cases[] = {
        {"0 128 255\r\n", {{0, 128, 255}}, "one colour line"},
        {"0 128 255", {{0, 128, 255}}, "the last line needs no line end"},
        {"JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 6\r\n", {{1, 2, 3}, {4, 5, 6}}, "one-word header lines are skipped"},
        {"0  128 255\r\n7 8 9\r\n", {{7, 8, 9}}, "two spaces make four fields"},
        {"0 128 255 \r\n7 8 9\r\n", {{7, 8, 9}}, "a trailing space makes four fields"},
        {"1 2\r\n1 2 3 4\r\n\r\n7 8 9\r\n", {{7, 8, 9}}, "two, four and no fields are skipped"},
        {"1 2 3\n4 5 6\n", {}, "LF alone doesn't end a line: five fields"},
        {"1 2 3\r4 5 6\r\n", {}, "nor does CR alone"},
        {"", {}, "an empty file loads with no colours"},
        {"007 0 255\r\n", {{7, 0, 255}}, "leading zeros"},
        {"-0 0 0\r\n", {{0, 0, 0}}, "minus zero is zero"},
    };
    for (const Case& k : cases) {
        cPalette cPal;
        EXPECT_TRUE(cPal.LoadFromFile(write("p.pal", k.sBytes))) << k.why;
        EXPECT_EQ(coloursOf(cPal), k.expected) << k.why;
    }
}

// A line with exactly three fields must hold three numbers from 0 to 255, otherwise the whole load
// fails. Numbers out of range raise kOverflow, anything that doesn't read as a whole number raises
// kTypeMismatch, and the message names the field and line.
TEST_F(PaletteFiles, BadFieldsFailAndLeaveThePaletteEmpty) {
    struct Case {
        std::string sBytes;
        std::int32_t lNumber;
        const char* sPlace;
    };
    const Case cases[] = {
        {"1 2 3\r\n256 0 0\r\n", palette_errors::kOverflow, "field 1 of line 2"},
        {"1 2 3\r\n0 -1 0\r\n", palette_errors::kOverflow, "field 2 of line 2"},
        {"HDR\r\n0 0 99999999999999999999\r\n", palette_errors::kOverflow, "field 3 of line 2"},
        {"0 0 x\r\n", palette_errors::kTypeMismatch, "field 3 of line 1"},
        {"0  0\r\n", palette_errors::kTypeMismatch, "field 2 of line 1"},
        {"+5 0 0\r\n", palette_errors::kTypeMismatch, "field 1 of line 1"},
        {"1.5 0 0\r\n", palette_errors::kTypeMismatch, "field 1 of line 1"},
        {"1 2 3\n", palette_errors::kTypeMismatch, "field 3 of line 1"},
        {std::string("\x01\xff\x00 \x80 z\r\n", 9), palette_errors::kTypeMismatch, "field 1 of line 1"},
    };
    for (const Case& k : cases) {
        cPalette cPal;
        // A good load comes first, so the count of 0 checked at the end proves that the failed
        // load cleared the old entry and not merely that nothing was ever added.
        cPal.LoadFromFile(write("good.pal", "1 2 3\r\n"));
        ASSERT_EQ(cPal.Count(), 1);
        try {
            cPal.LoadFromFile(write("bad.pal", k.sBytes));
            ADD_FAILURE() << k.sPlace << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), k.lNumber) << k.sPlace;
            EXPECT_EQ(e.Source(), "tintorel.cPalette");
            const std::string sDescription = e.what();
            EXPECT_NE(sDescription.find(k.sPlace), std::string::npos) << sDescription;
            EXPECT_NE(sDescription.find("bad.pal"), std::string::npos) << sDescription;
            // Holds whether char is signed or not: a byte such as 0x80 is negative and fails the
            // first test, or is 128 and fails the second. The case with raw bytes relies on this,
            // as its field must not reach the message unchanged.
            for (char c : sDescription) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "unprintable byte in " << sDescription;
        }
        EXPECT_EQ(cPal.Count(), 0) << k.sPlace;
        // The colour asked for is the one the good file held, so an old entry left in the search
        // would answer 1 here.
        EXPECT_EQ(cPal.ClosestIndex(1, 2, 3), 0);
    }
}

TEST_F(PaletteFiles, FilesThatCannotBeReadFailAndLeaveThePaletteEmpty) {
    // One byte above the limit, the smallest size that has to be refused.
    const std::string sHuge = write("huge.pal", std::string(palette_errors::kMaxFileBytes + 1, '1'));
    fs::create_directories(m_dir / "folder.pal");
    struct Case {
        std::string sFile;
        std::int32_t lNumber;
        const char* sWords;
    };
    // A missing file and a missing folder on the way to it give the same error number, while a
    // folder standing where the file should be counts as an access error.
    const Case cases[] = {
        {(m_dir / "missing.pal").string(), palette_errors::kFileNotFound, "File not found"},
        {"", palette_errors::kFileNotFound, "File not found"},
        {(m_dir / "folder.pal").string(), palette_errors::kFileAccess, "is not a file"},
        {(m_dir / "missing-folder" / "x.pal").string(), palette_errors::kFileNotFound, "File not found"},
        {sHuge, palette_errors::kFileTooLarge, "larger than 16 MB"},
    };
    for (const Case& k : cases) {
        cPalette cPal;
        cPal.LoadFromFile(write("good.pal", "1 2 3\r\n"));
        try {
            cPal.LoadFromFile(k.sFile);
            ADD_FAILURE() << k.sFile << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), k.lNumber) << k.sFile;
            EXPECT_EQ(e.Source(), "tintorel.cPalette");
            EXPECT_NE(std::string(e.what()).find(k.sWords), std::string::npos) << e.what();
        }
        EXPECT_EQ(cPal.Count(), 0) << k.sFile;
    }
}

// Entries 1 to 216 are the cube with red changing slowest and blue fastest, six levels 51 apart in
// each channel. Colour (0, 51, 102) is thus entry 1 + 0 x 36 + 1 x 6 + 2 = 9.
TEST(Palette216ie, CubeThenFortyGrays) {
    const fs::path p = fs::path(TINTOREL_SOURCE_DIR) / "data" / "216ie.pal";
    cPalette cPal;
    ASSERT_TRUE(cPal.LoadFromFile(p.string()));
    ASSERT_EQ(cPal.Count(), 256);
    std::int32_t i = 1;
    for (std::int32_t r = 0; r <= 255; r += 51)
        for (std::int32_t g = 0; g <= 255; g += 51)
            for (std::int32_t b = 0; b <= 255; b += 51, ++i) {
                // An exact match goes to the first entry holding the colour, so getting i back
                // also shows that no earlier entry repeats it.
                EXPECT_EQ(cPal.ClosestIndex(r, g, b), i) << "each cube colour once, in order";
                EXPECT_EQ(cPal.Red(i), r);
                EXPECT_EQ(cPal.Blue(i), b);
            }
    // The loops above leave i at 217, so this runs over the last 40 entries. A gray whose level
    // divides by 51 would already be in the cube.
    for (; i <= 256; ++i) {
        EXPECT_EQ(cPal.Red(i), cPal.Green(i)) << i;
        EXPECT_EQ(cPal.Green(i), cPal.Blue(i)) << i;
        EXPECT_NE(cPal.Red(i) % 51, 0) << "a gray the cube doesn't already hold";
    }
}

TEST_F(PaletteFiles, ClosestIndexBySumOfChannelDifferences) {
    struct Case {
        std::initializer_list<cPalette::Entry> entries;
        std::int32_t r, g, b, lExpected;
        const char* why;
    };
    // The distance is the sum of the three channel differences. Level 100 is 300 from black and
    // 465 from white; level 200 is 600 and 165. In the case of all three channels, (10, 0, 0) is
    // 10 away and (0, 0, 9) only 9, so entry 2 wins although its difference is in blue.
    const Case cases[] = {
        {{{0, 0, 0}, {255, 255, 255}}, 100, 100, 100, 1, "nearer to black"},
        {{{0, 0, 0}, {255, 255, 255}}, 200, 200, 200, 2, "nearer to white"},
        {{{0, 0, 0}, {2, 0, 0}}, 1, 0, 0, 1, "a tie goes to the lower number"},
        {{{9, 9, 9}, {5, 5, 5}, {5, 5, 5}}, 5, 5, 5, 2, "the first exact match"},
        {{{0, 0, 0}}, 255, 255, 255, 1, "distance 765 still finds it"},
        {{{10, 0, 0}, {0, 0, 9}}, 0, 0, 0, 2, "all three channels count"},
        {{}, 1, 2, 3, 0, "an empty palette"},
    };
    for (const Case& k : cases) {
        const cPalette cPal = paletteOf(k.entries, (m_dir / "p.pal").string());
        EXPECT_EQ(cPal.ClosestIndex(k.r, k.g, k.b), k.lExpected) << k.why;
    }
}

TEST_F(PaletteFiles, ChannelsOutsideTheEntriesReadZero) {
    const cPalette cPal = paletteOf({{10, 20, 30}, {40, 50, 60}}, (m_dir / "p.pal").string());
    EXPECT_EQ(cPal.Green(2), 50);
    // Zero and one past the end are the near misses; the extremes of the type are there because
    // working out i - 1 from the smallest value would overflow.
    for (std::int32_t i : {0, -1, 3, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(cPal.Red(i), 0) << i;
        EXPECT_EQ(cPal.Green(i), 0) << i;
        EXPECT_EQ(cPal.Blue(i), 0) << i;
    }
}

// Maps cFrom in place (with a work buffer) and checks that both buffers end the same.
void applyPalette(cDIBSection& cFrom, const cPalette& cPal) {
    // The work buffer starts as noise, so a pixel the mapping failed to write there would show up
    // as a difference between the two buffers.
    cDIBSection cTo = test::makeNoisePicture(cFrom.Width(), cFrom.Height(), 9);
    cImageProcessDIB cEngine;
    cEngine.ApplyPalette(cFrom, cTo, cPal);
    EXPECT_EQ(test::bytesOf(cFrom), test::bytesOf(cTo));
}

TEST_F(PaletteFiles, ColoursInThePaletteAreKept) {
    const cPalette cPal = paletteOf({{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {90, 80, 70}}, (m_dir / "p.pal").string());
    cDIBSection c;
    c.Create(7, 5);
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t x = 0; x < 7; ++x) {
            // A step of 3 modulo 5 walks through all five entries along a row and gives neighbours
            // different ones: row 0 starts 1, 4, 2, 5, 3. Every pixel matches an entry exactly, so
            // its error is 0 and nothing may leak into the next pixel.
            const std::int32_t i = 1 + (x * 3 + r) % 5;
            test::setPixel(c, x, r, std::uint8_t(cPal.Blue(i)), std::uint8_t(cPal.Green(i)), std::uint8_t(cPal.Red(i)));
        }
    const cDIBSection cBefore = test::copyOf(c);
    applyPalette(c, cPal);
    EXPECT_EQ(test::firstDifferences(c, cBefore), "");
}

TEST_F(PaletteFiles, OneEntryPaintsEverything) {
    const cPalette cPal = paletteOf({{12, 34, 56}}, (m_dir / "p.pal").string());
    cDIBSection c = test::makeNoisePicture(9, 4, 2);
    applyPalette(c, cPal);
    // Pictures take their channels as blue, green, red, so the entry with red 12, green 34 and
    // blue 56 appears here as 56, 34, 12. The errors passed on are large, but with one entry they
    // can't change the answer.
    EXPECT_EQ(test::firstDifferences(c, test::makeUniformPicture(9, 4, 56, 34, 12)), "");
}

// Black and white, level 100, worked by hand: 7/16 to the right (never into the last
// column), 4/16 to the row above only from columns strictly inside.
TEST_F(PaletteFiles, DiffusionWorkedByHand) {
    const cPalette cPal = paletteOf({{0, 0, 0}, {255, 255, 255}}, (m_dir / "p.pal").string());
    cDIBSection c = test::makeUniformPicture(4, 2, 100, 100, 100);
    applyPalette(c, cPal);
    // Column by column: both pixels of column 0 go black and pass 700 / 16 = 43 right, making 143.
    // Pixel (1, 0) goes white with error -112, passing -49 right (51) and -28 up (115). Pixel (1,
    // 1) goes black and passes 50 right (150). Pixel (2, 0) goes black and passes 12 up, so (2, 1)
    // is 162 and white. Column 3 receives nothing and stays black.
    const char* aRows[] = {".#..", "..#."};
    for (std::int32_t r = 0; r < 2; ++r)
        for (std::int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(at(c, x, r, 1), aRows[r][x] == '#' ? 255 : 0) << x << ", " << r;
}

// A total error of 3 passes nothing on, 4 passes 7 x 4 / 16 = 1 to the right, which tips
// the next pixel (red 15: a tie that goes to entry 1) over to entry 2.
TEST_F(PaletteFiles, SmallErrorsStayPut) {
    const cPalette cPal = paletteOf({{10, 10, 10}, {20, 10, 10}}, (m_dir / "p.pal").string());
    for (auto [uFirstRed, uSecondRed] : {std::pair<std::uint8_t, std::uint8_t>{13, 10}, {14, 20}}) {
        // Three columns are the least that show this: nothing is passed into the last column, so
        // in a picture two wide the second pixel would stay at 15 in both cases.
        cDIBSection c = test::makeUniformPicture(3, 1, 10, 10, 10);
        test::setPixel(c, 0, 0, 10, 10, uFirstRed);
        test::setPixel(c, 1, 0, 10, 10, 15);
        applyPalette(c, cPal);
        EXPECT_EQ(at(c, 1, 0, 2), uSecondRed) << "first red " << int(uFirstRed);
    }
}

TEST_F(PaletteFiles, EventsAndRefusals) {
    const cPalette cPal = paletteOf({{0, 0, 0}}, (m_dir / "p.pal").string());
    {
        cDIBSection cFrom = test::makeNoisePicture(3, 2, 1), cTo = test::makeNoisePicture(3, 2, 2);
        cImageProcessDIB cEngine;
        test::EventRecorder cEvents;
        cEngine.SetListener(&cEvents);
        cEngine.ApplyPalette(cFrom, cTo, cPal);
        // Both the 6 given at the start and the last progress value are the pixel count, 3 x 2.
        // Progress begins at 0 and the completion event comes last.
        EXPECT_EQ(cEvents.events, (std::vector<std::string>{"I6", "P0", "P3", "P6", "C"}));
    }
    const cPalette cEmpty;
    struct Case {
        std::int32_t lToWidth;
        const cPalette& cPal;
        std::int32_t lError;
    };
    // The empty palette comes with buffers of equal size, so nothing else can be the reason for
    // its refusal. In the last case the target has no pixels and so differs in size as well;
    // kNoPixels has to win over kSizeMismatch.
    const Case cases[] = {{3, cEmpty, engine_errors::kEmptyPalette}, {4, cPal, engine_errors::kSizeMismatch},
                          {0, cPal, engine_errors::kNoPixels}};
    for (const Case& k : cases) {
        cDIBSection cFrom = test::makeNoisePicture(3, 2, 1), cTo;
        if (k.lToWidth > 0) cTo = test::makeNoisePicture(k.lToWidth, 2, 2);
        // Taken before the call, so that the checks at the end show a refused call changed neither
        // picture.
        const std::vector<std::uint8_t> fromBefore = test::bytesOf(cFrom), toBefore = test::bytesOf(cTo);
        cImageProcessDIB cEngine;
        test::EventRecorder cEvents;
        cEngine.SetListener(&cEvents);
        try {
            cEngine.ApplyPalette(cFrom, cTo, k.cPal);
            ADD_FAILURE() << k.lError << " not raised";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), k.lError);
            EXPECT_EQ(e.Source(), "tintorel.cImageProcess");
        }
        EXPECT_TRUE(cEvents.events.empty()) << "no progress bar is left showing";
        EXPECT_EQ(test::bytesOf(cFrom), fromBefore);
        EXPECT_EQ(test::bytesOf(cTo), toBefore);
    }
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// The search as written: entries in order, an exact match returns at once, otherwise the
// first entry with the smallest distance.
std::int32_t closestByScan(const cPalette& cPal, std::int32_t r, std::int32_t g, std::int32_t b) {
    // An iBest of 0 means no entry has been looked at yet; without that test the starting lBest of
    // 0 would keep every entry out. The strict comparison leaves a tie with the earlier entry, and
    // an empty palette falls through to return 0.
    std::int32_t iBest = 0, lBest = 0;
    for (std::int32_t i = 1; i <= cPal.Count(); ++i) {
        if (cPal.Red(i) == r && cPal.Green(i) == g && cPal.Blue(i) == b) return i;
        const std::int32_t d = std::abs(r - cPal.Red(i)) + std::abs(g - cPal.Green(i)) + std::abs(b - cPal.Blue(i));
        if (iBest == 0 || d < lBest) {
            iBest = i;
            lBest = d;
        }
    }
    return iBest;
}

TEST_F(PaletteFiles, ClosestIndexAgreesWithTheScanForAnyPalette) {
    struct Case {
        std::int32_t lEntries;
        std::int32_t lDistinctLevels;   // channels drawn from this many levels: duplicates and ties
        const char* why;
    };
    const Case cases[] = {{1, 256, "one entry"},         {7, 256, "a few"},
                          {256, 256, "a full palette"}, {256, 4, "many duplicates and ties"},
                          {300, 2, "the eight corners, over and over"}, {5000, 256, "larger than the grid takes"}};
    // The state starts at a fixed number and only counts up, so each run draws the same palettes
    // and colours and a failure can be repeated.
    std::uint64_t uState = 99;
    auto next = [&uState] { return host::SplitMix64(++uState); };
    for (const Case& k : cases) {
        std::string sText;
        for (std::int32_t i = 0; i < k.lEntries; ++i)
            for (int c = 0; c < 3; ++c) {
                const std::uint64_t uLevel = next() % std::uint64_t(k.lDistinctLevels);
                // Spreads the drawn levels over 0 to 255: four levels give 0, 85, 170 and 255, two
                // give 0 and 255, and 256 are used as they are. The max keeps a single level from
                // dividing by zero.
                sText.append(std::to_string(uLevel * 255 / std::uint64_t(std::max(1, k.lDistinctLevels - 1))));
                sText.append(c < 2 ? " " : "\r\n");
            }
        cPalette cPal;
        cPal.LoadFromFile(write("random.pal", sText));
        ASSERT_EQ(cPal.Count(), k.lEntries);
        // Fewer questions for larger palettes, since the scan costs one step per entry: 19900
        // colours for one entry but 769 for 5000, about 4 million steps at most either way.
        for (std::int32_t q = 0; q < 4000000 / (k.lEntries + 200); ++q) {
            const std::uint64_t u = next();
            const std::int32_t r = std::int32_t(u & 255), g = std::int32_t((u >> 8) & 255), b = std::int32_t((u >> 16) & 255);
            ASSERT_EQ(cPal.ClosestIndex(r, g, b), closestByScan(cPal, r, g, b)) << k.why << " at " << r << " " << g << " " << b;
        }
        // Levels at both ends of the range and on either side of multiples of 16, where a search
        // that sorts levels into blocks is most likely to pick the wrong block.
        for (std::int32_t v : {0, 15, 16, 127, 128, 240, 255})
            ASSERT_EQ(cPal.ClosestIndex(v, 255 - v, v), closestByScan(cPal, v, 255 - v, v)) << k.why;
        // Channels outside the range are neither refused nor clamped; they just count as farther
        // away. Seen from (-5, 300, 0), an entry (0, 255, 0) has distance 5 + 45 + 0 = 50.
        EXPECT_EQ(cPal.ClosestIndex(-5, 300, 0), closestByScan(cPal, -5, 300, 0)) << "outside 0..255";
    }
}

// The row-by-row scan in strips against the plain column scan, byte for byte, with events.
TEST_F(PaletteFiles, StripScanMatchesTheColumnScan) {
    const cPalette cSmall = paletteOf({{0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {30, 200, 30}}, (m_dir / "small.pal").string());
    cPalette c216;
    ASSERT_TRUE(c216.LoadFromFile((fs::path(TINTOREL_SOURCE_DIR) / "data" / "216ie.pal").string()));
    // Below three columns no error is passed to the right, and 3 x 3 is the smallest square that
    // passes errors both right and up. The last two sizes are wider than they are tall and not a
    // multiple of the strip widths tried.
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 5}, {3, 3}, {65, 4}, {211, 97}};
    for (const cPalette* pPal : {&cSmall, static_cast<const cPalette*>(&c216)})
        for (auto [w, h] : sizes) {
            const cDIBSection cStart = test::makeNoisePicture(w, h, std::uint32_t(w * 7 + h));
            cImageProcessDIB cEngine;
            test::EventRecorder cExpectedEvents;
            cEngine.SetListener(&cExpectedEvents);
            cDIBSection cExpected = test::copyOf(cStart), cExpectedWork;
            cExpectedWork.Create(w, h);
            // The reference run comes before any strip width is set, on an engine made fresh for
            // this size.
            test::OnTarget(detail::VectorTarget::Scalar, [&] { cEngine.ApplyPalette(cExpected, cExpectedWork, *pPal); });
            for (std::int32_t lStrip : {0, 1, 3}) {
                test::EventRecorder cEvents;
                cEngine.SetListener(&cEvents);
                cEngine.SetStripWidth(lStrip);
                cDIBSection c = test::copyOf(cStart), cWork;
                cWork.Create(w, h);
                cEngine.ApplyPalette(c, cWork, *pPal);
                EXPECT_EQ(test::firstDifferences(c, cExpected), "") << pPal->Count() << " colours, " << w << "x" << h << " strip " << lStrip;
                EXPECT_EQ(test::firstDifferences(cWork, cExpectedWork), "") << w << "x" << h;
                EXPECT_EQ(cEvents.events, cExpectedEvents.events) << w << "x" << h;
            }
        }
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

using detail::packColour;

// For every colour (a packColour value), the position from 0 of the first entry at the
// smallest distance, which is the smallest pair (distance, position): kept as distance << 8
// | position, it is the smallest number. Each entry starts at its own colour at distance 0;
// as the distance is the sum of the three channels' distances, spreading the pairs one
// level at a time along blue, then green, then red, each way, leaves every colour holding
// the smallest pair over all entries. Palettes of up to 256 entries.
std::vector<std::uint8_t> nearestEverywhere(const cPalette& cPal) {
    // Adding kLevel raises the distance by one and leaves the position in the low 8 bits alone.
    // The largest real key is 765 x 256 + 255 = 196095, far below kFar, and kFar plus a step still
    // fits in 32 bits, so an unreached colour never wraps round to look near. The keys take 64 MB
    // and the result 16 MB.
    constexpr std::uint32_t kFar = 1u << 30, kLevel = 256;
    constexpr std::size_t kColours = std::size_t{1} << 24;
    std::vector<std::uint32_t> aKey(kColours, kFar);
    for (std::int32_t i = 1; i <= cPal.Count(); ++i) {
        std::uint32_t& u = aKey[packColour(std::uint32_t(cPal.Red(i)), std::uint32_t(cPal.Green(i)), std::uint32_t(cPal.Blue(i)))];
        // The minimum settles duplicates: if entries 3 and 9 share a colour, keys 2 and 8 compete
        // and 2 stays. Positions go up to 255 only, as a larger one would spill into the distance.
        u = std::min(u, std::uint32_t(i - 1));
    }
    // Along the channel whose levels lie uStride apart, within each run of 256 levels, all
    // uStride colours of a level at once.
    for (std::size_t uStride : {std::size_t{1}, std::size_t{256}, std::size_t{65536}})
        for (std::uint32_t* pRun = aKey.data(); pRun < aKey.data() + kColours; pRun += 256 * uStride) {
            // The upward pass reads the level just below, already updated, so a key travels the
            // whole run in one sweep. With position 0 at level 10 and position 1 at level 14,
            // level 12 gets 2 x 256 + 0 = 512 from this pass and 513 from the next, and keeps 512:
            // the tie goes to the earlier entry.
            for (std::size_t v = 1; v < 256; ++v)
                for (std::size_t i = 0; i < uStride; ++i)
                    pRun[v * uStride + i] = std::min(pRun[v * uStride + i], pRun[(v - 1) * uStride + i] + kLevel);
            // The test lowers v before the body runs, so the body sees 254 down to 0 and the
            // unsigned counter never goes below zero inside it.
            for (std::size_t v = 255; v-- > 0;)
                for (std::size_t i = 0; i < uStride; ++i)
                    pRun[v * uStride + i] = std::min(pRun[v * uStride + i], pRun[(v + 1) * uStride + i] + kLevel);
        }
    std::vector<std::uint8_t> aNearest(kColours);
    // Drops the distance and keeps the position. An empty palette would give 0 everywhere, the
    // same as a hit on its first entry, so the palette must have at least one.
    for (std::size_t u = 0; u < kColours; ++u) aNearest[u] = static_cast<std::uint8_t>(aKey[u] & 0xFF);
    return aNearest;
}

// Palettes of at most 256 entries that make the nearest-entry search work hard.
std::vector<std::pair<cPalette, std::string>> awkwardPalettes(const fs::path& dir) {
    // The order of this list matters to its callers: several tests take number 0 and one takes
    // number 2, so new palettes belong at the end.
    std::vector<std::pair<cPalette, std::string>> palettes;
    palettes.emplace_back(cPalette{}, "216ie.pal: a cube of 216 colours, then 40 grays");
    palettes.back().first.LoadFromFile((fs::path(TINTOREL_SOURCE_DIR) / "data" / "216ie.pal").string());
    palettes.emplace_back(paletteOf({{0, 0, 0}}, (dir / "one.pal").string()), "one entry, all channels 0");
    std::uint64_t uState = 7;
    auto next = [&uState](std::uint64_t uLimit) { return static_cast<std::uint8_t>(host::SplitMix64(++uState) % uLimit); };
    std::vector<cPalette::Entry> aRandom;
    // Values inside braces are worked out from left to right, so red, green and blue are drawn in
    // that order with any compiler and the palette stays the same.
    for (int i = 0; i < 200; ++i) aRandom.push_back({next(256), next(256), next(256)});
    for (int i = 0; i < 56; ++i) aRandom.push_back(aRandom[next(200)]);
    palettes.emplace_back(paletteOf(aRandom, (dir / "random.pal").string()), "256 random entries, 56 of them repeated");
    // Levels 64 apart: a colour halfway between two levels has a tie; each colour is there
    // twice, the later copy never the answer.
    std::vector<cPalette::Entry> aLattice;
    // Four levels in three channels make 64 colours, so two rounds give 128 entries. Colour (32,
    // 0, 0) lies 32 away from both entry 1 and entry 17 and from their copies 65 and 81; the
    // answer must be 1.
    for (int k = 0; k < 2; ++k)
        for (std::uint8_t r = 0; r < 4; ++r)
            for (std::uint8_t g = 0; g < 4; ++g)
                for (std::uint8_t b = 0; b < 4; ++b) aLattice.push_back({std::uint8_t(r * 64), std::uint8_t(g * 64), std::uint8_t(b * 64)});
    palettes.emplace_back(paletteOf(aLattice, (dir / "lattice.pal").string()), "a lattice, twice: ties everywhere");
    std::vector<cPalette::Entry> aFew;
    // Red and blue take 0, 127 or 254 and green takes 0 or 255, which makes 3 x 2 x 3 = 18
    // colours, so at least 238 of the entries are repeats.
    for (int i = 0; i < 256; ++i) aFew.push_back({std::uint8_t(next(3) * 127), std::uint8_t(next(2) * 255), std::uint8_t(next(3) * 127)});
    palettes.emplace_back(paletteOf(aFew, (dir / "few.pal").string()), "256 entries of 18 colours, channels 0 among them");
    palettes.emplace_back(paletteOf({{255, 255, 255}, {0, 0, 0}, {255, 0, 0}}, (dir / "three.pal").string()), "three corners");
    return palettes;
}

// The reference for the reference: the slow scan agrees with the spread pairs on a sample.
void expectSpreadAgreesWithTheScan(const cPalette& cPal, const std::vector<std::uint8_t>& aNearest, const std::string& sWhy) {
    std::uint64_t uState = 3;
    for (int q = 0; q < 3000; ++q) {
        const std::uint32_t u = static_cast<std::uint32_t>(host::SplitMix64(++uState)) & 0xFFFFFFu;
        const std::int32_t r = std::int32_t(u >> 16), g = std::int32_t((u >> 8) & 255), b = std::int32_t(u & 255);
        // Positions count from 0 and the scan's numbers from 1. A failure ends this helper alone;
        // the test that called it carries on.
        ASSERT_EQ(aNearest[u] + 1, closestByScan(cPal, r, g, b)) << sWhy << " at " << r << " " << g << " " << b;
    }
}

// Asks for uCount colours from the uFirst-th on, in runs of 4096 that follow each other in a
// scrambled order (an odd multiplier permutes the 4096 runs), so that cells are filled in no
// particular order; returns the first few differences.
std::string differencesFromTable(detail::PaletteTable& cTable, const std::vector<std::uint8_t>& aNearest,
                                 std::uint32_t uFirst, std::uint32_t uCount) {
    std::string sDifferences;
    int iShown = 0;
    for (std::uint32_t i = 0; i < uCount; ++i) {
        const std::uint32_t v = uFirst + i;
        // The low 12 bits stay, and only the number of the run is scrambled: run 1 becomes run
        // 2481. The masks also wrap a v beyond the last colour. In the threaded test, thread 5
        // starts at 5 x 2^21 and asks for 2^23 colours, so its last 2^21 fall on the same runs as
        // the first 2^21 of thread 0.
        const std::uint32_t u = ((((v >> 12) * 2654435761u) & 0xFFFu) << 12 | (v & 0xFFFu));
        const std::uint32_t uPosition = cTable.Position(u);
        // The counter moves only when there is a difference, so the first five are written out and
        // the rest passed over. An empty result therefore means that every colour asked for
        // agreed.
        if (uPosition != aNearest[u] && iShown++ < 5)
            sDifferences += "colour " + std::to_string(u) + ": " + std::to_string(uPosition) + " instead of " +
                            std::to_string(aNearest[u]) + "; ";
    }
    return sDifferences;
}

TEST_F(PaletteFiles, TableGivesTheScansAnswerForEveryColour) {
    for (auto& [cPal, sWhy] : awkwardPalettes(m_dir)) {
        const std::vector<std::uint8_t> aNearest = nearestEverywhere(cPal);
        // The spread answers are sampled first, so that when the table disagrees below it is known
        // which side to doubt.
        expectSpreadAgreesWithTheScan(cPal, aNearest, sWhy);
        const auto pTable = std::make_unique<detail::PaletteTable>(cPal);
        // Without this check the test could pass with no table at all, because Position then gets
        // its answer from the palette and is right anyway.
        ASSERT_TRUE(pTable->HasTable()) << sWhy;
        EXPECT_EQ(differencesFromTable(*pTable, aNearest, 0, 1u << 24), "") << sWhy;
    }
}

TEST_F(PaletteFiles, TableFilledByManyThreadsAtOnceGivesTheSameAnswers) {
    const auto palettes = awkwardPalettes(m_dir);
    // Number 2 is the palette of 256 random entries with repeats.
    const cPalette& cPal = palettes[2].first;
    const std::vector<std::uint8_t> aNearest = nearestEverywhere(cPal);
    const auto pTable = std::make_unique<detail::PaletteTable>(cPal);
    constexpr int kThreads = 6;
    // One string for each thread, so the threads share nothing but the table and the read-only
    // answers. The strings are compared only after all threads have been joined.
    std::string aDifferences[kThreads];
    std::vector<std::thread> threads;
    // Overlapping halves of the colours: most cells are asked for by several threads at once.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { aDifferences[t] = differencesFromTable(*pTable, aNearest, std::uint32_t(t) << 21, 1u << 23); });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(aDifferences[t], "") << "thread " << t;
}

TEST_F(PaletteFiles, PalettesTooLargeForTheTableAreAskedEachTime) {
    std::vector<cPalette::Entry> aEntries;
    std::uint64_t uState = 11;
    // 300 entries is above the 256 that a position of one byte can tell apart, and Position must
    // still return the full number here.
    for (int i = 0; i < 300; ++i) {
        const std::uint64_t u = host::SplitMix64(++uState);
        aEntries.push_back({std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16)});
    }
    const cPalette cPal = paletteOf(aEntries, (m_dir / "large.pal").string());
    const auto pTable = std::make_unique<detail::PaletteTable>(cPal);
    EXPECT_FALSE(pTable->HasTable());
    for (int q = 0; q < 2000; ++q) {
        const std::uint32_t u = static_cast<std::uint32_t>(host::SplitMix64(++uState)) & 0xFFFFFFu;
        const std::int32_t r = std::int32_t(u >> 16), g = std::int32_t((u >> 8) & 255), b = std::int32_t(u & 255);
        ASSERT_EQ(std::int32_t(pTable->Position(u)) + 1, closestByScan(cPal, r, g, b)) << r << " " << g << " " << b;
    }
}

// A palette dense enough for the cache of answers: colours asked for again and again, by
// several threads at once, many of them sharing a slot, get the palette's answer each time.
TEST_F(PaletteFiles, CachedAnswersOfLargePalettesAreThePalettes) {
    std::uint64_t uState = 31;
    auto next = [&uState] { return static_cast<std::uint32_t>(host::SplitMix64(++uState)); };
    std::vector<cPalette::Entry> aEntries;
    for (int i = 0; i < detail::PaletteTable::kMinCachedEntries; ++i) {
        const std::uint32_t u = next();
        aEntries.push_back({std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16)});
    }
    const cPalette cPal = paletteOf(aEntries, (m_dir / "dense.pal").string());
    std::vector<std::uint32_t> aColours, aExpected;
    for (int i = 0; i < 50000; ++i) {
        const std::uint32_t u = next() & 0xFFFFFFu;
        aColours.push_back(u);
        // The expected answers come from the palette's own search, as the cache has to repeat what
        // that search says; they are turned into positions from 0.
        aExpected.push_back(std::uint32_t(cPal.ClosestIndex(std::int32_t(u >> 16), std::int32_t((u >> 8) & 255), std::int32_t(u & 255)) - 1));
    }
    // Checks a few of those expected answers against the scan of every entry. Fifty are enough
    // here, as the search has its own test and each scan walks the whole dense palette.
    for (int q = 0; q < 50; ++q) {
        const std::uint32_t u = aColours[std::size_t(q)];
        ASSERT_EQ(std::int32_t(aExpected[std::size_t(q)]) + 1,
                  closestByScan(cPal, std::int32_t(u >> 16), std::int32_t((u >> 8) & 255), std::int32_t(u & 255)));
    }
    const auto pTable = std::make_unique<detail::PaletteTable>(cPal);
    ASSERT_TRUE(pTable->HasCache());
    constexpr int kThreads = 4;
    std::string aDifferences[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread its own order, three rounds over the colours.
            for (std::size_t k = 0; k < 3 * aColours.size(); ++k) {
                // 7919 shares no factor with 50000, so each round of 50000 steps visits every
                // colour once. The second term starts each thread elsewhere: thread 0 begins at
                // index 0, thread 1 at 104729 % 50000 = 4729.
                const std::size_t i = (k * 7919 + std::size_t(t) * 104729) % aColours.size();
                const std::uint32_t uPosition = pTable->Position(aColours[i]);
                if (uPosition != aExpected[i] && aDifferences[t].size() < 200)
                    aDifferences[t] += "colour " + std::to_string(aColours[i]) + ": " + std::to_string(uPosition) + "; ";
            }
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(aDifferences[t], "") << "thread " << t;
}

// A work buffer whose row padding holds bytes of its own, which both buffers end with.
cDIBSection workBufferFor(const cDIBSection& c) {
    // Padding is what follows the three bytes of each pixel up to the end of the row. A row of 3
    // pixels has 9 bytes and is filled up to 12, so bytes 9 to 11 get 0xA9, 0xAA and 0xAB. The
    // filling is the same on every call, so the buffers of two runs can be compared whole.
    cDIBSection cWork = test::makeNoisePicture(c.Width(), c.Height(), 5);
    for (std::int32_t r = 0; r < cWork.Height(); ++r)
        for (std::int32_t i = cWork.Width() * 3; i < cWork.BytesPerScanLine(); ++i)
            cWork.DIBSectionBitsPtr()[std::size_t(r) * std::size_t(cWork.BytesPerScanLine()) + std::size_t(i)] = std::uint8_t(0xA0 + i);
    return cWork;
}

// Every thread count and strip width against the plain column scan: both buffers byte for
// byte, padding included, and the events.
TEST_F(PaletteFiles, EveryThreadCountAndStripWidthMatchesTheColumnScan) {
    std::vector<std::pair<cPalette, std::string>> palettes;
    palettes.emplace_back(awkwardPalettes(m_dir)[0]);
    palettes.emplace_back(paletteOf({{0, 0, 0}, {255, 255, 255}, {200, 30, 30}, {30, 200, 30}}, (m_dir / "small.pal").string()), "four colours");
    palettes.emplace_back(paletteOf({{90, 60, 30}}, (m_dir / "one.pal").string()), "one colour");
    std::vector<cPalette::Entry> aLarge;
    // The casts wrap at 256, so entry 257 equals entry 1 again and the last 44 entries repeat the
    // first 44. The later copies must never be chosen.
    for (int i = 0; i < 300; ++i) aLarge.push_back({std::uint8_t(i * 7), std::uint8_t(i * 13), std::uint8_t(i * 29)});
    palettes.emplace_back(paletteOf(aLarge, (m_dir / "large.pal").string()), "300 colours, no table");
    struct Size {
        std::int32_t lWidth, lHeight;
        const char* why;
    };
    const Size sizes[] = {{1, 1, "one pixel"}, {2, 2, "no inner column"}, {4, 1, "one row"}, {1, 13, "one column"},
                          {3, 70, "narrow and tall"}, {97, 9, "eight rows worked together, then one alone"},
                          {150, 77, "row padding, odd height"}, {1100, 19, "wider than two strips of 512"}};
    for (const auto& [cPal, sWhy] : palettes)
        for (const Size& size : sizes) {
            const cDIBSection cStart = test::makeNoisePicture(size.lWidth, size.lHeight, std::uint32_t(size.lWidth * 31 + size.lHeight));
            cImageProcessDIB cEngine;
            test::EventRecorder cExpectedEvents;
            cEngine.SetListener(&cExpectedEvents);
            cDIBSection cExpected = test::copyOf(cStart), cExpectedWork = workBufferFor(cStart);
            // Runs before the thread count or strip width of this new engine is touched. The work
            // buffer is filled the same way as the ones below, or its padding would differ for no
            // good reason.
            test::OnTarget(detail::VectorTarget::Scalar, [&] { cEngine.ApplyPalette(cExpected, cExpectedWork, cPal); });
            for (int iThreads : {1, 2, 7})
                for (std::int32_t lStrip : {0, 1, 5}) {
                    // The listener has to be replaced before each run, or the events would be
                    // added to those of the run before and never match. One engine goes through
                    // all nine settings, so anything kept over from an earlier setting would show
                    // too.
                    test::EventRecorder cEvents;
                    cEngine.SetListener(&cEvents);
                    cEngine.SetThreadCount(iThreads);
                    cEngine.SetStripWidth(lStrip);
                    cDIBSection c = test::copyOf(cStart), cWork = workBufferFor(cStart);
                    cEngine.ApplyPalette(c, cWork, cPal);
                    const std::string sCase = sWhy + ", " + size.why + ", " + std::to_string(iThreads) + " threads, strip " + std::to_string(lStrip);
                    EXPECT_EQ(test::firstDifferences(c, cExpected), "") << sCase;
                    EXPECT_EQ(test::firstDifferences(cWork, cExpectedWork), "") << sCase;
                    EXPECT_EQ(cEvents.events, cExpectedEvents.events) << sCase;
                }
        }
}

TEST_F(PaletteFiles, EveryVectorTargetMatchesTheColumnScan) {
    // Copies the palette out of the list, which is gone after this statement; a reference into it
    // would dangle in the lambda below.
    const cPalette cPal = awkwardPalettes(m_dir)[0].first;
    test::expectEveryPathMatchesTheReference(
        test::makeNoisePicture(203, 45, 4),
        [&cPal](cImageProcessDIB& cEngine, cDIBSection& c) {
            // Each path gets a work buffer of its own, filled alike. At 203 pixels a row holds 609
            // bytes and is padded to 612, so padding is covered too.
            cDIBSection cWork = workBufferFor(c);
            cEngine.ApplyPalette(c, cWork, cPal);
        },
        "216ie.pal");
}

// The column scan as written, with the nearest entry found by the scan of every entry.
void applyPaletteByScan(cDIBSection& cFrom, const cPalette& cPal) {
    // A pixel receives its share from the left neighbour before the one from the row below,
    // because the whole column to the left is finished first. The order counts, since each
    // addition is clamped: 250 with +10 and then -20 gives 255 and 235, the other way round 230
    // and 240. A scan by rows has to keep this order to match. The palette must not be empty.
    const std::int32_t w = cFrom.Width(), h = cFrom.Height();
    cDIBSection cTo = test::copyOf(cFrom);
    for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t r = 0; r < h; ++r) {
            const std::int32_t i = closestByScan(cPal, at(cFrom, x, r, 2), at(cFrom, x, r, 1), at(cFrom, x, r, 0));
            test::setPixel(cTo, x, r, std::uint8_t(cPal.Blue(i)), std::uint8_t(cPal.Green(i)), std::uint8_t(cPal.Red(i)));
            std::int32_t aError[3], lTotal = 0;
            // Fills aError and adds up its absolute values in one go. The error is taken from the
            // source pixel as it now stands, with everything passed to it so far.
            for (int c = 0; c < 3; ++c) lTotal += std::abs(aError[c] = at(cFrom, x, r, c) - at(cTo, x, r, c));
            if (lTotal <= 3) continue;
            for (int c = 0; c < 3; ++c) {
                // The division drops the fraction towards zero: an error of -5 passes -35 / 16 =
                // -2, where a shift by 4 bits would give -3. Faster versions have to round
                // negative errors the same way.
                if (x < w - 2) at(cFrom, x + 1, r, c) = std::uint8_t(std::clamp(at(cFrom, x + 1, r, c) + 7 * aError[c] / 16, 0, 255));
                if (r < h - 1 && 0 < x && x < w - 1)
                    at(cFrom, x, r + 1, c) = std::uint8_t(std::clamp(at(cFrom, x, r + 1, c) + 4 * aError[c] / 16, 0, 255));
            }
        }
    // Both buffers end up the same, so the caller finds the result in the picture it passed in.
    cFrom = test::copyOf(cTo);
}

// Palettes of a few thousand entries, too many for the grid, so searched through the index, on
// every path against the scan of every entry, byte for byte.
TEST_F(PaletteFiles, LargePalettesMapAsTheScanOfEveryEntryDoes) {
    std::uint64_t uState = 23;
    auto next = [&uState](std::uint64_t uLimit) { return static_cast<std::uint8_t>(host::SplitMix64(++uState) % uLimit); };
    std::vector<cPalette::Entry> aRandom, aLattice;
    for (int i = 0; i < 4500; ++i) aRandom.push_back({next(256), next(256), next(256)});
    // next gives one byte, too small to reach all 4500 entries, so the draw is multiplied by 18.
    // That picks every 18th entry from 0 up to 249 x 18 = 4482.
    for (int i = 0; i < 500; ++i) aRandom.push_back(aRandom[next(250) * 18 % 4500]);
    // Sixteen levels of 17 reach from 0 to 255 and make 4096 colours, so 5000 entries hold at
    // least 904 repeats besides the many ties.
    for (int i = 0; i < 5000; ++i) aLattice.push_back({std::uint8_t(next(16) * 17), std::uint8_t(next(16) * 17), std::uint8_t(next(16) * 17)});
    const std::pair<cPalette, const char*> palettes[] = {
        {paletteOf(aRandom, (m_dir / "random.pal").string()), "4500 random entries, 500 of them repeated"},
        {paletteOf(aLattice, (m_dir / "lattice.pal").string()), "5000 entries of a lattice 17 levels apart: ties"},
    };
    const cDIBSection cStart = test::makeNoisePicture(101, 60, 77);
    for (const auto& [cPal, sWhy] : palettes) {
        cDIBSection cExpected = test::copyOf(cStart);
        // Worked out once for each palette, as it is the costly part: 101 x 60 pixels times 5000
        // entries is some 30 million comparisons.
        applyPaletteByScan(cExpected, cPal);
        cImageProcessDIB cEngine;
        for (const detail::VectorTarget eTarget : {detail::VectorTarget::Scalar, detail::BestVectorTarget()})
            for (int iThreads : {1, 4}) {
                // Holds the chosen target for this pass of the loop only, so it has to be made
                // before the mapping and stay in scope until the comparison is done.
                const test::ScopedVectorTarget cTarget(eTarget);
                cEngine.SetThreadCount(iThreads);
                cDIBSection c = test::copyOf(cStart), cWork = test::makeNoisePicture(101, 60, 5);
                cEngine.ApplyPalette(c, cWork, cPal);
                EXPECT_EQ(test::firstDifferences(c, cExpected), "") << sWhy << ", " << detail::VectorTargetName(eTarget) << ", " << iThreads << " threads";
            }
    }
}

// A listener that fails part way on 7 threads: its exception reaches the caller, with no
// event after it and no worker left behind, and the next runs give the whole result.
TEST_F(PaletteFiles, AListenerThatThrowsLeavesNoWorkerBehind) {
    struct Failing : cImageProcessDIBEvents {
        int iCalls = 0;
        void Progress(std::int32_t) override {
            // The counter is raised before the throw, so it reads 150 if this was the last call
            // and more if the engine went on reporting afterwards.
            if (++iCalls == 150) throw std::runtime_error("stopped");
        }
    };
    const cPalette cPal = awkwardPalettes(m_dir)[0].first;
    // Large enough for the mapping to report progress at least 150 times; with fewer reports
    // nothing would be thrown.
    const cDIBSection cStart = test::makeNoisePicture(700, 300, 8);
    cImageProcessDIB cEngine;
    cDIBSection cExpected = test::copyOf(cStart), cExpectedWork = workBufferFor(cStart);
    test::OnTarget(detail::VectorTarget::Scalar, [&] { cEngine.ApplyPalette(cExpected, cExpectedWork, cPal); });
    cEngine.SetThreadCount(7);
    // Three failing runs on the same engine, each with new pictures because the half-worked ones
    // are of no use. A worker still busy from one run would get in the way of the next.
    for (int iRun = 0; iRun < 3; ++iRun) {
        Failing cFailing;
        cEngine.SetListener(&cFailing);
        cDIBSection c = test::copyOf(cStart), cWork = workBufferFor(cStart);
        EXPECT_THROW(cEngine.ApplyPalette(c, cWork, cPal), std::runtime_error);
        EXPECT_EQ(cFailing.iCalls, 150);
    }
    // The last listener ended with its pass of the loop, so the engine must let go of it before it
    // runs again. The final run still uses 7 threads and must give the complete reference result.
    cEngine.SetListener(nullptr);
    cDIBSection c = test::copyOf(cStart), cWork = workBufferFor(cStart);
    cEngine.ApplyPalette(c, cWork, cPal);
    EXPECT_EQ(test::firstDifferences(c, cExpected), "");
    EXPECT_EQ(test::firstDifferences(cWork, cExpectedWork), "");
}

}  // namespace
}  // namespace tintorel
