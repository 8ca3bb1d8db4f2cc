// The vector paths of GrayScale and Fade against the plain per-pixel loops, byte for byte,
// on every vector target this machine has.
#include <gtest/gtest.h>

#include <functional>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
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

}  // namespace
}  // namespace tintorel
