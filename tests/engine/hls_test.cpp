/*
 * Checks the conversions between RGB and HLS with exact expected values, first from RGB, then
 * back, then with inputs outside the normal ranges. Channels are integers from 0 to 255,
 * saturation and lightness run from 0 to 1, and hue counts sixths of the colour circle from -1 up.
 * The conversions return their results through reference parameters, so the tests preset these to
 * impossible values where an unwritten one must show.
 */
#include "engine/mHLSRGB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tintorel {
namespace {

struct Rgb {
    std::int32_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Lets GoogleTest print a mismatch as channels; it has to be in the namespace of Rgb to be found.
std::ostream& operator<<(std::ostream& s, const Rgb& c) { return s << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

Rgb fromHLS(float fHue, float fSaturation, float fLuminance) {
    // -1 is not a valid channel, so one left unwritten fails the comparison.
    Rgb c{-1, -1, -1};
    RGBFromHLS(fHue, fSaturation, fLuminance, c.r, c.g, c.b);
    return c;
}

TEST(HLSFromRGB, HuesSaturationsAndLightness) {
    struct Case {
        Rgb c;
        float fHue, fSaturation, fLuminance;
        const char* why;
    };
    // Magenta shows the order of the tests: with red first the hue is (0 - 255) / 255 = -1, while
    // the blue case would give 4 + 1 = 5.
    const Case cases[] = {
        {{255, 0, 0}, 0.0f, 1.0f, 0.5f, "red"},
        {{0, 255, 0}, 2.0f, 1.0f, 0.5f, "green"},
        {{0, 0, 255}, 4.0f, 1.0f, 0.5f, "blue"},
        {{255, 255, 0}, 1.0f, 1.0f, 0.5f, "yellow: red is tested before green"},
        {{0, 255, 255}, 3.0f, 1.0f, 0.5f, "cyan: green is tested before blue"},
        {{255, 0, 255}, -1.0f, 1.0f, 0.5f, "magenta is -1, never 5"},
        {{128, 128, 128}, 0.0f, 0.0f, 128.0f / 255.0f, "a gray"},
        {{0, 0, 0}, 0.0f, 0.0f, 0.0f, "black"},
        {{255, 255, 255}, 0.0f, 0.0f, 1.0f, "white"},
    };
    for (const Case& k : cases) {
        // No expected value is 9, so grays must have hue and saturation written as 0, not skipped.
        float fHue = 9, fSaturation = 9, fLuminance = 9;
        HLSFromRGB(k.c.r, k.c.g, k.c.b, fHue, fSaturation, fLuminance);
        EXPECT_EQ(fHue, k.fHue) << k.why;
        EXPECT_EQ(fSaturation, k.fSaturation) << k.why;
        EXPECT_EQ(fLuminance, k.fLuminance) << k.why;
    }
}

// Green equals blue, so the hue is 0, yet the saturation is 100 / (510 - 300) = 0.476. Gray must
// therefore be recognised by saturation, not by hue.
TEST(HLSFromRGB, HueExactlyZeroIsNotAlwaysGray) {
    float fHue, fSaturation, fLuminance;
    HLSFromRGB(200, 100, 100, fHue, fSaturation, fLuminance);
    EXPECT_EQ(fHue, 0.0f);
    EXPECT_NEAR(fSaturation, 0.476f, 0.0005f);
    EXPECT_NEAR(fLuminance, 0.588f, 0.0005f);
}

TEST(RGBFromHLS, RoundTripsTheNamedColours) {
    const Rgb colours[] = {{255, 0, 0},   {0, 255, 0},     {0, 0, 255},     {255, 255, 0}, {0, 255, 255},
                           {255, 0, 255}, {128, 128, 128}, {200, 100, 100}, {10, 20, 30},  {0, 0, 0},
                           {255, 255, 255}};
    for (const Rgb& c : colours) {
        float fHue, fSaturation, fLuminance;
        HLSFromRGB(c.r, c.g, c.b, fHue, fSaturation, fLuminance);
        EXPECT_EQ(fromHLS(fHue, fSaturation, fLuminance), c);
    }
}

// In the last case red and blue are nominally 64.5, whose even neighbour is 64; 65 is expected
// because the single-precision channel lies slightly above the half.
TEST(RGBFromHLS, RoundsHalvesToEvenFromTheExactProduct) {
    struct Case {
        float fHue, fSaturation, fLuminance;
        Rgb expected;
        const char* why;
    };
    const Case cases[] = {
        {2.5f, 1.0f, 0.5f, {0, 255, 128}, "127.5 rounds to the even 128"},
        {-1.0f, 1.0f, 0.5f, {255, 0, 255}, "-1 is magenta"},
        {5.0f, 1.0f, 0.5f, {255, 0, 255}, "5 is magenta too"},
        // The green channel is 0.7509804 in single precision; times 255 exactly it lies just
        // below 191.5, while a single-precision product rounds to 191.5 and then to 192.
        {2.0f, 0.5f, 128.0f / 255.0f, {65, 191, 65}, "the product is taken in double precision"},
    };
    for (const Case& k : cases) EXPECT_EQ(fromHLS(k.fHue, k.fSaturation, k.fLuminance), k.expected) << k.why;
}

// Channels have to be limited before they become integers, since converting a NaN or a too large
// float to an integer is undefined in C++. So 3 x 255 = 765 ends as 255.
TEST(RGBFromHLS, OutOfRangeInputsGiveBytes) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fHue, fSaturation, fLuminance;
        Rgb expected;
        const char* why;
    };
    const Case cases[] = {
        {7.0f, 1.0f, 0.5f, {255, 0, 255}, "red would be 3 x 255"},
        {-3.0f, 1.0f, 0.5f, {255, 0, 255}, "blue would be 3 x 255"},
        {1e30f, 1.0f, 0.5f, {255, 0, 255}, "a huge hue"},
        {fNaN, 1.0f, 0.5f, {0, 0, 255}, "a NaN channel becomes 0"},
        {0.0f, 0.0f, -0.5f, {0, 0, 0}, "negative lightness"},
        {0.0f, 0.0f, 2.0f, {255, 255, 255}, "lightness above 1"},
        {1.0f, 3.0f, 0.5f, {255, 255, 0}, "saturation above 1"},
    };
    for (const Case& k : cases) EXPECT_EQ(fromHLS(k.fHue, k.fSaturation, k.fLuminance), k.expected) << k.why;
}

TEST(LargestAndSmallestOfThree, AnyPosition) {
    struct Case {
        float a, b, c, fLargest, fSmallest;
    };
    // The all-negative case would expose a search for the largest that starts from 0, and the last
    // case has a tie for the largest.
    const Case cases[] = {{3, 1, 2, 3, 1}, {1, 3, 2, 3, 1}, {2, 1, 3, 3, 1}, {-1, -1, -1, -1, -1}, {0.5f, 0.25f, 0.5f, 0.5f, 0.25f}};
    for (const Case& k : cases) {
        EXPECT_EQ(LargestOfThree(k.a, k.b, k.c), k.fLargest);
        EXPECT_EQ(SmallestOfThree(k.a, k.b, k.c), k.fSmallest);
    }
}

}  // namespace
}  // namespace tintorel
