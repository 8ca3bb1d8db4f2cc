#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <array>
#include <vector>

#include "host/core/Error.h"
#include "host/core/vector_target.h"
#include "pixel/cDIBSection.h"
#include "host/core/random.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

TEST(Resample, SameSizeIsAByteForByteCopy) {
    const cDIBSection cSource = test::makeNoisePicture(5, 3, 4);
    const std::unique_ptr<cDIBSection> pCopy = cSource.Resample(3, 5);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy->DIBSectionBitsPtr(), cSource.DIBSectionBitsPtr());
    EXPECT_EQ(test::bytesOf(*pCopy), test::bytesOf(cSource));
}

// Bottom-left 0, the other three 255: samples at 0, 0.25, 0.5 and 0.75 each way. Pixel (2, 2)
// shows both roundings: 127.5 becomes 128 before the horizontal step, then 191.5 becomes 192.
TEST(Resample, TwoByTwoToFourByFour) {
    cDIBSection cSource = test::makeUniformPicture(2, 2, 255, 255, 255);
    test::setPixel(cSource, 0, 0, 0, 0, 0);
    const std::unique_ptr<cDIBSection> pDest = cSource.Resample(4, 4);
    ASSERT_NE(pDest, nullptr);
    const int aRows[4][4] = {{0, 64, 128, 191}, {64, 112, 160, 207}, {128, 160, 192, 223}, {191, 207, 223, 239}};
    for (std::int32_t r = 0; r < 4; ++r)
        for (std::int32_t x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(at(*pDest, x, r, c), aRows[r][x]) << x << ", " << r << ", " << c;
}

// Column x of the source holds blue x and green x mod 2, memory row r holds red r. The
// ratio 99 / 10 is held as the single 9.8999996; at x = 5 the position 49.499998 rounds to
// the single 49.5, so the fraction is exactly 0.5 and green (1 - 0.5) rounds to the even 0.
TEST(Resample, HundredToTenTakesItsNeighboursFromSinglePrecision) {
    cDIBSection cSource;
    ASSERT_TRUE(cSource.Create(100, 100));
    for (std::int32_t r = 0; r < 100; ++r)
        for (std::int32_t x = 0; x < 100; ++x)
            test::setPixel(cSource, x, r, std::uint8_t(x), std::uint8_t(x % 2), std::uint8_t(r));
    const std::unique_ptr<cDIBSection> pDest = cSource.Resample(10, 10);
    ASSERT_NE(pDest, nullptr);
    // Left neighbours 0, 9, 19, ..., 89 plus a fraction, rounded.
    const int aLevels[10] = {0, 10, 20, 30, 40, 50, 59, 69, 79, 89};
    const int aGreen[10] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (std::int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(at(*pDest, i, 3, 0), aLevels[i]) << "column " << i;
        EXPECT_EQ(at(*pDest, i, 3, 1), aGreen[i]) << "column " << i;
        EXPECT_EQ(at(*pDest, 3, i, 2), aLevels[i]) << "row " << i;
    }
}

// A source one pixel across has no neighbour beyond it; every destination pixel in that
// direction takes the one column or row there is.
TEST(Resample, OnePixelAcrossReadsNoNeighbour) {
    struct Case {
        std::int32_t sw, sh, dw, dh;
        const char* why;
    };
    const Case cases[] = {{1, 1, 5, 3, "one pixel fills everything"},
                          {4, 1, 10, 3, "one row gives identical rows"},
                          {1, 4, 3, 10, "one column gives identical columns"}};
    for (const Case& k : cases) {
        const cDIBSection cSource = test::makeNoisePicture(k.sw, k.sh, 8);
        const std::unique_ptr<cDIBSection> pDest = cSource.Resample(k.dh, k.dw);
        ASSERT_NE(pDest, nullptr) << k.why;
        for (std::int32_t r = 0; r < k.dh; ++r)
            for (std::int32_t x = 0; x < k.dw; ++x)
                for (int c = 0; c < 3; ++c) {
                    if (k.sh == 1) {
                        EXPECT_EQ(at(*pDest, x, r, c), at(*pDest, x, 0, c)) << k.why;
                    }
                    if (k.sw == 1) {
                        EXPECT_EQ(at(*pDest, x, r, c), at(*pDest, 0, r, c)) << k.why;
                    }
                }
        EXPECT_EQ(at(*pDest, 0, 0, 0), at(cSource, 0, 0, 0)) << "the bottom-left pixel is the source's";
        if (k.sw == 1 && k.sh == 1) {
            for (int c = 0; c < 3; ++c) EXPECT_EQ(at(*pDest, 4, 2, c), at(cSource, 0, 0, c));
        }
    }
}

// 4 pixels across resampled to 20554972: the single-precision ratio 3 / 20554972 rounds up
// far enough that the last sample lies exactly on the last source pixel, whose neighbour
// would be outside the source.
TEST(Resample, HugeDestinationsKeepTheNeighbourInside) {
    constexpr std::int32_t kLong = 20554972;
    struct Case {
        std::int32_t sw, sh, dw, dh;
    };
    for (const Case& k : {Case{4, 1, kLong, 1}, Case{1, 4, 1, kLong}}) {
        cDIBSection cSource;
        ASSERT_TRUE(cSource.Create(k.sw, k.sh));
        for (std::int32_t i = 0; i < 4; ++i) {
            const std::uint8_t v = std::uint8_t(10 + 60 * i);
            test::setPixel(cSource, k.sw == 1 ? 0 : i, k.sw == 1 ? i : 0, v, v, v);
        }
        const std::unique_ptr<cDIBSection> pDest = cSource.Resample(k.dh, k.dw);
        ASSERT_NE(pDest, nullptr);
        EXPECT_EQ(at(*pDest, k.dw - 1, k.dh - 1, 0), 190) << "the last source pixel, at full weight";
    }
}

TEST(Resample, SizesThatCannotBeMadeGiveNoBufferAndKeepTheSource) {
    const cDIBSection cSource = test::makeNoisePicture(6, 4, 2);
    const std::vector<std::uint8_t> before = test::bytesOf(cSource);
    const std::array<std::pair<std::int32_t, std::int32_t>, 5> sizes{
        {{0, 5}, {5, 0}, {-3, 5}, {5, -3}, {40000, 40000}}};
    for (auto [lHeight, lWidth] : sizes) {
        EXPECT_EQ(cSource.Resample(lHeight, lWidth), nullptr) << lWidth << " x " << lHeight;
        EXPECT_EQ(test::bytesOf(cSource), before);
    }
}

TEST(Resample, SourceWithoutPixelsIsRefused) {
    cDIBSection cSource;
    cSource.Create(0, 4);
    try {
        (void)cSource.Resample(4, 4);
        ADD_FAILURE() << "resampled a buffer without pixels";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), HResult(0x8004051Bu));
        EXPECT_EQ(e.Source(), "tintorel.cDIBSection");
    }
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// The plain loop, straight from the rules: 32-bit ratios and fractions, double products and
// sums, floor of the full product, each vertical result rounded before the horizontal step,
// halves to even, neighbours clamped to the last column and row.
cDIBSection referenceResample(const cDIBSection& s, std::int32_t dw, std::int32_t dh) {
    cDIBSection d;
    d.Create(dw, dh);
    const float xr = static_cast<float>(double(s.Width() - 1) / double(dw));
    const float yr = static_cast<float>(double(s.Height() - 1) / double(dh));
    for (std::int32_t y = 0; y < dh; ++y) {
        const double sy = double(y) * double(yr);
        const std::int32_t iy = static_cast<std::int32_t>(std::floor(sy));
        const float fy = static_cast<float>(double(static_cast<float>(sy)) - iy);
        const std::int32_t iy1 = std::min(iy + 1, s.Height() - 1);
        for (std::int32_t x = 0; x < dw; ++x) {
            const double sx = double(x) * double(xr);
            const std::int32_t ix = static_cast<std::int32_t>(std::floor(sx));
            const float fx = static_cast<float>(double(static_cast<float>(sx)) - ix);
            const std::int32_t ix1 = std::min(ix + 1, s.Width() - 1);
            for (int c = 0; c < 3; ++c) {
                const double left = std::nearbyint((1.0 - fy) * test::at(s, ix, iy, c) + double(fy) * test::at(s, ix, iy1, c));
                const double right = std::nearbyint((1.0 - fy) * test::at(s, ix1, iy, c) + double(fy) * test::at(s, ix1, iy1, c));
                const double v = std::nearbyint((1.0 - fx) * left + double(fx) * right);
                test::at(d, x, y, c) = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return d;
}

TEST(Resample, MatchesThePlainLoopOnRandomSizesAtEveryThreadCount) {
    std::uint64_t uState = 5;
    auto next = [&](std::int32_t lLimit) { return 1 + static_cast<std::int32_t>(host::SplitMix64(++uState) % lLimit); };
    for (int i = 0; i < 24; ++i) {
        const std::int32_t sw = next(i < 4 ? 3 : 120), sh = next(i < 4 ? 3 : 90);
        const std::int32_t dw = next(i % 2 == 0 ? 300 : 60), dh = next(i % 3 == 0 ? 200 : 40);
        const cDIBSection cSource = test::makeNoisePicture(sw, sh, std::uint32_t(i));
        const cDIBSection cExpected = referenceResample(cSource, dw, dh);
        for (int iThreads : {1, 2, 7}) {
            const std::unique_ptr<cDIBSection> p = cSource.Resample(dh, dw, iThreads);
            ASSERT_TRUE(p);
            if (dw == sw && dh == sh) continue;   // the same size is a copy, tested above
            EXPECT_EQ(test::firstDifferences(*p, cExpected), "")
                << sw << "x" << sh << " to " << dw << "x" << dh << ", " << iThreads << " threads";
        }
    }
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// Each vector target against the plain loop (the Scalar target), at 1, 2 and 7 threads.
// The shapes reach every way a sample is blended: fractions of 16 bits (positions from 128
// on), of 23 bits (positions 1 to 128), finer ones (below 1, when enlarging), fractions that
// round up to 1, exact halves; halvings of even and odd sizes; reductions strong enough that the source bytes are picked
// before the vertical step; rows that repeat (a source one row high); widths whose rows end
// in padding; the same size, which is a copy.
TEST(Resample, EveryVectorTargetMatchesThePlainLoop) {
    struct Case {
        std::int32_t sw, sh, dw, dh;
        const char* why;
    };
    std::vector<Case> cases = {
        {1, 1, 9, 8, "one pixel"},
        {1, 9, 8, 13, "one column"},
        {9, 1, 13, 8, "one row"},
        {37, 11, 37, 11, "the same size"},
        {301, 203, 1, 1, "down to one pixel"},
        {301, 203, 7, 300, "fewer than eight columns"},
        {5, 5, 8, 8, "fractions 0 and 0.5: halves to even"},
        {3, 3, 50, 58, "positions that round up to the next pixel"},
        {257, 129, 523, 301, "enlarging with odd widths"},
        {41, 30, 18, 20, "reducing by about two, in five chunks of four pixels"},
        {641, 257, 211, 97, "reducing by three"},
        {71, 30, 20, 20, "reducing by three and a half"},
        {1500, 40, 37, 50, "reducing by forty"},
        {4, 3, 4099, 9, "more than one block of columns"},
        {3, 2, 1500, 1200, "a strong enlargement"},
        {5000, 9, 4097, 8, "reducing a little over two blocks"},
        {2, 2, 1, 1, "halving two by two"},
        {6000, 4, 3000, 2, "halving a long strip"},
        {6000, 40, 3000, 20, "halving an even width and height"},
        {601, 401, 300, 200, "halving an odd width and height: every second pixel exactly"},
        {601, 40, 300, 20, "halving an odd width and an even height"},
        {17, 16, 8, 8, "halving to the narrowest vector width"},
    };
    std::uint64_t uState = 11;
    auto next = [&](std::int32_t lLimit) { return 1 + static_cast<std::int32_t>(host::SplitMix64(++uState) % lLimit); };
    for (int i = 0; i < 12; ++i) {
        const std::int32_t sw = next(i < 6 ? 700 : 9), sh = next(i < 6 ? 500 : 9);
        cases.push_back({sw, sh, next(i % 2 == 0 ? 900 : 300), next(i % 3 == 0 ? 600 : 200), "random"});
    }
    for (const Case& k : cases) {
        const cDIBSection cSource = test::makeNoisePicture(k.sw, k.sh, std::uint32_t(k.sw * 7 + k.sh));
        const std::unique_ptr<cDIBSection> pExpected =
            test::OnTarget(detail::VectorTarget::Scalar, [&] { return cSource.Resample(k.dh, k.dw, 1); });
        ASSERT_TRUE(pExpected);
        test::ForEachTargetAndThreads({1, 2, 7}, [&](detail::VectorTarget eTarget, int iThreads) {
            if (eTarget == detail::VectorTarget::Scalar) return;
            const std::unique_ptr<cDIBSection> p = cSource.Resample(k.dh, k.dw, iThreads);
            ASSERT_TRUE(p);
            EXPECT_EQ(test::firstDifferences(*p, *pExpected), "")
                << k.why << ": " << k.sw << "x" << k.sh << " to " << k.dw << "x" << k.dh << ", " << test::TargetCase(eTarget, iThreads);
        });
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace tintorel
