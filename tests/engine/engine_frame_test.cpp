/*
 * Checks the image engine's filter settings and the contract of its image calls: what is accepted,
 * what a refusal leaves behind and what a listener hears. The engine keeps a type, a weight and a
 * kernel between calls, and choosing a type can overwrite the other two, so the order of the
 * setters matters in these tests. A refusal is tested twice over, by the error raised and by
 * state, pixels or events staying as they were. Picture tests pass an image and a work buffer of
 * equal size and read the result from the image.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/cImageProcessDIB.h"
#include "host/core/Error.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

// Runs f and turns its Error into a number to compare. It gives 0 when nothing is thrown, so a
// call that wrongly succeeds shows as a mismatch at the caller; exceptions of other types pass
// through and fail the test.
template <class F>
std::int32_t errorNumberOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        EXPECT_EQ(e.Source(), "tintorel.cImageProcess");
        return e.Number();
    }
    return 0;
}

TEST(FilterType, OutOfRangeIsRefusedAndKeepsTheKernel) {
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(3);
    // 0 and 14 lie directly outside the accepted types 1 to 13. Type 3 is set first because its
    // weight 12 and centre 4 would show a partial change.
    for (std::int32_t eType : {0, 14, -1}) {
        try {
            cEngine.SetFilterType(eType);
            ADD_FAILURE() << eType << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), -2147220198);
            EXPECT_STREQ(e.what(), "Invalid filter types.");
        }
        EXPECT_EQ(cEngine.FilterType(), 3);
        EXPECT_EQ(cEngine.FilterWeight(), 12);
        EXPECT_EQ(cEngine.FilterValue(0, 0), 4);
    }
}

TEST(FilterArraySize, OddSizesFromThreeToNineOnly) {
    struct Case {
        std::int32_t lSize;
        std::int32_t lError;
        const char* sDescription;
    };
    // Parity is judged before range: 0 and -2 break both rules and get the odd-number error. -3
    // guards the parity test itself, since -3 % 2 is -1 in C++ and a comparison with 1 would take
    // it for even.
    const Case cases[] = {
        {4, engine_errors::kInvalidSize, "Size must be an odd number"},
        {0, engine_errors::kInvalidSize, "Size must be an odd number"},
        {-2, engine_errors::kInvalidSize, "Size must be an odd number"},
        {1, engine_errors::kInvalidType, "Invalid size.  Size should be an odd number from 3 to 9"},
        {11, engine_errors::kInvalidType, "Invalid size.  Size should be an odd number from 3 to 9"},
        {-3, engine_errors::kInvalidType, "Invalid size.  Size should be an odd number from 3 to 9"},
    };
    for (const Case& c : cases) {
        cImageProcessDIB cEngine;
        cEngine.SetFilterType(1);
        try {
            cEngine.SetFilterArraySize(c.lSize);
            ADD_FAILURE() << c.lSize << " was accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), c.lError) << c.lSize;
            EXPECT_STREQ(e.what(), c.sDescription) << c.lSize;
        }
        EXPECT_EQ(cEngine.FilterArraySize(), 3) << "a refused size leaves the kernel";
        EXPECT_EQ(cEngine.FilterValue(1, 1), 1);
    }
    // An accepted size gives an all-new kernel, so the diagonal reads 0 even for 5, the size type
    // 2 already has. The weight stays 25, so a caller who resizes has to set a fitting weight as
    // well.
    for (std::int32_t lSize : {3, 5, 7, 9}) {
        cImageProcessDIB cEngine;
        cEngine.SetFilterType(2);
        cEngine.SetFilterArraySize(lSize);
        EXPECT_EQ(cEngine.FilterArraySize(), lSize);
        EXPECT_EQ(cEngine.FilterWeight(), 25) << "the weight is not touched";
        for (std::int32_t i = -(lSize / 2); i <= lSize / 2; ++i) EXPECT_EQ(cEngine.FilterValue(i, -i), 0);
    }
}

// The built-in kernels, written out cell by cell (rows iY = -1, 0, 1; columns iX = -1, 0, 1).
TEST(BuiltInKernels, CellsAndWeights) {
    // Cells are stored row by row, so (iX, iY) is at (iY + 1) * 3 + iX + 1; for example (1, 0) is
    // index 5. The weight is the sum of the cells, as in 15 - 8 = 7 for type 5, except for type 8:
    // its cells cancel to 0 and its weight is 1.
    struct Case {
        std::int32_t eType;
        std::array<std::int32_t, 9> cells;
        std::int32_t lWeight;
    };
    const Case cases[] = {
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
        {3, {1, 1, 1, 1, 4, 1, 1, 1, 1}, 12},
        {5, {-1, -1, -1, -1, 15, -1, -1, -1, -1}, 7},
        {6, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
        {8, {-1, 0, 0, 0, 0, 0, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        cImageProcessDIB cEngine;
        cEngine.SetFilterType(c.eType);
        // This has to stop the test, because cells outside a kernel read as 0 and a wrong size
        // would otherwise surface only as misleading cell mismatches.
        ASSERT_EQ(cEngine.FilterArraySize(), 3) << c.eType;
        for (int iY = -1; iY <= 1; ++iY)
            for (int iX = -1; iX <= 1; ++iX)
                EXPECT_EQ(cEngine.FilterValue(iX, iY), c.cells[std::size_t((iY + 1) * 3 + iX + 1)])
                    << "type " << c.eType << " at (" << iX << ", " << iY << ")";
        EXPECT_EQ(cEngine.FilterWeight(), c.lWeight) << c.eType;
    }
    // Type 4 is sampled once in each ring. An outer ring of 16 ones, an inner ring of 8 twos and
    // the centre 12 add up to the weight 44.
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(4);
    EXPECT_EQ(cEngine.FilterArraySize(), 5);
    EXPECT_EQ(cEngine.FilterValue(2, -2), 1);
    EXPECT_EQ(cEngine.FilterValue(-1, 1), 2);
    EXPECT_EQ(cEngine.FilterValue(0, 2), 1);
    EXPECT_EQ(cEngine.FilterValue(0, 0), 12);
    EXPECT_EQ(cEngine.FilterWeight(), 44);
    cEngine.SetFilterType(2);
    EXPECT_EQ(cEngine.FilterArraySize(), 5);
    EXPECT_EQ(cEngine.FilterWeight(), 25);
}

// Type 13 keeps weight, size and cells, so choosing it again must not lose a kernel built by hand.
// The cell (3, -3) exists only from size 7 up, so it also shows that the size survived.
TEST(FilterType, ThirteenKeepsTheDefinitionAndRankTypesOnlyResetTheWeight) {
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(13);
    cEngine.SetFilterWeight(-7);
    cEngine.SetFilterArraySize(7);
    cEngine.SetFilterValue(3, -3, 99);
    cEngine.SetFilterType(13);
    EXPECT_EQ(cEngine.FilterWeight(), -7);
    EXPECT_EQ(cEngine.FilterArraySize(), 7);
    EXPECT_EQ(cEngine.FilterValue(3, -3), 99);
    for (std::int32_t eType : {7, 9, 10, 11, 12}) {
        // Set anew in each pass, since the pass before left 0 and the check below would then prove
        // nothing.
        cEngine.SetFilterWeight(5);
        cEngine.SetFilterType(eType);
        EXPECT_EQ(cEngine.FilterWeight(), 0) << eType;
        EXPECT_EQ(cEngine.FilterArraySize(), 7) << eType;
        EXPECT_EQ(cEngine.FilterValue(3, -3), 99) << eType;
    }
}

// A whole kernel goes in and out as it is, with At(x, y) read back as FilterValue(x, y); its
// size is checked as FilterArraySize's is.
TEST(FilterKernel, SetWholeWithTheSizeChecks) {
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(1);
    Kernel cKernel(5);
    // The two cells are not mirror images across the diagonal, so swapped axes would show: (-1, 2)
    // has to read 0 while (2, -1) reads 7.
    cKernel.At(2, -1) = 7;
    cKernel.At(-2, 1) = -3;
    cEngine.SetFilterKernel(cKernel);
    EXPECT_EQ(cEngine.FilterArraySize(), 5);
    EXPECT_EQ(cEngine.FilterValue(2, -1), 7);
    EXPECT_EQ(cEngine.FilterValue(-1, 2), 0);
    EXPECT_EQ(cEngine.FilterValue(-2, 1), -3);
    EXPECT_EQ(cEngine.FilterWeight(), 9) << "the weight is not touched";
    EXPECT_TRUE(cEngine.FilterKernel() == cKernel);
    // Each refusal has to come before the stored kernel is replaced, so the 5 x 5 kernel is
    // compared whole after every throw.
    for (const Kernel& cRefused : {Kernel(), Kernel(1), Kernel(11)}) {
        EXPECT_THROW(cEngine.SetFilterKernel(cRefused), Error) << cRefused.Size();
        EXPECT_TRUE(cEngine.FilterKernel() == cKernel) << cRefused.Size();
    }
}

TEST(FilterValue, OutsideTheKernelReadsZeroAndIgnoresWrites) {
    cImageProcessDIB cEngine;
    EXPECT_EQ(cEngine.FilterValue(0, 0), 0) << "no kernel yet";
    cEngine.SetFilterValue(0, 0, 5);
    cEngine.SetFilterType(1);
    cEngine.SetFilterValue(2, 0, 77);
    cEngine.SetFilterValue(0, -2, 77);
    EXPECT_EQ(cEngine.FilterValue(2, 0), 0);
    EXPECT_EQ(cEngine.FilterValue(0, -2), 0);
    // This cell is where an unchecked write would land. In a 3 x 3 array stored by rows, (2, 0)
    // works out as index 1 * 3 + 3 = 6, which is (-1, 1); stored by columns, (0, -2) gives 1 * 3 -
    // 1 = 2, the same cell.
    EXPECT_EQ(cEngine.FilterValue(-1, 1), 1);
}

// False means that nothing was run: no event is raised and neither buffer is written. The buffers
// start with different noise, so a copy from one to the other would be noticed too.
TEST(ProcessImage, TypeTwelveAndNoKernelDoNothing) {
    cDIBSection cImage = test::makeNoisePicture(6, 5, 1), cWork = test::makeNoisePicture(6, 5, 2);
    const auto imageBefore = test::bytesOf(cImage), workBefore = test::bytesOf(cWork);
    test::EventRecorder cEvents;
    cImageProcessDIB cEngine;
    cEngine.SetListener(&cEvents);
    EXPECT_FALSE(cEngine.ProcessImage(cImage, cWork)) << "no type set";
    cEngine.SetFilterType(13);
    EXPECT_FALSE(cEngine.ProcessImage(cImage, cWork)) << "type 13 without a kernel";
    cEngine.SetFilterType(12);
    EXPECT_FALSE(cEngine.ProcessImage(cImage, cWork));
    EXPECT_EQ(test::bytesOf(cImage), imageBefore);
    EXPECT_EQ(test::bytesOf(cWork), workBefore);
    EXPECT_TRUE(cEvents.events.empty());
}

TEST(ProcessImage, BadBuffersRaiseBeforeAnyEventOrPixel) {
    cImageProcessDIB cEngine;
    test::EventRecorder cEvents;
    cEngine.SetListener(&cEvents);
    // 6 x 5 and 5 x 6 have the same number of pixels, so only comparing width and height
    // separately finds the mismatch. An empty buffer also differs in size, yet it has to be
    // reported as having no pixels.
    cDIBSection cImage = test::makeNoisePicture(6, 5, 1), cOther = test::makeNoisePicture(5, 6, 2), cEmpty;
    const auto before = test::bytesOf(cImage);
    for (std::int32_t eType : {3, 7, 8, 9}) {
        cEngine.SetFilterType(eType);
        EXPECT_EQ(errorNumberOf([&] { cEngine.ProcessImage(cImage, cOther); }), engine_errors::kSizeMismatch);
        EXPECT_EQ(errorNumberOf([&] { cEngine.ProcessImage(cImage, cEmpty); }), engine_errors::kNoPixels);
        EXPECT_EQ(errorNumberOf([&] { cEngine.ProcessImage(cEmpty, cImage); }), engine_errors::kNoPixels);
    }
    EXPECT_EQ(errorNumberOf([&] { cEngine.AddImages(cImage, cOther, 1, 0, 0, 0, 0, 0, 0, 0); }),
              engine_errors::kSizeMismatch);
    EXPECT_EQ(errorNumberOf([&] { cEngine.AddLightest(cEmpty, cImage); }), engine_errors::kNoPixels);
    EXPECT_EQ(errorNumberOf([&] { cEngine.AddDarkest(cImage, cEmpty); }), engine_errors::kNoPixels);
    EXPECT_EQ(test::bytesOf(cImage), before);
    EXPECT_TRUE(cEvents.events.empty());
}

// Events for a 3 x 2 picture, written out by hand.
TEST(ProcessImage, EventSequences) {
    struct Case {
        std::int32_t eType;
        std::int32_t lWidth, lHeight;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {3, 3, 2, {"I3", "P3", "C"}},                    // one interior column, no interior row
        {3, 5, 4, {"I9", "P3", "P6", "P9", "C"}},
        {2, 5, 4, {"I6", "P6", "C"}},                    // 5 x 5: only column 2
        {2, 4, 9, {"I3", "C"}},                          // narrower than the kernel: no column
        {9, 2, 5, {"I0", "C"}},
        {10, 4, 1, {"I6", "P3", "P6", "C"}},
        {7, 3, 3, {"I3", "P3", "C"}},                    // Unsharp: the blur's events only
        {8, 3, 3, {"I3", "P3", "C"}},
        {1, 1, 1, {"I-3", "C"}},
    };
    for (const Case& c : cases) {
        cDIBSection cImage = test::makeNoisePicture(c.lWidth, c.lHeight, 3), cWork;
        cWork.Create(c.lWidth, c.lHeight);
        test::EventRecorder cEvents;
        cImageProcessDIB cEngine;
        cEngine.SetListener(&cEvents);
        cEngine.SetFilterType(c.eType);
        EXPECT_TRUE(cEngine.ProcessImage(cImage, cWork));
        EXPECT_EQ(cEvents.events, c.events) << "type " << c.eType << " on " << c.lWidth << " x " << c.lHeight;
    }
}

// Unsharp blurs through the engine's own filter state. Afterwards type 7 and weight 0 are back,
// but the blur's kernel stays, so callers must not expect their earlier kernel to survive. On a
// uniform picture the blur equals the source, which leaves no difference to sharpen.
TEST(ProcessImage, UnsharpLeavesTheBlurKernelWithWeightZero) {
    cDIBSection cImage = test::makeUniformPicture(7, 6, 90, 140, 200), cWork;
    cWork.Create(7, 6);
    const auto before = test::bytesOf(cImage);
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(7);
    EXPECT_TRUE(cEngine.ProcessImage(cImage, cWork));
    EXPECT_EQ(test::bytesOf(cImage), before) << "a uniform picture stays as it is";
    EXPECT_EQ(cEngine.FilterType(), 7);
    EXPECT_EQ(cEngine.FilterWeight(), 0);
    EXPECT_EQ(cEngine.FilterArraySize(), 3);
    EXPECT_EQ(cEngine.FilterValue(1, -1), 1);
}

// The exception leaves in the middle of the blur, while the engine is working with the blur's
// settings. Type and weight therefore have to be restored during unwinding as well, not only on a
// normal return.
TEST(ProcessImage, UnsharpKeepsItsTypeWhenAListenerThrows) {
    struct Throwing : cImageProcessDIBEvents {
        void Progress(std::int32_t) override { throw std::runtime_error("stop"); }
    } cEvents;
    cDIBSection cImage = test::makeNoisePicture(9, 8, 5), cWork;
    cWork.Create(9, 8);
    cImageProcessDIB cEngine;
    cEngine.SetListener(&cEvents);
    cEngine.SetFilterType(FilterType::Unsharp);
    EXPECT_THROW(cEngine.ProcessImage(cImage, cWork), std::runtime_error);
    EXPECT_EQ(cEngine.FilterType(), ToNumber(FilterType::Unsharp));
    EXPECT_EQ(cEngine.FilterWeight(), 0);
}

// Inside, the cells -1 and 1 cancel on equal neighbours: (100 - 100) / 1 + 127 = 127. A border
// pixel has no full neighbourhood, so it keeps its 100 and gets only the offset: 100 + 127 = 227.
TEST(ProcessImage, EmbossOfUniformGrayIs127InsideAnd227OnTheBorder) {
    cDIBSection cImage = test::makeUniformPicture(5, 4, 100, 100, 100), cWork;
    cWork.Create(5, 4);
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(8);
    cEngine.ProcessImage(cImage, cWork);
    for (std::int32_t r = 0; r < 4; ++r)
        for (std::int32_t x = 0; x < 5; ++x) {
            const bool bBorder = x == 0 || r == 0 || x == 4 || r == 3;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(at(cImage, x, r, c), bBorder ? 227 : 127) << x << "," << r;
        }
}

}  // namespace
}  // namespace tintorel
