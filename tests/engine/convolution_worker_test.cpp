#include <gtest/gtest.h>

#include <random>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "support/every_target.h"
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

// Random kernels of every kind the engine treats differently: sums in 16, 32 or 64 bits,
// weight 0, negative weights, weights too large for the single-precision quotient.
struct RandomKernel {
    std::vector<std::int32_t> values;   // (iY + n) * size + (iX + n)
    std::int32_t lWeight;
};
constexpr int kKernelKinds = 7;

RandomKernel makeRandomKernel(std::int32_t lSize, int iKind, std::mt19937& rng) {
    RandomKernel k{std::vector<std::int32_t>(std::size_t(lSize) * lSize), 0};
    auto fill = [&](std::int32_t lLow, std::int32_t lHigh) {
        for (auto& v : k.values) v = std::uniform_int_distribution<std::int32_t>(lLow, lHigh)(rng);
    };
    auto between = [&](std::int32_t lLow, std::int32_t lHigh) {
        return std::uniform_int_distribution<std::int32_t>(lLow, lHigh)(rng);
    };
    switch (iKind) {
        case 0:   // small values, their own sum as weight
            fill(-3, 9);
            for (auto v : k.values) k.lWeight += v;
            break;
        case 1: fill(INT32_MIN, INT32_MAX); k.lWeight = between(1, INT32_MAX); break;   // far beyond 32 bits
        case 2: fill(-2, 2); k.lWeight = 0; break;                                      // the sum as it is
        case 3: fill(-50, 10); k.lWeight = -between(1, 400); break;                     // negative weight
        case 4: fill(-3000, 9000); k.lWeight = between(65537, 900000) * (lSize == 5 ? -1 : 1); break;
        case 5: fill(-200, 200); k.lWeight = between(1, 7) * (lSize == 7 ? -1 : 1); break;   // quotients past 255
        default: fill(-3, 3); k.lWeight = -between(1, 20); break;   // 16-bit sums over a negative weight
    }
    return k;
}

cImageProcessDIB engineWith(std::int32_t lSize, const RandomKernel& k) {
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(13);
    cEngine.SetFilterWeight(k.lWeight);
    cEngine.SetFilterArraySize(lSize);
    const std::int32_t n = lSize / 2;
    for (int iY = -n; iY <= n; ++iY)
        for (int iX = -n; iX <= n; ++iX) cEngine.SetFilterValue(iX, iY, k.values[std::size_t((iY + n) * lSize + iX + n)]);
    return cEngine;
}

struct Run {
    int iThreads;
    std::int32_t lStrip;
};

// Every vector target and thread count against the plain reference loop, byte for byte.
void expectAllPathsMatch(std::int32_t lSize, int iKind, const RandomKernel& k, std::int32_t w, std::int32_t h,
                         std::initializer_list<Run> runs) {
    cImageProcessDIB cEngine = engineWith(lSize, k);
    const cDIBSection cSource = test::makeNoisePicture(w, h, std::uint32_t(lSize * 100 + iKind));
    const cDIBSection expected = test::referenceKernel(cSource, lSize, k.values, k.lWeight);
    test::ForEachTarget([&](detail::VectorTarget eTarget) {
        for (const Run& run : runs) {
            cDIBSection c = test::copyOf(cSource);
            cDIBSection cWork = test::makeNoisePicture(w, h, 77);   // noise: must not matter
            cEngine.SetStripWidth(run.lStrip);
            cEngine.SetThreadCount(run.iThreads);
            cEngine.ProcessImage(c, cWork);
            EXPECT_EQ(test::firstDifferences(c, expected), "")
                << "size " << lSize << " kind " << iKind << " on " << w << "x" << h << " strip " << run.lStrip << ", "
                << test::TargetCase(eTarget, run.iThreads);
        }
    });
}

