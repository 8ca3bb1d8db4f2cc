#include <gtest/gtest.h>

#include <random>

#include "engine/cImageProcessDIB.h"
#include "support/pictures.h"
#include "support/reference.h"

namespace tintorel {
namespace {

using test::at;

// A 3 x 3 picture from nine values (all channels alike), centre (1, 1); rows are memory rows.
cDIBSection picture3x3(const std::array<std::uint8_t, 9>& v) {
    cDIBSection c;
    c.Create(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 3; ++x) test::setPixel(c, x, r, v[r * 3 + x], v[r * 3 + x], v[r * 3 + x]);
    return c;
}

std::uint8_t centreAfter(cDIBSection c, std::int32_t eType) {
    cDIBSection cWork;
    cWork.Create(c.Width(), c.Height());
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(eType);
    cEngine.ProcessImage(c, cWork);
    return at(c, 1, 1, 0);
}

TEST(Convolution, WorkedValues) {
    struct Case {
        std::int32_t eType;
        std::array<std::uint8_t, 9> v;
        int centre;
        const char* proves;
    };
    const Case cases[] = {
        {3, {11, 11, 11, 11, 10, 11, 11, 11, 11}, 10, "128 / 12 truncates to 10, not 11"},
        {5, {255, 255, 255, 255, 0, 255, 255, 255, 255}, 0, "-291 clamps to 0"},
        {5, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 255, "546 clamps to 255"},
        {3, {100, 100, 100, 100, 100, 100, 100, 100, 100}, 100, "a uniform area keeps its value"},
        {6, {9, 200, 9, 200, 50, 200, 9, 200, 9}, 0, "corners weigh 0: 250 - 800 < 0"},
        {6, {9, 20, 9, 20, 50, 20, 9, 20, 9}, 170, "5 x 50 - 80, corners ignored"},
        // Emboss: source(x + 1, r + 1) - source(x - 1, r - 1), then + 127.
        {8, {10, 0, 0, 0, 0, 0, 0, 0, 60}, 177, "60 - 10 + 127"},
        {8, {60, 0, 0, 0, 0, 0, 0, 0, 10}, 127, "a negative difference clamps to 0 first"},
    };
    for (const Case& c : cases) EXPECT_EQ(centreAfter(picture3x3(c.v), c.eType), c.centre) << c.proves;
}

TEST(Convolution, BuiltInKernelsKeepAUniformArea) {
    for (std::int32_t eType : {1, 2, 3, 4, 5, 6, 7}) {
        cDIBSection c = test::makeUniformPicture(9, 8, 37, 128, 250), cWork;
        cWork.Create(9, 8);
        const auto before = test::bytesOf(c);
        cImageProcessDIB cEngine;
        cEngine.SetFilterType(eType);
        cEngine.ProcessImage(c, cWork);
        EXPECT_EQ(test::bytesOf(c), before) << "type " << eType;
    }
}

TEST(Convolution, BordersKeepTheirValues) {
    // 9 x 9 kernel of ones: the outer four columns and rows stay; the centre is the mean.
    cDIBSection c = test::makeNoisePicture(11, 10, 3), cWork = test::makeNoisePicture(11, 10, 4);
    const cDIBSection cBefore = test::copyOf(c);
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(13);
    cEngine.SetFilterArraySize(9);
    for (int iX = -4; iX <= 4; ++iX)
        for (int iY = -4; iY <= 4; ++iY) cEngine.SetFilterValue(iX, iY, 1);
    cEngine.SetFilterWeight(81);
    cEngine.ProcessImage(c, cWork);
    for (std::int32_t r = 0; r < 10; ++r)
        for (std::int32_t x = 0; x < 11; ++x)
            if (x < 4 || x > 6 || r < 4 || r > 5) {
                for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(at(c, x, r, ch), at(cBefore, x, r, ch)) << x << "," << r;
            }
}

// The engine against the plain reference loop: random kernels of every size, including
// kernels whose sums need 64 bits, weight 0 and negative weights, on awkward sizes.
TEST(Convolution, MatchesTheReferenceOnRandomKernels) {
    struct Size {
        std::int32_t w, h;
    };
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 3}, {13, 7}, {10, 10}, {31, 17}};
    std::mt19937 rng(12345);
    for (std::int32_t lSize : {3, 5, 7, 9})
        for (int iKind = 0; iKind < 4; ++iKind) {
            std::vector<std::int32_t> values(std::size_t(lSize) * lSize);
            std::int32_t lWeight;
            switch (iKind) {
                case 0:   // small values, their own sum as weight
                    for (auto& v : values) v = std::uniform_int_distribution<std::int32_t>(-3, 9)(rng);
                    lWeight = 0;
                    for (auto v : values) lWeight += v;
                    break;
                case 1:   // sums far beyond 32 bits
                    for (auto& v : values) v = std::uniform_int_distribution<std::int32_t>(INT32_MIN, INT32_MAX)(rng);
                    lWeight = std::uniform_int_distribution<std::int32_t>(1, INT32_MAX)(rng);
                    break;
                case 2:   // weight 0: the sum as it is
                    for (auto& v : values) v = std::uniform_int_distribution<std::int32_t>(-2, 2)(rng);
                    lWeight = 0;
                    break;
                default:   // negative weight
                    for (auto& v : values) v = std::uniform_int_distribution<std::int32_t>(-50, 10)(rng);
                    lWeight = -std::uniform_int_distribution<std::int32_t>(1, 400)(rng);
                    break;
            }
            cImageProcessDIB cEngine;
            cEngine.SetFilterType(13);
            cEngine.SetFilterWeight(lWeight);
            cEngine.SetFilterArraySize(lSize);
            const std::int32_t n = lSize / 2;
            for (int iY = -n; iY <= n; ++iY)
                for (int iX = -n; iX <= n; ++iX)
                    cEngine.SetFilterValue(iX, iY, values[std::size_t((iY + n) * lSize + iX + n)]);
            for (const Size& s : sizes)
                for (auto [iThreads, lStrip] : {std::pair{1, 0}, {1, 3}, {2, 1}, {7, 2}, {7, 0}}) {
                    cDIBSection c = test::makeNoisePicture(s.w, s.h, std::uint32_t(lSize * 100 + iKind));
                    cDIBSection cWork = test::makeNoisePicture(s.w, s.h, 77);   // noise: must not matter
                    const cDIBSection expected = test::referenceKernel(c, lSize, values, lWeight);
                    cEngine.SetStripWidth(lStrip);
                    cEngine.SetThreadCount(iThreads);
                    cEngine.ProcessImage(c, cWork);
                    EXPECT_EQ(test::firstDifferences(c, expected), "") << "size " << lSize << " kind " << iKind << " on "
                                                                       << s.w << "x" << s.h << " strip " << lStrip
                                                                       << ", " << iThreads << " threads";
                }
        }
}

