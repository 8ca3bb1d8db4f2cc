// The vector path of Lighten and Colourise against the scalar HLS procedures, byte for byte,
// on every vector target this machine has.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "host/core/random.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

// Random colours, then every colour whose channels come from a set of edge values.
cDIBSection colourPicture() {
    constexpr std::int32_t kWidth = 509, kHeight = 600;   // odd width: runs end in a tail
    cDIBSection c;
    c.Create(kWidth, kHeight);
    std::uint64_t uState = 99;
    for (std::int32_t r = 0; r < kHeight; ++r)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::uint64_t u = host::SplitMix64(++uState);
            test::setPixel(c, x, r, std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16));
        }
    const std::uint8_t edges[] = {0, 1, 2, 63, 64, 127, 128, 129, 191, 192, 253, 254, 255};
    std::int32_t i = 0;
    for (std::uint8_t b : edges)
        for (std::uint8_t g : edges)
            for (std::uint8_t rd : edges) {
                test::setPixel(c, i % kWidth, i / kWidth, b, g, rd);
                ++i;
            }
    for (std::int32_t v = 0; v < 256; ++v, ++i) test::setPixel(c, i % kWidth, i / kWidth, std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
    return c;
}

TEST(HlsVectorPath, LightenAndColouriseMatchTheScalarProceduresOnEveryTarget) {
    const cDIBSection cSource = colourPicture();
    struct Op {
        const char* name;
        std::function<void(cImageProcessDIB&, cDIBSection&)> run;
    };
    const Op ops[] = {
        {"lighten 20", [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, 20); }},
        {"lighten -50", [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, -50); }},
        {"lighten -180", [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, -180); }},
        {"lighten 300", [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, 300); }},
        {"colourise 2", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 2.0f, 0.5f); }},
        {"colourise -1", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, -1.0f, 0.5f); }},
        {"colourise 0", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 0.0f, 0.5f); }},
        {"colourise 2.5", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 2.5f, 0.5f); }},
        {"colourise 4.999", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 4.999f, 0.5f); }},
        {"colourise 5", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 5.0f, 0.5f); }},
        {"colourise 9 (out of range)", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 9.0f, 0.5f); }},
        {"colourise -3 (out of range)", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, -3.0f, 0.5f); }},
    };
    for (const Op& op : ops) test::expectEveryPathMatchesTheReference(cSource, op.run, op.name);
}

// The vector path divides the channels by 255 as a double multiplication rounded to single
// precision (over255); for each of the 256 levels that is the single-precision quotient.
TEST(HlsVectorPath, DivisionBy255AsAMultiplicationGivesTheQuotients) {
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(static_cast<float>(static_cast<double>(x) * (1.0 / 255.0)), static_cast<float>(x) / 255.0f) << x;
}

// Every 24-bit colour, since the vector path takes the hue's numerator and the saturation's
// denominator by lane before dividing, Colourise finds a zero hue without the division, and
// with AVX2 looks each pixel up by its largest and smallest channels.
TEST(HlsVectorPath, EveryColourMatchesTheScalarProcedures) {
    const cDIBSection cSource = test::makeEveryColourPicture();
    const std::pair<const char*, std::function<void(cImageProcessDIB&, cDIBSection&)>> ops[] = {
        {"lighten 20", [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, 20); }},
        {"lighten -50", [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, -50); }},
        {"colourise 2", [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 2.0f, 0.5f); }},
    };
    cImageProcessDIB cEngine;
    for (const auto& [sName, run] : ops) {
        cDIBSection cExpected = test::copyOf(cSource);
        test::OnTarget(detail::VectorTarget::Scalar, [&] { run(cEngine, cExpected); });
        test::ForEachTarget([&](detail::VectorTarget eTarget) {
            if (eTarget == detail::VectorTarget::Scalar) return;
            cDIBSection c = test::copyOf(cSource);
            run(cEngine, c);
            if (test::bytesOf(c) != test::bytesOf(cExpected))
                ADD_FAILURE() << sName << ", " << detail::VectorTargetName(eTarget) << ": " << test::firstDifferences(c, cExpected);
        });
    }
}

}  // namespace
}  // namespace tintorel
