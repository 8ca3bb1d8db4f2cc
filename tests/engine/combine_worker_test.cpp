/*
 * Checks the calls that merge one picture into another: AddImages, a clamped weighted sum of the
 * two, and AddLightest and AddDarkest, which pick whole pixels by a weighted brightness key. The
 * second picture is both input and output, so a comparison starts from a fresh copy of it. Single
 * pixels with hand-worked results come first, then noise pictures run on the vector targets and
 * compared with the Scalar target or with a plain loop written here. Ties between keys get the
 * most attention, since there the result must stay with the picture already in the output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

// The members follow the channel index that at() takes: 0 is blue, 1 green, 2 red. The braces in
// the cases below are therefore blue first, while the offsets in args are not listed in that
// order.
struct Pixel {
    std::uint8_t b, g, r;
};

cDIBSection onePixel(Pixel p) { return test::makeUniformPicture(1, 1, p.b, p.g, p.r); }

TEST(AddImages, WorkedCalls) {
    struct Case {
        Pixel from, to;
        std::array<std::int32_t, 8> args;   // from mult, R, G, B, to mult, R, G, B
        Pixel result;
        const char* proves;
    };
    // Each result is from mult x (from + offset) + to mult x (to + offset), clamped to 0..255. In
    // the unsharp row, blue is -1 x 100 + 2 x 200 = 300, so 255, and green is -200 + 2 x 50 =
    // -100, so 0. In the first 64-bit row, green is (2^31-1) x (2^31-1) - 2^31 x (2^31-1) =
    // -(2^31-1), so 0, although both products are near 2^62.
    const Case cases[] = {
        {{0, 100, 255}, {9, 9, 9}, {-1, -255, -255, -255, 0, 0, 0, 0}, {255, 155, 0}, "negative"},
        {{100, 200, 0}, {200, 50, 0}, {-1, 0, 0, 0, 2, 0, 0, 0}, {255, 0, 0}, "unsharp clamps 300 and -100"},
        {{0, 200, 10}, {1, 2, 3}, {1, 127, 127, 127, 0, 0, 0, 0}, {127, 255, 137}, "emboss offset"},
        {{0, 0, 0}, {5, 5, 5}, {1, 0, 0, 10, 0, 0, 0, 0}, {0, 0, 10}, "offset B goes with red"},
        {{1, 2, 3}, {40, 50, 60}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3}, "copies from"},
        {{1, 2, 3}, {40, 50, 60}, {0, 0, 0, 0, 1, 0, 0, 0}, {40, 50, 60}, "leaves to"},
        // Beyond 32 bits: 2^31-1 x (255 + 2^31-1) and -2^31 x (0 + 2^31-1) nearly cancel.
        {{0, 0, 0}, {255, 0, 255}, {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
         {255, 0, 255}, "exact 64-bit sums"},
        {{255, 255, 255}, {255, 255, 255}, {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
         {255, 255, 255}, "a sum past 2^63 saturates high"},
        {{255, 255, 255}, {255, 255, 255}, {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX},
         {0, 0, 0}, "a sum below -2^63 saturates low"},
    };
    for (const Case& c : cases) {
        const cDIBSection cFrom = onePixel(c.from);
        cDIBSection cTo = onePixel(c.to);
        cImageProcessDIB cEngine;
        const auto& a = c.args;
        // Every row expects false as the return value, the rows whose sums saturate included.
        EXPECT_FALSE(cEngine.AddImages(cFrom, cTo, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]));
        EXPECT_EQ(at(cTo, 0, 0, 0), c.result.b) << c.proves;
        EXPECT_EQ(at(cTo, 0, 0, 1), c.result.g) << c.proves;
        EXPECT_EQ(at(cTo, 0, 0, 2), c.result.r) << c.proves;
    }
}

TEST(AddImages, NearlyCancellingHugeTermsAreExact) {
    // 2 x (t + 2^31 - 3) - 2 x (f + 2^31 - 1) = 2t - 2f - 4: terms near 2^32 that cancel.
    // Blue: t 100, f 98 gives 0; green: t 200, f 50 gives 296, clamped to 255.
    cDIBSection cFrom = onePixel({98, 50, 0}), cTo = onePixel({100, 200, 0});
    cImageProcessDIB cEngine;
    // The sums are small but the terms are not: each is near 2^32 in size. Clamping the terms to
    // 32 bits before adding them would give (2^31 - 1) - 2^31 = -1 and turn green's 296 into 0
    // instead of 255.
    cEngine.AddImages(cFrom, cTo, -2, INT32_MAX, INT32_MAX, INT32_MAX, 2, INT32_MAX - 2, INT32_MAX - 2, INT32_MAX - 2);
    EXPECT_EQ(at(cTo, 0, 0, 0), 0);
    EXPECT_EQ(at(cTo, 0, 0, 1), 255);
    EXPECT_EQ(at(cTo, 0, 0, 2), 0) << "2 x (2^31 - 3) - 2 x (2^31 - 1) = -4";
}

TEST(DarkestAndLightest, ChooseByTheLightnessKey) {
    // The key is 71 x blue + 707 x green + 222 x red, so full red gives 222 x 255 = 56610 and full
    // green 707 x 255 = 180285.
    const Pixel red{0, 0, 255}, green{0, 255, 0};
    cImageProcessDIB cEngine;
    cDIBSection cTo = onePixel(green);
    cEngine.AddLightest(onePixel(red), cTo);
    EXPECT_EQ(at(cTo, 0, 0, 2), 255) << "AddLightest keeps the darker: red (56610) over green (180285)";
    cTo = onePixel(green);
    cEngine.AddDarkest(onePixel(red), cTo);
    EXPECT_EQ(at(cTo, 0, 0, 1), 255) << "AddDarkest keeps the lighter: green";
    // Blue 222 and red 71 have the same key, 15762.
    cTo = onePixel({222, 0, 0});
    cEngine.AddLightest(onePixel({0, 0, 71}), cTo);
    EXPECT_EQ(at(cTo, 0, 0, 0), 222) << "equal keys keep cTo";
    // cTo is not rebuilt here: the call before must have left it blue, so this one meets the same
    // tie again.
    cEngine.AddDarkest(onePixel({0, 0, 71}), cTo);
    EXPECT_EQ(at(cTo, 0, 0, 0), 222);
}

TEST(DarkestAndLightest, IdenticalBuffersAndWholePictures) {
    const cDIBSection a = test::makeNoisePicture(7, 5, 1);
    cDIBSection b = test::copyOf(a);
    cImageProcessDIB cEngine;
    cEngine.AddLightest(a, b);
    cEngine.AddDarkest(a, b);
    EXPECT_EQ(test::bytesOf(b), test::bytesOf(a));
    // One picture as both: every key equals itself, so nothing changes, on every target.
    test::ForEachTarget([&](detail::VectorTarget eTarget) {
        // Source and destination are one object here, so pixels are read and written in the same
        // memory. Width 77 is two blocks of 32 and a tail of 13, which takes both block and tail
        // code through this.
        cDIBSection c = test::makeNoisePicture(77, 3, 5);
        const std::vector<std::uint8_t> before = test::bytesOf(c);
        cEngine.AddLightest(c, c);
        cEngine.AddDarkest(c, c);
        EXPECT_EQ(test::bytesOf(c), before) << detail::VectorTargetName(eTarget);
    });
    const cDIBSection c = test::makeNoisePicture(7, 5, 2);
    test::ForEachTarget([&](detail::VectorTarget eTarget) {
        cDIBSection dark = test::copyOf(c), light = test::copyOf(c);
        cEngine.AddLightest(a, dark);
        cEngine.AddDarkest(a, light);
        for (std::int32_t r = 0; r < 5; ++r)
            for (std::int32_t x = 0; x < 7; ++x) {
                auto key = [&](const cDIBSection& s) { return 71 * at(s, x, r, 0) + 707 * at(s, x, r, 1) + 222 * at(s, x, r, 2); };
                // Both choices use a strict comparison, so on equal keys they name c, the picture
                // that dark and light started from.
                const cDIBSection& darker = key(a) < key(c) ? a : c;
                const cDIBSection& lighter = key(c) < key(a) ? a : c;
                // All three channels must come from the same source pixel; a per-channel minimum
                // or maximum would fail here.
                for (int ch = 0; ch < 3; ++ch) {
                    EXPECT_EQ(at(dark, x, r, ch), at(darker, x, r, ch)) << detail::VectorTargetName(eTarget);
                    EXPECT_EQ(at(light, x, r, ch), at(lighter, x, r, ch)) << detail::VectorTargetName(eTarget);
                }
            }
    });
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// The vector path (one offset per side, sums within 32 bits) against the per-channel tables
// of the reference path, on every target, for multipliers and offsets around the edges.
TEST(AddImages, VectorPathMatchesTheReference) {
    const cDIBSection cFrom = test::makeNoisePicture(37, 11, 3), cStart = test::makeNoisePicture(37, 11, 4);
    // Together with the multipliers these offsets fall on both sides of the 32-bit limit. For
    // example, 8000000 x (255 + 2) = 2056000000 still fits, while 8000000 x (255 + 127) =
    // 3056000000 does not.
    const std::int32_t values[] = {-70000, -256, -255, -2, -1, 0, 1, 2, 127, 255, 256, 70000, 4000000};
    for (std::int32_t lFrom : {-2, -1, 0, 1, 2, 300, 8000000})
        for (std::int32_t lTo : {-1, 0, 1, 2, 130})
            for (std::int32_t lOffsetFrom : values)
                for (std::int32_t lOffsetTo : {-255, 0, 1, 127}) {
                    cImageProcessDIB cEngine;
                    cDIBSection cExpected = test::copyOf(cStart);
                    // The expected picture comes from the Scalar target, so this test shows that
                    // the targets agree; the arithmetic itself is pinned by the worked calls
                    // above.
                    test::OnTarget(detail::VectorTarget::Scalar, [&] {
                        cEngine.AddImages(cFrom, cExpected, lFrom, lOffsetFrom, lOffsetFrom, lOffsetFrom, lTo, lOffsetTo,
                                          lOffsetTo, lOffsetTo);
                    });
                    test::ForEachTarget([&](detail::VectorTarget eTarget) {
                        cDIBSection c = test::copyOf(cStart);
                        cEngine.AddImages(cFrom, c, lFrom, lOffsetFrom, lOffsetFrom, lOffsetFrom, lTo, lOffsetTo,
                                          lOffsetTo, lOffsetTo);
                        EXPECT_EQ(test::firstDifferences(c, cExpected), "")
                            << lFrom << " x (f + " << lOffsetFrom << ") + " << lTo << " x (t + " << lOffsetTo << "), "
                            << detail::VectorTargetName(eTarget);
                    });
                }
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// The weights add up to 1000, so a key lies in 0..255000: it fits easily in 32 bits but not in 16.
std::int32_t keyOf(const cDIBSection& c, std::int32_t x, std::int32_t r) {
    return 71 * at(c, x, r, 0) + 707 * at(c, x, r, 1) + 222 * at(c, x, r, 2);
}

// cTo after the pixel rule: cFrom's pixel where its key is below (bKeepDarker) or above cTo's.
cDIBSection byThePixelRule(const cDIBSection& cFrom, const cDIBSection& cTo, bool bKeepDarker) {
    cDIBSection c = test::copyOf(cTo);
    for (std::int32_t r = 0; r < c.Height(); ++r)
        for (std::int32_t x = 0; x < c.Width(); ++x) {
            const std::int32_t lFrom = keyOf(cFrom, x, r), lTo = keyOf(cTo, x, r);
            // Equal keys satisfy neither comparison, so cTo's pixel stays whichever way
            // bKeepDarker points.
            if (bKeepDarker ? lFrom < lTo : lTo < lFrom)
                test::setPixel(c, x, r, at(cFrom, x, r, 0), at(cFrom, x, r, 1), at(cFrom, x, r, 2));
        }
    return c;
}

// Colour differences (blue, green, red) whose keys differ by -1, 0 or 1, a few of each.
std::vector<std::array<int, 3>> nearlyEqualKeyDifferences() {
    std::vector<std::array<int, 3>> v;
    int aFound[3] = {};
    for (int g = -60; g <= 60; ++g)
        for (int r = -160; r <= 160; ++r)
            for (int d = -1; d <= 1; ++d) {
                // Solves 71 x b + 707 x g + 222 x r = d for the blue difference b. With d 0, g 0
                // and r 71 the rest is -15762, which is 71 x -222, so b is -222. A rest that 71
                // does not divide, or a blue beyond 255 either way, has no solution in bytes.
                const int lRest = d - 707 * g - 222 * r;
                if (lRest % 71 != 0 || lRest / 71 < -255 || lRest / 71 > 255 || aFound[d + 1] == 12) continue;
                ++aFound[d + 1];
                v.push_back({lRest / 71, g, r});
            }
    return v;
}

// Noise pictures of every width up to 70 and a wider one (tails of every length for blocks of
// 16 and 32 pixels, rows shorter than a block, padded rows), single rows and columns. Rows 1
// and 2 hold pixel pairs whose keys differ by -1, 0 or 1 (blue 222 against red 71 among
// them), row 3 the extreme bytes.
TEST(DarkestAndLightest, BlocksAndTailsMatchThePixelRule) {
    struct Size {
        std::int32_t lWidth, lHeight;
    };
    // Pictures of one or two rows stay pure noise, as the special rows below need a height of at
    // least 3 or 4.
    std::vector<Size> sizes = {{1, 1}, {1, 37}, {37, 1}, {33, 1}, {301, 5}, {6000, 2}};
    for (std::int32_t w = 1; w <= 70; ++w) sizes.push_back({w, 4});
    const auto deltas = nearlyEqualKeyDifferences();
    // Twelve differences for each of -1, 0 and 1. The check also keeps the remainder by
    // deltas.size() below from dividing by zero.
    ASSERT_EQ(deltas.size(), 36u);
    std::uint32_t uSeed = 11;
    for (const Size& z : sizes) {
        cDIBSection a = test::makeNoisePicture(z.lWidth, z.lHeight, uSeed++), b = test::makeNoisePicture(z.lWidth, z.lHeight, uSeed++);
        for (std::int32_t x = 0; x < z.lWidth; ++x) {
            if (z.lHeight > 2) {
                // The list repeats every 36 columns, so a picture narrower than that meets only
                // its first entries.
                const auto& d = deltas[static_cast<std::size_t>(x) % deltas.size()];
                std::uint8_t pa[3], pb[3];
                for (int c = 0; c < 3; ++c) {   // a + d within 0..255, from the noise
                    // For a difference of -222, lo is 222 and hi is 255; noise 200 gives 222 + 200
                    // % 34 = 252 for a and 30 for b. No blue, green or red difference exceeds 255
                    // in size, so the range holds at least one value and the remainder is defined.
                    const int lo = std::max(0, -d[c]), hi = std::min(255, 255 - d[c]);
                    pa[c] = static_cast<std::uint8_t>(lo + at(a, x, 1, c) % (hi - lo + 1));
                    pb[c] = static_cast<std::uint8_t>(pa[c] + d[c]);
                }
                test::setPixel(a, x, 1, pa[0], pa[1], pa[2]);
                test::setPixel(b, x, 1, pb[0], pb[1], pb[2]);
                // Both pixels have key 15762, so b's red must survive in both results. As 3 shares
                // no factor with 32, 96 columns put such a tie at every position modulo 32.
                if (x % 3 == 0) test::setPixel(a, x, 2, 222, 0, 0);
                if (x % 3 == 0) test::setPixel(b, x, 2, 0, 0, 71);
            }
            if (z.lHeight > 3) {
                const std::uint8_t kEnds[] = {0, 1, 254, 255};
                // The indices are the base-4 digits of x, so 64 columns run a through all 64
                // combinations of the four bytes. The next line steps b at other rates: at x = 5,
                // a is (1, 1, 0) and b is (254, 254, 0).
                test::setPixel(a, x, 3, kEnds[x % 4], kEnds[x / 4 % 4], kEnds[x / 16 % 4]);
                test::setPixel(b, x, 3, kEnds[(x + 1) % 4], kEnds[x / 2 % 4], kEnds[x / 8 % 4]);
            }
        }
        // Computed only once the special rows are in place, and shared by all targets and thread
        // counts of this size.
        const cDIBSection cDarker = byThePixelRule(a, b, true), cLighter = byThePixelRule(a, b, false);
        test::ForEachTargetAndThreads({1, 0}, [&](detail::VectorTarget eTarget, int iThreads) {
            cImageProcessDIB cEngine;
            cEngine.SetThreadCount(iThreads);
            cDIBSection dark = test::copyOf(b), light = test::copyOf(b);
            cEngine.AddLightest(a, dark);
            cEngine.AddDarkest(a, light);
            const std::string sCase =
                std::to_string(z.lWidth) + "x" + std::to_string(z.lHeight) + ", " + test::TargetCase(eTarget, iThreads);
            ASSERT_EQ(test::firstDifferences(dark, cDarker), "") << "AddLightest " << sCase;
            ASSERT_EQ(test::firstDifferences(light, cLighter), "") << "AddDarkest " << sCase;
        });
        // A failed ASSERT_EQ returns only from the lambda around it, so without this check the
        // loop would go on to the remaining sizes.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace tintorel