TEST(Convolution, LargeKernelSumsClampInsteadOfWrapping) {
    // 9 x 9 of 2^26 over white: the exact sum is 81 x 255 x 2^26 (past 2^40); weight 1.
    cDIBSection c = test::makeUniformPicture(9, 9, 255, 255, 255), cWork;
    cWork.Create(9, 9);
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(13);
    cEngine.SetFilterWeight(1);
    cEngine.SetFilterArraySize(9);
    for (int iX = -4; iX <= 4; ++iX)
        for (int iY = -4; iY <= 4; ++iY) cEngine.SetFilterValue(iX, iY, 1 << 26);
    cEngine.ProcessImage(c, cWork);
    EXPECT_EQ(at(c, 4, 4, 0), 255) << "white stays white";
}

TEST(Convolution, EdgeDetectorWithWeightZeroUsesTheSum) {
    // Laplacian: 8 at the centre, -1 around; sum 0. A step of 10 against 0 gives 8 x 10 = 80.
    cDIBSection c = picture3x3({0, 0, 0, 0, 10, 0, 0, 0, 0}), cWork;
    cWork.Create(3, 3);
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(13);
    cEngine.SetFilterWeight(0);
    cEngine.SetFilterArraySize(3);
    for (int iX = -1; iX <= 1; ++iX)
        for (int iY = -1; iY <= 1; ++iY) cEngine.SetFilterValue(iX, iY, iX == 0 && iY == 0 ? 8 : -1);
    EXPECT_TRUE(cEngine.ProcessImage(c, cWork));
    EXPECT_EQ(at(c, 1, 1, 2), 80);
}

TEST(Convolution, KernelOrientationFollowsColumnsAndMemoryRows) {
    // A single 1 at (iX 1, iY -1) copies the pixel one column right and one memory row down.
    cDIBSection c = test::makeNoisePicture(5, 5, 8), cWork;
    cWork.Create(5, 5);
    const cDIBSection cBefore = test::copyOf(c);
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(13);
    cEngine.SetFilterWeight(1);
    cEngine.SetFilterArraySize(3);
    cEngine.SetFilterValue(1, -1, 1);
    cEngine.ProcessImage(c, cWork);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(at(c, 2, 2, ch), at(cBefore, 3, 1, ch));
}

TEST(Convolution, ProgressArrivesPerColumnInOrderWhateverTheStripsAndThreads) {
    for (auto [iThreads, lStrip] : {std::pair{1, 0}, {1, 1}, {2, 2}, {7, 1}, {7, 5}}) {
        cDIBSection c = test::makeNoisePicture(12, 4, 1), cWork;
        cWork.Create(12, 4);
        test::EventRecorder cEvents;
        cImageProcessDIB cEngine;
        cEngine.SetListener(&cEvents);
        cEngine.SetStripWidth(lStrip);
        cEngine.SetThreadCount(iThreads);
        cEngine.SetFilterType(4);   // 5 x 5: columns 2..9
        cEngine.ProcessImage(c, cWork);
        const std::vector<std::string> expected = {"I27", "P6", "P9", "P12", "P15", "P18", "P21", "P24", "P27", "C"};
        EXPECT_EQ(cEvents.events, expected) << "strip " << lStrip << ", " << iThreads << " threads";
    }
}

}  // namespace
}  // namespace tintorel