TEST(Convolution, MatchesTheReferenceOnRandomKernels) {
    struct Size {
        std::int32_t w, h;
    };
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {5, 3}, {13, 7}, {10, 10}, {31, 17}};
    std::mt19937 rng(12345);
    for (std::int32_t lSize : {3, 5, 7, 9})
        for (int iKind = 0; iKind < kKernelKinds; ++iKind) {
            const RandomKernel k = makeRandomKernel(lSize, iKind, rng);
            for (const Size& s : sizes)
                expectAllPathsMatch(lSize, iKind, k, s.w, s.h, {{1, 0}, {1, 3}, {2, 1}, {7, 2}, {7, 0}, {8, 2}, {9, 0}});
        }
}

TEST(Convolution, MatchesTheReferenceOnAFewHundredPixels) {
    std::mt19937 rng(777);
    for (std::int32_t lSize : {3, 9})
        for (int iKind = 0; iKind < kKernelKinds; ++iKind)
            expectAllPathsMatch(lSize, iKind, makeRandomKernel(lSize, iKind, rng), 301, 203, {{1, 0}, {7, 5}, {8, 7}, {9, 0}});
}

// Kernels at the edges of the 16-bit pair loop: two taps of 64 (the largest pair sum it takes,
// 128 x 255), of 65 (which it leaves to the other loop), with either sign of divisor.
TEST(Convolution, PairLoopEdgesMatchTheReference) {
    struct Case {
        std::int32_t lA, lB, lWeight;
    };
    const Case cases[] = {{64, 64, 1},     {-64, 64, 1},     {64, -64, -1},   {64, 64, -128}, {65, 63, 3},
                          {-64, -64, -1},  {64, 64, 32767},  {64, -64, -1000}, {-64, 64, 255},  {1, 1, 2},
                          {64, 64, 129},   {33, 31, -32767}, {64, 64, 32768}};
    for (const Case& c : cases) {
        RandomKernel k{std::vector<std::int32_t>(9, 0), c.lWeight};
        k.values[0] = c.lA;
        k.values[8] = c.lB;
        expectAllPathsMatch(3, 100 + c.lA, k, 77, 9, {{1, 0}, {7, 3}});
    }
}

// The built-in filters, Unsharp and Emboss with their combining pass included, against the
// plain sequence (filter into the buffer, then one pass over the picture): strips narrower
// than the kernel, strips with an inside of their own, several bands, a picture with no
// inside; 8 and more threads compute through the ring of rows, but for a strip too wide for
// it, which computes into the work buffer.
TEST(Convolution, BuiltInFiltersMatchThePlainSequence) {
    const std::pair<std::int32_t, std::int32_t> sizes[] = {{2, 2}, {5, 4}, {9, 300}, {301, 203}, {9010, 7}};
    for (std::int32_t eType : {1, 2, 3, 4, 5, 6, 7, 8})
        for (auto [w, h] : sizes) {
            const cDIBSection cSource = test::makeNoisePicture(w, h, std::uint32_t(eType * 7 + w));
            cImageProcessDIB cEngine;
            cEngine.SetFilterType(eType);
            cDIBSection cExpected = test::copyOf(cSource), cExpectedWork = test::makeNoisePicture(w, h, 5);
            test::OnTarget(detail::VectorTarget::Scalar, [&] { cEngine.ProcessImage(cExpected, cExpectedWork); });
            test::ForEachTarget([&](detail::VectorTarget eTarget) {
                for (auto [iThreads, lStrip] :
                     {std::pair{1, 0}, {2, 1}, {7, 3}, {3, 40}, {2, 100}, {8, 2}, {9, 40}, {8, 0}, {1, 9000}, {8, 9000}}) {
                    if (w > 9000 && lStrip != 0 && lStrip < 9000) continue;   // thousands of strips tell nothing new
                    cDIBSection c = test::copyOf(cSource);
                    cDIBSection cWork = test::makeNoisePicture(w, h, 6);
                    cEngine.SetThreadCount(iThreads);
                    cEngine.SetStripWidth(lStrip);
                    cEngine.ProcessImage(c, cWork);
                    EXPECT_EQ(test::firstDifferences(c, cExpected), "")
                        << "type " << eType << " on " << w << "x" << h << " strip " << lStrip << ", "
                        << test::TargetCase(eTarget, iThreads);
                }
            });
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
