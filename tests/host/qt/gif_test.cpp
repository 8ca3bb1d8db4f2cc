// GIF decoding: the first frame on a canvas of the logical screen's size, drawn at its offset
// and clipped to the screen; pixels the frame doesn't cover are the background colour (black
// when the frame has a transparent index); transparent pixels are black.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/qt/QtPictureLoader.h"
#include "support/gif_bytes.h"

namespace tintorel {
namespace {

using test::GifFrame;

// One letter a colour, so that the expected pixels below can be read as small pictures.
constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

struct Decoded {
    std::int32_t lWidth = 0, lHeight = 0;
    std::vector<std::uint32_t> aPixels;   // 0xRRGGBB, top row first
    bool operator==(const Decoded&) const = default;
};

// GoogleTest finds this by its name and prints a mismatch with it. std::hex stays set on the
// stream, so the sizes have to be written before the colours.
void PrintTo(const Decoded& d, std::ostream* pOut) {
    *pOut << d.lWidth << " x " << d.lHeight << ":";
    for (std::uint32_t c : d.aPixels) *pOut << ' ' << std::hex << c;
}

Decoded decode(const std::string& sBytes) {
    hostqt::QtPictureLoader loader;
    const host::PlainBitmap plain = loader.Decode(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
    Decoded d{plain.lWidth, plain.lHeight, {}};
    // Turns blue, green, red bytes into one number a pixel: 0, 0, 255 becomes 0xFF0000. The bound
    // i + 2 keeps an incomplete last pixel from being read.
    for (std::size_t i = 0; i + 2 < plain.bgr.size(); i += 3)
        d.aPixels.push_back(std::uint32_t{plain.bgr[i + 2]} << 16 | std::uint32_t{plain.bgr[i + 1]} << 8 | plain.bgr[i]);
    return d;
}

GifFrame frame(std::uint16_t uScreenWidth, std::uint16_t uScreenHeight, std::vector<std::uint32_t> aGlobal,
               std::uint8_t uBackground, std::uint16_t uLeft, std::uint16_t uTop, std::uint16_t uWidth,
               std::uint16_t uHeight, std::vector<std::uint8_t> aPixels) {
    GifFrame f;
    f.uScreenWidth = uScreenWidth;
    f.uScreenHeight = uScreenHeight;
    f.aGlobal = std::move(aGlobal);
    f.uBackground = uBackground;
    f.uLeft = uLeft;
    f.uTop = uTop;
    f.uWidth = uWidth;
    f.uHeight = uHeight;
    f.aPixels = std::move(aPixels);
    return f;
}

struct GifCase {
    const char* sName;
    GifFrame tFrame;
    Decoded expected;
};

TEST(Gif, TheFirstFrameOnTheLogicalScreen) {
    const std::vector<std::uint32_t> aRGBW = {R, G, B, W};
    GifFrame transparent = frame(3, 1, aRGBW, 3, 1, 0, 2, 1, {0, 1});
    transparent.iTransparent = 1;
    GifFrame transparentUnused = frame(3, 1, aRGBW, 3, 0, 0, 2, 1, {0, 2});
    transparentUnused.iTransparent = 1;
    // The frame's indices use its own blue and white, while the background index 1 is looked up in
    // the global table and gives green for the third column.
    GifFrame local = frame(3, 2, {R, G}, 1, 0, 0, 2, 2, {0, 1, 1, 0});
    local.aLocal = {B, W};
    // Without a global table the background index has nothing to refer to, so the uncovered third
    // pixel is expected black.
    GifFrame localOnly = frame(3, 1, {}, 0, 0, 0, 2, 1, {1, 0});
    localOnly.aLocal = {R, G};
    GifFrame twoFrames = frame(2, 1, aRGBW, 0, 0, 0, 2, 1, {0, 1});
    // Cuts 13 bytes of signature and screen header and 12 bytes of palette (four colours of three
    // bytes) from a second GIF, so that its frame follows the first one directly.
    twoFrames.sAfter = test::gifBytes(frame(2, 1, aRGBW, 0, 0, 0, 2, 1, {2, 3})).substr(13 + 12);
    // In the clipped row a 2 x 2 frame starts at (1, 1) of a 2 x 2 screen, so its first pixel
    // alone is visible. With a transparent index the uncovered pixels turn black even though the
    // background index names white.
    const GifCase aCases[] = {
        {"frame covers the screen", frame(2, 2, aRGBW, 0, 0, 0, 2, 2, {0, 1, 2, 3}), {2, 2, {R, G, B, W}}},
        {"frame at an offset on the background", frame(3, 2, aRGBW, 2, 1, 1, 2, 1, {0, 1}), {3, 2, {B, B, B, B, R, G}}},
        {"frame clipped to the screen", frame(2, 2, aRGBW, 2, 1, 1, 2, 2, {0, 1, 3, 3}), {2, 2, {B, B, B, R}}},
        {"frame wholly off the screen", frame(2, 1, aRGBW, 1, 5, 5, 2, 1, {0, 0}), {2, 1, {G, G}}},
        {"transparent pixels and the uncovered ones are black", transparent, {3, 1, {K, R, K}}},
        {"a transparent index no pixel uses", transparentUnused, {3, 1, {R, B, K}}},
        {"a frame's own table, background from the global one", local, {3, 2, {B, W, G, W, B, G}}},
        {"a frame's own table and no global one", localOnly, {3, 1, {G, R, K}}},
        {"an index past the table", frame(2, 1, {R, G}, 0, 0, 0, 2, 1, {1, 5}), {2, 1, {G, K}}},
        {"a background index past the table", frame(2, 1, {R, G}, 7, 0, 0, 1, 1, {1}), {2, 1, {G, K}}},
        {"only the first frame", twoFrames, {2, 1, {R, G}}},
    };
    for (const GifCase& c : aCases) EXPECT_EQ(decode(test::gifBytes(c.tFrame)), c.expected) << c.sName;
}

TEST(Gif, InterlacedFramesOfEveryHeightKeepTheirRowsInOrder) {
    // Nine colours, one for each row of the tallest frame, so that two swapped rows can't look
    // alike.
    const std::vector<std::uint32_t> aColours = {R, G, B, W, 0x808080, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x800000};
    // Interlacing stores rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7. Nine rows is the first
    // height whose first pass has two rows, and up to four rows the second pass is empty.
    for (std::uint16_t uRows = 1; uRows <= 9; ++uRows) {
        std::vector<std::uint8_t> aPixels;
        Decoded expected{2, uRows, {}};
        for (std::uint8_t y = 0; y < uRows; ++y) {
            // The row number serves as the colour index, and both lists stay in display order.
            aPixels.insert(aPixels.end(), {y, y});
            expected.aPixels.insert(expected.aPixels.end(), {aColours[y], aColours[y]});
        }
        GifFrame f = frame(2, uRows, aColours, 0, 0, 0, 2, uRows, aPixels);
        f.bInterlaced = true;
        EXPECT_EQ(decode(test::gifBytes(f)), expected) << uRows << " rows";
    }
}

TEST(Gif, CompressedPixelsThatEndEarlyLeaveTheRestBlackAndSaySo) {
    GifFrame f = frame(3, 2, {R, G, B, W}, 2, 0, 0, 2, 2, {0, 1});   // two of the frame's four pixels
    hostqt::QtPictureLoader loader;
    const std::string sBytes = test::gifBytes(f);
    const host::PlainBitmap plain = loader.Decode(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
    // The frame's second row has no data and is black, while the third column lies outside the
    // frame and keeps the background, colour 2. The two must not be mixed up when the data runs
    // out.
    EXPECT_EQ(decode(sBytes), (Decoded{3, 2, {R, G, B, K, K, B}}));
    EXPECT_NE(plain.sWarning.find("end early"), std::string::npos) << plain.sWarning;
    EXPECT_EQ(loader.Warning(), plain.sWarning);

    // With all four pixels present the second row becomes green and red, and the background column
    // stays as it was.
    f.aPixels = {0, 1, 1, 0};
    EXPECT_EQ(decode(test::gifBytes(f)).aPixels, (std::vector<std::uint32_t>{R, G, B, G, R, B}));
    EXPECT_EQ(loader.Warning(), "") << "the next load has a warning of its own";
}

}  // namespace
}  // namespace tintorel
