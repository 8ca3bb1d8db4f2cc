/*
 * Checks the tone operations, which recolour a picture in place: exact pixel values first, then
 * the behaviour they share. The value tests put their inputs and expected colours into ToneCase
 * rows, and expectTone runs the operation over all of them in one picture. The shared tests loop
 * over toneOperations() and check the listener's events, independence from strip width and thread
 * count, and the refusal of a buffer without pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/cImageProcessDIB.h"
#include "host/core/Error.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// GoogleTest prints a failed comparison through this operator, which it finds because it sits in
// the namespace of Rgb. Without the int casts the bytes would be printed as characters.
std::ostream& operator<<(std::ostream& s, const Rgb& c) {
    return s << "(red " << int(c.r) << ", green " << int(c.g) << ", blue " << int(c.b) << ")";
}

// Channel 0 is blue and channel 2 is red, so the indices run backwards to fill r, g, b.
Rgb pixel(const cDIBSection& c, std::int32_t x, std::int32_t r) { return {at(c, x, r, 2), at(c, x, r, 1), at(c, x, r, 0)}; }

struct ToneCase {
    Rgb in, out;
    const char* why;
};

// Runs the operation once on a one-row picture holding every case's input, so a fault that
// depends on the position (a skipped first or last column) shows up too.
void expectTone(const std::function<void(cImageProcessDIB&, cDIBSection&)>& run, const std::vector<ToneCase>& cases) {
    cDIBSection c;
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on to its next statement.
    ASSERT_TRUE(c.Create(static_cast<std::int32_t>(cases.size()), 1));
    // Case i goes to column i, with the colours passed in the order blue, green, red.
    for (std::size_t i = 0; i < cases.size(); ++i)
        test::setPixel(c, std::int32_t(i), 0, cases[i].in.b, cases[i].in.g, cases[i].in.r);
    cImageProcessDIB cEngine;
    run(cEngine, c);
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(pixel(c, std::int32_t(i), 0), cases[i].out) << cases[i].why;
}

TEST(GrayScale, WeightedLevelsRoundHalfToEven) {
    expectTone([](cImageProcessDIB& e, cDIBSection& c) { e.GrayScale(c); },
               {{{255, 0, 0}, {57, 57, 57}, "red: 56.61"},
                {{0, 255, 0}, {180, 180, 180}, "green: 180.285"},
                {{0, 0, 255}, {18, 18, 18}, "blue: 18.105"},
                {{255, 255, 255}, {255, 255, 255}, "white"},
                {{250, 0, 0}, {56, 56, 56}, "55.5 rounds up to even"},
                {{0, 18, 194}, {26, 26, 26}, "26.5 rounds down to even"},
                {{0, 0, 0}, {0, 0, 0}, "black"},
                {{10, 20, 30}, {18, 18, 18}, "2.22 + 14.14 + 2.13 = 18.49"}});
}

TEST(Fade, ScalesByTheAmountIn255ths) {
    struct Case {
        std::int32_t lAmount;
        std::uint8_t in, out;
        const char* why;
    };
    // The expected level is in * lAmount / 255, truncated and held to 0..255. For example 100 *
    // 300 / 255 = 117.6 gives 117, and 255 at amount 300 would be 300, so it stops at 255.
    const Case cases[] = {
        {240, 255, 240, "darken"},
        {240, 100, 94, "94.1 truncates"},
        {0, 200, 0, "0 makes black"},
        {255, 123, 123, "255 changes nothing"},
        {300, 255, 255, "an amount above 255 clamps to white"},
        {300, 100, 117, "117.6 truncates"},
        {-5, 200, 0, "a negative amount clamps to black"},
        {std::numeric_limits<std::int32_t>::max(), 1, 255, "no overflow in the product"},
        {std::numeric_limits<std::int32_t>::min(), 1, 0, "nor for the smallest amount"},
    };
    // Each case is tried as a gray and as a red-only pixel; the second shows that channels at 0
    // stay at 0 whatever the amount.
    for (const Case& k : cases)
        expectTone([&](cImageProcessDIB& e, cDIBSection& c) { e.Fade(c, k.lAmount); },
                   {{{k.in, k.in, k.in}, {k.out, k.out, k.out}, k.why}, {{k.in, 0, 0}, {k.out, 0, 0}, k.why}});
}

TEST(Lighten, RaisesTheLightnessByAPercentage) {
    // (100, 50, 50) has lightness (100 + 50) / 2 = 75 and saturation 50 / 150 = 1/3. Times 1.2 the
    // lightness is 90, and with the saturation kept the channels become 90 * 4/3 = 120 and 90 *
    // 2/3 = 60. For (230, 230, 250) the lightness 240 would become 288, past 255, hence white.
    expectTone([](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, 20); },
               {{{100, 50, 50}, {120, 60, 60}, "lightness times 1.2"},
                {{255, 255, 255}, {255, 255, 255}, "white stays white"},
                {{0, 0, 0}, {0, 0, 0}, "black stays black"},
                {{230, 230, 250}, {255, 255, 255}, "lightness past 1 becomes white"}});
    expectTone([](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, -50); },
               {{{100, 50, 50}, {50, 25, 25}, "half the lightness"}});
    // The factor is 1 - 300 / 100 = -2, so any lightness above 0 turns negative.
    expectTone([](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, -300); },
               {{{100, 50, 50}, {0, 0, 0}, "a negative lightness clamps to black"},
                {{255, 255, 255}, {0, 0, 0}, "even for white"}});
}

TEST(Colourise, SetsTheHueAndKeepsTheLightness) {
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float fHue;
        ToneCase c;
    };
    // Hue 0 makes red the highest channel, 2 green and 4 blue. Pure red has lightness 127.5, and
    // saturation 0.5 spreads it by 63.75 each way: 191.25 and 63.75 give 191 and 64. Out of range,
    // one channel moves on with the hue: at 9 red would be about 64.5 + 5 * 127 = 699 and stops at
    // 255. The NaN row expects the same green and blue as hue 9, but red 0.
    const Case cases[] = {
        {2.0f, {{128, 128, 128}, {65, 191, 65}, "a gray takes saturation 0.5"}},
        {4.0f, {{255, 0, 0}, {64, 64, 191}, "pure red has hue exactly 0, so saturation 0.5"}},
        {0.0f, {{0, 128, 255}, {255, 0, 0}, "a full saturation is kept"}},
        {9.0f, {{128, 128, 128}, {255, 65, 191}, "a hue past 5 clamps its channel"}},
        {-4.0f, {{128, 128, 128}, {191, 65, 255}, "a hue below -1 clamps its channel"}},
        {fNaN, {{128, 128, 128}, {0, 65, 191}, "a NaN channel becomes 0"}},
    };
    // The hue applies to a whole run, so each case gets a picture of its own, one pixel wide.
    for (const Case& k : cases)
        expectTone([&](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, k.fHue, 0.5f); }, {k.c});
}

// Each tone operation, as the menus run it.
struct ToneOperation {
    const char* name;
    std::function<void(cImageProcessDIB&, cDIBSection&)> run;
};

std::vector<ToneOperation> toneOperations() {
    return {{"GrayScale", [](cImageProcessDIB& e, cDIBSection& c) { e.GrayScale(c); }},
            {"Fade", [](cImageProcessDIB& e, cDIBSection& c) { e.Fade(c, 240); }},
            {"Lighten", [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, 20); }},
            {"Colourise", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 2.0f, 0.5f); }}};
}

TEST(ToneOperations, OneProgressPerColumnAsByteOffsets) {
    struct Case {
        std::int32_t lWidth, lHeight;
        std::vector<std::string> events;
    };
    const Case cases[] = {{3, 2, {"I6", "P0", "P3", "P6", "C"}}, {1, 4, {"I0", "P0", "C"}}};
    for (const ToneOperation& op : toneOperations())
        for (const Case& k : cases) {
            cDIBSection c = test::makeNoisePicture(k.lWidth, k.lHeight, 3);
            cImageProcessDIB cEngine;
            test::EventRecorder cEvents;
            cEngine.SetListener(&cEvents);
            op.run(cEngine, c);
            EXPECT_EQ(cEvents.events, k.events) << op.name << " on " << k.lWidth << " x " << k.lHeight;
        }
}

TEST(ToneOperations, StripWidthAndThreadsChangeNothing) {
    for (const ToneOperation& op : toneOperations())
        for (auto [iThreads, lStrip] : {std::pair{1, 3}, {2, 1}, {7, 3}}) {
            // The copy has to be taken before cWhole is processed, so that both runs start from
            // the same pixels.
            cDIBSection cWhole = test::makeNoisePicture(131, 7, 5), cNarrow = test::copyOf(cWhole);
            cImageProcessDIB cEngine;
            cEngine.SetThreadCount(1);
            op.run(cEngine, cWhole);
            // The reference run on cWhole comes before this and before the listener is attached,
            // since both runs share one engine: it keeps the default strip width and adds nothing
            // to cEvents.
            cEngine.SetStripWidth(lStrip);
            cEngine.SetThreadCount(iThreads);
            test::EventRecorder cEvents;
            cEngine.SetListener(&cEvents);
            op.run(cEngine, cNarrow);
            EXPECT_EQ(test::firstDifferences(cNarrow, cWhole), "") << op.name << ", " << iThreads << " threads";
            // 131 Progress events, one per column, plus the opening and the closing one.
            EXPECT_EQ(cEvents.events.size(), 133u) << op.name;
        }
}

TEST(ToneOperations, BufferWithoutPixelsIsRefusedBeforeAnyEvent) {
    for (const ToneOperation& op : toneOperations()) {
        cDIBSection c;
        c.Create(0, 3);
        cImageProcessDIB cEngine;
        test::EventRecorder cEvents;
        cEngine.SetListener(&cEvents);
        try {
            op.run(cEngine, c);
            // Reached only if the operation returns without throwing.
            ADD_FAILURE() << op.name << " ran on a buffer without pixels";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), engine_errors::kNoPixels) << op.name;
            EXPECT_EQ(e.Source(), "tintorel.cImageProcess") << op.name;
        }
        EXPECT_TRUE(cEvents.events.empty()) << op.name;
    }
}

}  // namespace
}  // namespace tintorel
