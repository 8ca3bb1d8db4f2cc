#include <gtest/gtest.h>

#include <climits>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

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
    cEngine.AddImages(cFrom, cTo, -2, INT32_MAX, INT32_MAX, INT32_MAX, 2, INT32_MAX - 2, INT32_MAX - 2, INT32_MAX - 2);
    EXPECT_EQ(at(cTo, 0, 0, 0), 0);
    EXPECT_EQ(at(cTo, 0, 0, 1), 255);
    EXPECT_EQ(at(cTo, 0, 0, 2), 0) << "2 x (2^31 - 3) - 2 x (2^31 - 1) = -4";
}

TEST(DarkestAndLightest, ChooseByTheLightnessKey) {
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
    const cDIBSection c = test::makeNoisePicture(7, 5, 2);
    for (detail::VectorTarget eTarget : detail::AvailableVectorTargets()) {
        detail::SetVectorTarget(eTarget);
        cDIBSection dark = test::copyOf(c), light = test::copyOf(c);
        cEngine.AddLightest(a, dark);
        cEngine.AddDarkest(a, light);
        for (std::int32_t r = 0; r < 5; ++r)
            for (std::int32_t x = 0; x < 7; ++x) {
                auto key = [&](const cDIBSection& s) { return 71 * at(s, x, r, 0) + 707 * at(s, x, r, 1) + 222 * at(s, x, r, 2); };
                const cDIBSection& darker = key(a) < key(c) ? a : c;
                const cDIBSection& lighter = key(c) < key(a) ? a : c;
                for (int ch = 0; ch < 3; ++ch) {
                    EXPECT_EQ(at(dark, x, r, ch), at(darker, x, r, ch)) << detail::VectorTargetName(eTarget);
                    EXPECT_EQ(at(light, x, r, ch), at(lighter, x, r, ch)) << detail::VectorTargetName(eTarget);
                }
            }
    }
    detail::SetVectorTarget(detail::BestVectorTarget());
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// The vector path (one offset per side, sums within 32 bits) against the per-channel tables
// of the reference path, on every target, for multipliers and offsets around the edges.
TEST(AddImages, VectorPathMatchesTheReference) {
    const cDIBSection cFrom = test::makeNoisePicture(37, 11, 3), cStart = test::makeNoisePicture(37, 11, 4);
    const std::int32_t values[] = {-70000, -256, -255, -2, -1, 0, 1, 2, 127, 255, 256, 70000, 4000000};
    for (std::int32_t lFrom : {-2, -1, 0, 1, 2, 300, 8000000})
        for (std::int32_t lTo : {-1, 0, 1, 2, 130})
            for (std::int32_t lOffsetFrom : values)
                for (std::int32_t lOffsetTo : {-255, 0, 1, 127}) {
                    cImageProcessDIB cEngine;
                    cDIBSection cExpected = test::copyOf(cStart);
                    detail::SetVectorTarget(detail::VectorTarget::Scalar);
                    cEngine.AddImages(cFrom, cExpected, lFrom, lOffsetFrom, lOffsetFrom, lOffsetFrom, lTo, lOffsetTo,
                                      lOffsetTo, lOffsetTo);
                    for (detail::VectorTarget eTarget : detail::AvailableVectorTargets()) {
                        cDIBSection c = test::copyOf(cStart);
                        detail::SetVectorTarget(eTarget);
                        cEngine.AddImages(cFrom, c, lFrom, lOffsetFrom, lOffsetFrom, lOffsetFrom, lTo, lOffsetTo,
                                          lOffsetTo, lOffsetTo);
                        EXPECT_EQ(test::firstDifferences(c, cExpected), "")
                            << lFrom << " x (f + " << lOffsetFrom << ") + " << lTo << " x (t + " << lOffsetTo << "), "
                            << detail::VectorTargetName(eTarget);
                    }
                    detail::SetVectorTarget(detail::BestVectorTarget());
                }
}

}  // namespace
}  // namespace tintorel

namespace tintorel {
namespace {

// Rows long enough for the sixteen-pixel blocks and their tails, with many equal keys.
TEST(DarkestAndLightest, BlocksAndTailsMatchThePixelRule) {
    for (std::int32_t lWidth : {16, 17, 53}) {
        cDIBSection a = test::makeNoisePicture(lWidth, 6, 11), b = test::makeNoisePicture(lWidth, 6, 12);
        for (std::int32_t x = 0; x < lWidth; x += 3) {
            test::setPixel(a, x, 2, 222, 0, 0);   // blue 222 and red 71 have equal keys
            test::setPixel(b, x, 2, 0, 0, 71);
        }
        for (detail::VectorTarget eTarget : detail::AvailableVectorTargets()) {
            detail::SetVectorTarget(eTarget);
            cImageProcessDIB cEngine;
            cDIBSection dark = test::copyOf(b), light = test::copyOf(b);
            cEngine.AddLightest(a, dark);
            cEngine.AddDarkest(a, light);
            for (std::int32_t r = 0; r < 6; ++r)
                for (std::int32_t x = 0; x < lWidth; ++x) {
                    auto key = [&](const cDIBSection& s) { return 71 * at(s, x, r, 0) + 707 * at(s, x, r, 1) + 222 * at(s, x, r, 2); };
                    const cDIBSection& darker = key(a) < key(b) ? a : b;
                    const cDIBSection& lighter = key(b) < key(a) ? a : b;
                    for (int ch = 0; ch < 3; ++ch) {
                        ASSERT_EQ(at(dark, x, r, ch), at(darker, x, r, ch)) << lWidth << " " << x << "," << r << " " << detail::VectorTargetName(eTarget);
                        ASSERT_EQ(at(light, x, r, ch), at(lighter, x, r, ch)) << lWidth << " " << x << "," << r;
                    }
                }
        }
        detail::SetVectorTarget(detail::BestVectorTarget());
    }
}

}  // namespace
}  // namespace tintorel
