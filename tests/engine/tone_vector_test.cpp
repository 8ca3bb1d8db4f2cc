// The vector paths of GrayScale and Fade against the plain per-pixel loops, byte for byte,
// on every vector target this machine has.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

TEST(ToneVectorPath, GrayScaleAndFadeMatchThePlainLoops) {
    // Every byte value in every channel position, and noise; odd width, so runs have tails.
    cDIBSection cSource = test::makeNoisePicture(257, 300, 21);
    for (std::int32_t x = 0; x < 256; ++x) test::setPixel(cSource, x, 0, std::uint8_t(x), std::uint8_t(255 - x), std::uint8_t(x * 7));
    struct Op {
        std::string name;
        std::function<void(cImageProcessDIB&, cDIBSection&)> run;
    };
    std::vector<Op> ops = {{"grayscale", [](cImageProcessDIB& e, cDIBSection& c) { e.GrayScale(c); }}};
    for (std::int32_t lAmount : {0, 1, 2, 127, 128, 200, 240, 254, 255, -1, 256, 1000})
        ops.push_back({"fade " + std::to_string(lAmount), [lAmount](cImageProcessDIB& e, cDIBSection& c) { e.Fade(c, lAmount); }});
    for (const Op& op : ops) test::expectEveryPathMatchesTheReference(cSource, op.run, op.name);
}

// Odd sizes for the gray scale blocks of 16, 32 and 64 pixels: every width up to 140 (tails
// of every length, rows shorter than a block, padded rows), single rows and columns.
TEST(ToneVectorPath, GrayScaleBlocksAndTailsMatchThePlainLoop) {
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes = {{1, 1}, {1, 37}, {37, 1}, {33, 2}, {6000, 2}};
    for (std::int32_t w = 2; w <= 140; ++w) sizes.push_back({w, 3});
    std::uint32_t uSeed = 40;
    for (auto [lWidth, lHeight] : sizes)
        test::expectEveryPathMatchesTheReference(test::makeNoisePicture(lWidth, lHeight, uSeed++),
                                                 [](cImageProcessDIB& e, cDIBSection& c) { e.GrayScale(c); },
                                                 "grayscale " + std::to_string(lWidth) + "x" + std::to_string(lHeight));
}

// Every one of the 2^24 colours once, so every sum the level is taken of, the exact halves
// that round to even among them.
TEST(ToneVectorPath, GrayScaleOfEveryColourMatchesThePlainLoop) {
    const cDIBSection cSource = test::makeEveryColourPicture();
    cImageProcessDIB cEngine;
    cDIBSection cExpected = test::copyOf(cSource);
    test::OnTarget(detail::VectorTarget::Scalar, [&] { cEngine.GrayScale(cExpected); });
    test::ForEachTarget([&](detail::VectorTarget eTarget) {
        cDIBSection c = test::copyOf(cSource);
        cEngine.GrayScale(c);
        if (test::bytesOf(c) != test::bytesOf(cExpected))
            ADD_FAILURE() << detail::VectorTargetName(eTarget) << ": " << test::firstDifferences(c, cExpected);
    });
}

}  // namespace
}  // namespace tintorel
