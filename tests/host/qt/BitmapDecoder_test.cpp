// Windows bitmaps of every header form, depth and coding, made here byte by byte, through the
// bitmap decoder: the pixels each gives, and the faults each is refused for.
#include "host/qt/BitmapDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/bitmap_bytes.h"

#include "host/core/Error.h"
#include "host/qt/QtPictureLoader.h"

namespace tintorel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Colours = std::vector<std::uint32_t>;   // 0xRRGGBB, top row first
using test::BitmapShape;

// Takes the low 16 bits of v, low byte first. Callers mask or shift the value themselves, so a
// 32-bit pixel becomes two calls: low half, then high half.
void add16(Bytes& b, std::uint32_t v) { test::appendLittleEndian16(b, v); }

Bytes file(const BitmapShape& shape, const Bytes& pixels) { return test::bitmapFileBytes(shape, pixels); }

// The pixel limit passed here is what the 20000 x 20000 fault case runs into; the other cases are
// tiny pictures refused or accepted on their contents alone.
host::PlainBitmap decode(const Bytes& bytes) { return hostqt::DecodeBitmap(bytes, hostqt::kMaxPicturePixels); }

// The first pixel that differs, or "" when the picture is as expected.
std::string differences(const host::PlainBitmap& plain, std::int32_t lWidth, std::int32_t lHeight,
                        const Colours& expected) {
    // Size comes first: the loop below indexes plain.bgr by the expected picture, which only makes
    // sense once both have the same width and height.
    if (plain.lWidth != lWidth || plain.lHeight != lHeight)
        return "size " + std::to_string(plain.lWidth) + " x " + std::to_string(plain.lHeight);
    // The length of expected sets how many pixels are compared, so a case has to list lWidth *
    // lHeight colours. The index 3 * i also requires rows that follow each other with no padding
    // between them.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::uint8_t* p = &plain.bgr[3 * i];
        // Decoded bytes lie blue, green, red, while expected colours read 0xRRGGBB: the bytes 1E
        // 14 0A become 0x0A141E.
        const std::uint32_t uGot = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        if (uGot != expected[i]) {
            char s[80];
            // The position is printed as column, row from the top: in a picture 5 wide, i = 7 is
            // pixel 2, 1.
            std::snprintf(s, sizeof s, "pixel %zu, %zu: %06X, not %06X", i % static_cast<std::size_t>(lWidth),
                          i / static_cast<std::size_t>(lWidth), uGot, expected[i]);
            return s;
        }
    }
    return "";
}

// --- Every header form with every coding it holds ------------------------------------------

// The picture each form stores: 5 x 2 (rows padded in every depth), as palette indices.
constexpr std::uint8_t kIndices[2][5] = {{0, 1, 2, 3, 0}, {3, 3, 1, 2, 1}};
// At 1 bit only the first two entries are stored and used; the other indexed depths use all four.
const Colours kPalette = {0x0A141E, 0xC86432, 0x00FF00, 0xFFFFFF};
// Masked pixels take colours whose channels are all 0 or all 1, exact through any mask.
const Colours kPure = {0x000000, 0xFF0000, 0x00FFFF, 0xFFFFFF};

// One way of storing the test picture. Compression 0 is plain, 1 and 2 are run-length codes at 8
// and 4 bits, 3 adds colour masks and 6 colour and alpha masks. The masks stand in the order red,
// green, blue, alpha.
struct Coding {
    const char* sName;
    int iBits;
    std::uint32_t uCompression;
    std::array<std::uint32_t, 4> aMasks;   // stored for compressions 3 and 6; else how to write
};

const std::vector<Coding> kCodings = {
    {"1-bit", 1, 0, {}},
    {"4-bit", 4, 0, {}},
    {"8-bit", 8, 0, {}},
    {"4-bit run-length", 4, 2, {}},
    {"8-bit run-length", 8, 1, {}},
    {"24-bit", 24, 0, {}},
    {"16-bit", 16, 0, {0x7C00, 0x03E0, 0x001F, 0}},
    {"32-bit", 32, 0, {0xFF0000, 0xFF00, 0xFF, 0}},
    {"16-bit masks 565", 16, 3, {0xF800, 0x07E0, 0x001F, 0}},
    {"32-bit masks, red lowest", 32, 3, {0xFF, 0xFF00, 0xFF0000, 0}},
    {"16-bit alpha masks 4444", 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}},
    {"32-bit alpha masks", 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
};

// Tells which codings a header form is tested with. The 12- and 16-byte forms get only plain 1, 4,
// 8 and 24 bits. The 64-byte form stops at compression 2, because 3 and 4 mean other codings
// there, which faultCases() expects to be refused. The remaining forms, 40, 56, 108 and 124 bytes,
// take the whole table.
bool formHolds(std::uint32_t uHeaderSize, const Coding& c) {
    if (uHeaderSize == 12 || uHeaderSize == 16) return c.uCompression == 0 && c.iBits != 16 && c.iBits != 32;
    if (uHeaderSize == 64) return c.uCompression <= 2;
    if (uHeaderSize == 52) return c.uCompression != 6;   // its header has no alpha mask
    return true;
}

// At 1 bit only the lowest bit of the index survives, so the top row 0 1 2 3 0 is stored as 0 1 0
// 1 0. The expected colours go through this same function, which keeps both sides in step.
std::uint32_t colourIndex(const Coding& c, int x, int y) {
    return c.iBits == 1 ? kIndices[y][x] & 1u : kIndices[y][x];
}

// The run-length codes of the picture, bottom row first: a run, then literal indices.
Bytes runLengthPixels(bool bEight) {
    // In the 8-bit codes, 2, 3 is a run of two 3s, and 0, 3, 1, 2, 1, 0 is three literals with a
    // zero to make their bytes even. Then 0, 0 ends the row and 0, 1 the bitmap. At 4 bits the
    // same literals pack into 0x12, 0x10, already an even number of bytes.
    return bEight ? Bytes{2, 3, 0, 3, 1, 2, 1, 0, 0, 0, 1, 0, 0, 4, 1, 2, 3, 0, 0, 1}
                  : Bytes{2, 0x33, 0, 3, 0x12, 0x10, 0, 0, 1, 0x00, 0, 4, 0x12, 0x30, 0, 1};
}

// Writes the pixel bytes for one coding, in file order. The run-length branch ignores bTopDown, as
// its codes exist bottom row first only; the caller skips that combination.
Bytes storedPixels(const Coding& c, bool bTopDown) {
    if (c.uCompression == 1 || c.uCompression == 2) return runLengthPixels(c.iBits == 8);
    Bytes b;
    for (int r = 0; r < 2; ++r) {
        // Bottom-up files begin with the lowest row, so r = 0 writes picture row 1 unless the
        // bitmap is top-down.
        const int y = bTopDown ? r : 1 - r;
        // Padding to a multiple of 4 bytes is measured from here. Five pixels take 15 bytes at 24
        // bits and grow to 16; at 16 bits 10 grow to 12; at 32 bits 20 need none.
        const std::size_t uRowStart = b.size();
        if (c.iBits <= 8) {
            // Rounded up to whole bytes: five pixels take 1 byte at 1 bit, 3 at 4 bits and 5 at 8
            // bits.
            Bytes row((5 * static_cast<std::size_t>(c.iBits) + 7) / 8, 0);
            // The leftmost pixel goes into the highest bits of its byte. At 4 bits, x = 1 gets
            // shift 8 - 4 - 4 = 0, the low half of byte 0, and x = 2 gets shift 4 in byte 1. At 1
            // bit the top row packs to 0x50.
            for (int x = 0; x < 5; ++x)
                row[static_cast<std::size_t>(x * c.iBits / 8)] |=
                    static_cast<std::uint8_t>(colourIndex(c, x, y) << (8 - c.iBits - x * c.iBits % 8));
            b.insert(b.end(), row.begin(), row.end());
        }
        // Channels go out lowest byte first, so 0x0A141E is stored as 1E 14 0A: blue, green, red.
        for (int x = 0; x < 5 && c.iBits == 24; ++x)
            for (int ch = 0; ch < 3; ++ch) b.push_back(static_cast<std::uint8_t>(kPalette[kIndices[y][x]] >> (8 * ch)));
        for (int x = 0; x < 5 && c.iBits >= 16 && c.iBits != 24; ++x) {
            const std::uint32_t uColour = kPure[kIndices[y][x]];
            // Starting from the alpha mask makes the pixel fully opaque, so the expected colour is
            // not darkened. Codings without alpha have 0 here and add nothing.
            std::uint32_t uPixel = c.aMasks[3];
            // Each channel of kPure is 0 or 0xFF, so a channel is either left out or fills its
            // whole mask. With the 565 masks, 0x00FFFF becomes 0x07E0 | 0x001F = 0x07FF.
            for (int ch = 0; ch < 3; ++ch)
                if (uColour >> (16 - 8 * ch) & 0xFF) uPixel |= c.aMasks[static_cast<std::size_t>(ch)];
            if (c.iBits == 32 && c.uCompression == 0) uPixel |= 0xAB000000;   // the unused byte holds anything
            add16(b, uPixel & 0xFFFF);
            if (c.iBits == 32) add16(b, uPixel >> 16);
        }
        while ((b.size() - uRowStart) % 4 != 0) b.push_back(0);
    }
    return b;
}

TEST(BitmapDecoder, EveryHeaderFormWithEveryCodingGivesThePicture) {
    int iCases = 0;
    for (const std::uint32_t uHeaderSize : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        for (const Coding& c : kCodings)
            for (const bool bTopDown : {false, true}) {
                const bool bRunLength = c.uCompression == 1 || c.uCompression == 2;
                // Top-down is left out for run-length codings, which the decoder must refuse that
                // way round, and for the 12-byte header, whose height field has no sign.
                if (!formHolds(uHeaderSize, c) || (bTopDown && (bRunLength || uHeaderSize == 12))) continue;
                SCOPED_TRACE(std::to_string(uHeaderSize) + "-byte header, " + c.sName + (bTopDown ? ", top-down" : ""));
                // A negative height marks the rows as stored top-down. The decoded picture must
                // still report height 2.
                BitmapShape shape{uHeaderSize, 5, bTopDown ? -2 : 2, c.iBits, c.uCompression, {}, {}, 0};
                // For plain 16- and 32-bit pixels the header gets no masks, so the decoder has to
                // supply the usual 555 and 888 layouts itself.
                if (c.uCompression == 3 || c.uCompression == 6) shape.aMasks = c.aMasks;
                // Only as many palette entries as the depth allows; the headers declare none,
                // so the palette's length comes from where the pixels begin.
                if (c.iBits <= 8) shape.palette.assign(kPalette.begin(), kPalette.begin() + (c.iBits == 1 ? 2 : 4));
                Colours expected;
                // Expected colours run top row first whichever way the file stores them, so a
                // decoder that mixes up the row order fails here.
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 5; ++x)
                        expected.push_back(c.iBits <= 8 ? kPalette[colourIndex(c, x, y)]
                                           : c.iBits == 24 ? kPalette[kIndices[y][x]]
                                                           : kPure[kIndices[y][x]]);
                // A refusal is recorded as a failure of this one combination, and the loops go on
                // to the rest. The case still counts below.
                try {
                    EXPECT_EQ(differences(decode(file(shape, storedPixels(c, bTopDown))), 5, 2, expected), "");
                } catch (const Error& e) {
                    ADD_FAILURE() << e.what();
                }
                ++iCases;
            }
    // Guards against a formHolds() or skip condition that silently drops cases. As the table
    // stands there are 74 bottom-up and 58 top-down cases, 132 in all.
    EXPECT_GT(iCases, 100);   // the table walked its forms
}

// --- Masks, palettes and run-length codes, case by case ------------------------------------

struct PictureCase {
    // Shown by SCOPED_TRACE, so a failure names its case.
    const char* sName;
    Bytes bytes;
    std::int32_t lWidth, lHeight;
    // Top row first, also where the bytes hold run-length codes that begin with the bottom row.
    Colours expected;
};

// One row of 16- or 32-bit pixels through the given masks.
Bytes maskedRow(std::uint32_t uHeaderSize, int iBits, std::uint32_t uCompression,
                const std::array<std::uint32_t, 4>& aMasks, const std::vector<std::uint32_t>& pixels) {
    // Each value is written as a raw pixel, low bytes first; for 16-bit rows its upper half is
    // dropped.
    Bytes b;
    for (const std::uint32_t v : pixels) {
        add16(b, v & 0xFFFF);
        if (iBits == 32) add16(b, v >> 16);
    }
    while (b.size() % 4 != 0) b.push_back(0);
    // The masks go into the shape even at compression 0. The case with a V5 header naming alpha
    // depends on that: its plain 32-bit pixels must still have alpha applied.
    BitmapShape shape{uHeaderSize, static_cast<std::int32_t>(pixels.size()), 1, iBits, uCompression, aMasks, {}, 0};
    return file(shape, b);
}

// An indexed picture of one row, or run-length codes, with the given palette.
Bytes indexed(std::uint32_t uHeaderSize, std::int32_t lWidth, std::int32_t lHeight, int iBits,
              std::uint32_t uCompression, const Colours& palette, const Bytes& pixels, std::uint32_t uUsed = 0) {
    // Pixels are stored as given, so callers add row padding themselves. With uUsed left at 0 the
    // header declares no colour count, and the palette's length has to follow from where the
    // pixels begin.
    BitmapShape shape{uHeaderSize, lWidth, lHeight, iBits, uCompression, {}, palette, uUsed};
    return file(shape, pixels);
}

// Entry i is 0x010203 times i + 1, so index 19 must give 0x14283C. The largest channel is 3 * 20 =
// 60, so no channel carries into the next.
Colours twenty() {
    Colours c;
    for (std::uint32_t i = 0; i < 20; ++i) c.push_back(0x010203 * (i + 1));
    return c;
}

constexpr std::array<std::uint32_t, 4> k565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<std::uint32_t, 4> kArgb = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// Index 0, 0x112233, is also the colour expected for unset pixels and for indices past the
// palette.
const Colours kThree = {0x112233, 0xC86432, 0x00FF00};

std::vector<PictureCase> pictureCases() {
    // Some values worked out: a 5-bit 10000 repeats to 10000100, 132 or 0x84; a 3-bit 101 to
    // 10110110, 0xB6. Alpha 0x80 turns 0xC8 into 200 * 128 / 255 = 100, 0x64. In the 8-bit delta
    // case, one pixel is set at the bottom left, the delta moves 2 right and 1 up to the last
    // column of the middle row, and after the row end two pixels are set in the top row.
    return {
        // Channels of every width: up to 8 bits repeated from the top, above 8 the top 8.
        {"16-bit default 555: white is white, halves 132, lowest bit 8",
         maskedRow(40, 16, 0, {}, {0x7FFF, 0x4210, 0x0001}), 3, 1, {0xFFFFFF, 0x848484, 0x000008}},
        {"565: white is white", maskedRow(40, 16, 3, k565, {0xFFFF, 0x8410, 0x0020}), 3, 1,
         {0xFFFFFF, 0x848284, 0x000400}},
        {"565 in a V5 header", maskedRow(124, 16, 3, k565, {0xFFFF, 0xF800}), 2, 1, {0xFFFFFF, 0xFF0000}},
        {"1-bit channels are 0 or 255", maskedRow(40, 16, 3, {0x4, 0x2, 0x1, 0}, {0x5, 0x2}), 2, 1, {0xFF00FF, 0x00FF00}},
        {"a 3-bit channel repeats itself", maskedRow(40, 16, 3, {0x7, 0x38, 0x1C0, 0}, {0x5, 0x1C0}), 2, 1,
         {0xB60000, 0x0000FF}},
        {"10-bit channels 2-10-10-10", maskedRow(40, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0}, {0x3FF80001, 0x3FFFFFFF}),
         2, 1, {0xFF8000, 0xFFFFFF}},
        {"a 32-bit mask gives its top 8 bits; an empty mask gives 0",
         maskedRow(40, 32, 3, {0xFFFFFFFF, 0, 0xFFF, 0}, {0x80000ABC}), 1, 1, {0x8000AB}},
        {"52-byte header with its masks inside, no alpha",
         maskedRow(52, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0}, {0x00332211, 0x80332211}), 2, 1, {0x112233, 0x112233}},
        // Alpha, as drawn over black.
        {"V5 alpha over black", maskedRow(124, 32, 3, kArgb, {0x80C86432, 0x00C86432, 0xFFC86432}), 3, 1,
         {0x643219, 0x000000, 0xC86432}},
        {"56-byte header with alpha inside", maskedRow(56, 32, 3, kArgb, {0x80C86432, 0xFFC86432}), 2, 1,
         {0x643219, 0xC86432}},
        {"40-byte header, alpha compression with four masks", maskedRow(40, 32, 6, kArgb, {0x80C86432}), 1, 1,
         {0x643219}},
        {"1555: a clear alpha bit is black, a set one the colour",
         maskedRow(124, 16, 3, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x7FFF, 0xFFFF}), 2, 1, {0x000000, 0xFFFFFF}},
        {"32-bit plain, V5 header naming alpha: alpha applies", maskedRow(124, 32, 0, kArgb, {0x80C86432}), 1, 1,
         {0x643219}},
        {"32-bit plain, 40-byte header: the fourth byte is unused", maskedRow(40, 32, 0, {}, {0x7FC86432}), 1, 1,
         {0xC86432}},
        // Palettes shorter than the depth allows; indices past them are the first colour.
        {"OS/2 core 8-bit with 20 colours", indexed(12, 3, 1, 8, 0, twenty(), {19, 0, 25, 0}), 3, 1,
         {0x14283C, 0x010203, 0x010203}},
        {"OS/2 2.x 8-bit with 20 colours", indexed(16, 2, 1, 8, 0, twenty(), {1, 200, 0, 0}), 2, 1,
         {0x020406, 0x010203}},
        {"3 colours used of 256", indexed(40, 3, 1, 8, 0, kThree, {2, 3, 255, 0}, 3), 3, 1,
         {0x00FF00, 0x112233, 0x112233}},
        {"4-bit, 2 colours by where the pixels begin", indexed(40, 3, 1, 4, 0, {0x112233, 0xC86432}, {0x01, 0x50, 0, 0}),
         3, 1, {0x112233, 0xC86432, 0x112233}},
        {"1-bit V5 with 1 colour", indexed(124, 2, 1, 1, 0, {0x112233}, {0x40, 0, 0, 0}), 2, 1, {0x112233, 0x112233}},
        {"no palette at all: black", indexed(40, 2, 1, 8, 0, {}, {7, 0, 0, 0}), 2, 1, {0, 0}},
        {"run-length with no palette: black", indexed(40, 2, 1, 8, 1, {}, {2, 5, 0, 1}), 2, 1, {0, 0}},
        // Run-length codes into the row padding set nothing there.
        {"8-bit runs over the padding, as ImageMagick writes them",
         indexed(40, 5, 2, 8, 1, kThree, {8, 1, 0, 0, 0, 6, 2, 2, 2, 2, 2, 9, 0, 1}), 5, 2,
         {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00, 0xC86432, 0xC86432, 0xC86432, 0xC86432, 0xC86432}},
        {"4-bit runs over the padding", indexed(40, 5, 1, 4, 2, kThree, {8, 0x12, 0, 1}), 5, 1,
         {0xC86432, 0x00FF00, 0xC86432, 0x00FF00, 0xC86432}},
        // Pixels the codes never set are the first colour.
        {"8-bit delta, early end of row and of bitmap",
         indexed(40, 4, 3, 8, 1, kThree, {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 2, 1, 0, 1}), 4, 3,
         {0xC86432, 0xC86432, 0x112233, 0x112233, 0x112233, 0x112233, 0x112233, 0x00FF00, 0xC86432, 0x112233,
          0x112233, 0x112233}},
        {"4-bit early end of bitmap", indexed(40, 3, 2, 4, 2, kThree, {2, 0x12, 0, 1}), 3, 2,
         {0x112233, 0x112233, 0x112233, 0xC86432, 0x00FF00, 0x112233}},
        {"4-bit index past the palette in a run", indexed(40, 2, 1, 4, 2, kThree, {2, 0x2F, 0, 1}), 2, 1,
         {0x00FF00, 0x112233}},
    };
}

TEST(BitmapDecoder, MasksPalettesAndRunLengthCodesGiveTheirPixels) {
    for (const PictureCase& c : pictureCases()) {
        SCOPED_TRACE(c.sName);
        try {
            EXPECT_EQ(differences(decode(c.bytes), c.lWidth, c.lHeight, c.expected), "");
        } catch (const Error& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// --- Faults --------------------------------------------------------------------------------

struct FaultCase {
    const char* sName;
    Bytes bytes;
    std::int32_t lError;
    // Only a part of the message, looked up with find(), so the wording around it may change.
    const char* sText;
};

// Shortens a complete file, so the header still promises more than the bytes hold. uSize must be
// below the current size, or resize() would append zeros instead.
Bytes cut(Bytes b, std::size_t uSize) {
    b.resize(uSize);
    return b;
}

// The header's size field follows the 14-byte file header, low byte first. Only that low byte is
// replaced, which suffices for sizes under 256; the header itself keeps its real length.
Bytes withHeaderSize(Bytes b, std::uint32_t uSize) {
    b[14] = static_cast<std::uint8_t>(uSize);
    return b;
}

std::vector<FaultCase> faultCases() {
    constexpr std::int32_t kInvalid = errors::kInvalidPicture;
    // The masks begin at byte 14 + 40 = 54, so the cut to 60 bytes below ends inside the second
    // one.
    const Bytes sMasks = maskedRow(40, 32, 3, kArgb, {0});
    // Declares 257 colours, one more than 8-bit indices can reach, though only three are stored.
    Bytes sManyColours = indexed(40, 1, 1, 8, 0, kThree, {0, 0, 0, 0}, 257);
    // Run limits follow the padded row: 5 pixels pad to 8 at both 8 and 4 bits, so a run of 9 is
    // the first length refused. The 20000 x 20000 case carries no pixels, yet expects "too large"
    // and not "truncated", so the size has to be judged before the pixel bytes are missed.
    return {
        {"a JPEG inside", indexed(40, 1, 1, 24, 4, {}, {0xFF, 0xD8, 0xFF, 0}), kInvalid, "as a JPEG or PNG picture"},
        {"a PNG inside", indexed(108, 1, 1, 24, 5, {}, {0x89, 'P', 'N', 'G'}), kInvalid, "as a JPEG or PNG picture"},
        {"OS/2 2.x Huffman codes", indexed(64, 1, 1, 1, 3, {0, 0xFFFFFF}, {0, 0, 0, 0}), kInvalid,
         "compression is not one that can be read"},
        {"OS/2 2.x 24-bit run-length codes", indexed(64, 1, 1, 24, 4, {}, {0, 0, 0, 0}), kInvalid,
         "compression is not one that can be read"},
        {"bit fields at 24 bits", indexed(40, 1, 1, 24, 3, {}, Bytes(16, 0)), kInvalid,
         "compression is not one that can be read"},
        {"8-bit run past the padded row", indexed(40, 5, 1, 8, 1, kThree, {9, 1, 0, 1}), kInvalid, "past the end of a row"},
        {"8-bit literal past the padded row", indexed(40, 5, 1, 8, 1, kThree, {0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}),
         kInvalid, "past the end of a row"},
        {"4-bit run past the padded row", indexed(40, 5, 1, 4, 2, kThree, {9, 0x11, 0, 1}), kInvalid,
         "past the end of a row"},
        {"delta past the padded row", indexed(40, 4, 2, 8, 1, kThree, {0, 2, 5, 0, 0, 1}), kInvalid,
         "move outside the picture"},
        {"delta above the picture", indexed(40, 4, 2, 8, 1, kThree, {0, 2, 0, 3, 0, 1}), kInvalid,
         "move outside the picture"},
        {"run-length cut in a literal", indexed(40, 4, 2, 8, 1, kThree, {0, 4, 1, 1}), kInvalid, "truncated"},
        {"run-length cut in a delta", indexed(40, 4, 2, 8, 1, kThree, {0, 2, 1}), kInvalid, "truncated"},
        {"top-down run-length", indexed(40, 2, -1, 8, 1, kThree, {2, 1, 0, 1}), kInvalid, "header is damaged"},
        {"2-bit depth", indexed(40, 2, 1, 2, 0, kThree, {0, 0, 0, 0}), kInvalid, "header is damaged"},
        {"a header of 20 bytes", withHeaderSize(indexed(40, 1, 1, 24, 0, {}, {0, 0, 0, 0}), 20), kInvalid,
         "header is damaged"},
        {"more than 256 colours used", sManyColours, kInvalid, "header is damaged"},
        {"masks cut short", cut(sMasks, 60), kInvalid, "truncated"},
        {"a 16-byte header cut short", cut(indexed(16, 1, 1, 24, 0, {}, {0, 0, 0, 0}), 28), kInvalid, "truncated"},
        {"a V5 header cut short", cut(indexed(124, 1, 1, 24, 0, {}, {0, 0, 0, 0}), 100), kInvalid, "truncated"},
        {"OS/2 core pixels cut short", cut(indexed(12, 4, 2, 24, 0, {}, Bytes(24, 0)), 40), kInvalid, "truncated"},
        {"20000 x 20000 OS/2 core", indexed(12, 20000, 20000, 24, 0, {}, {}), errors::kOutOfMemory, "too large"},
    };
}

TEST(BitmapDecoder, FaultsAreRefusedWithTheirReasons) {
    for (const FaultCase& c : faultCases()) {
        SCOPED_TRACE(c.sName);
        try {
            decode(c.bytes);
            // Reached only when decode() did not throw. ADD_FAILURE records without throwing, so
            // the handler below is not entered.
            ADD_FAILURE() << "decoded, but should be refused with: " << c.sText;
        } catch (const Error& e) {
            // Number and text are both checked, as most cases share kInvalid and only the text
            // tells their reasons apart.
            EXPECT_EQ(e.Number(), c.lError) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.sText), std::string::npos) << e.what();
        }
    }
}

// Pixels a run-length bitmap leaves unset must not show memory a picture before them used.
TEST(BitmapDecoder, UnsetRunLengthPixelsAreTheFirstColourInEveryDecode) {
    // One loader serves all the decodes, so anything it kept from the noise picture could show in
    // the next one.
    hostqt::QtPictureLoader loader;
    const std::int32_t lSide = 64;
    // A fixed seed gives the same noise in each run of the test.
    std::mt19937 random(3);
    // Rows are 64 * 3 = 192 bytes, a multiple of 4, so the noise needs no row padding.
    Bytes noise(static_cast<std::size_t>(lSide * lSide * 3));
    for (std::uint8_t& v : noise) v = static_cast<std::uint8_t>(random());
    // A delta halfway, then the end of the bitmap: most pixels are never set.
    const Bytes sRunLength = indexed(40, lSide, lSide, 8, 1, kThree, {4, 1, 0, 2, 10, 30, 3, 2, 0, 1});
    std::vector<std::uint8_t> first;
    for (int iRound = 0; iRound < 2; ++iRound) {
        {
            // The inner block destroys the noise picture before the run-length decode, leaving its
            // memory free to be handed out again, full of noise. Both pictures decode to the same
            // number of bytes, which makes such reuse likelier.
            const Bytes sNoise = indexed(40, lSide, lSide, 24, 0, {}, noise);
            const host::PlainBitmap other = loader.Decode(sNoise.data(), sNoise.size());
            ASSERT_EQ(other.bgr.size(), noise.size());
        }
        const host::PlainBitmap plain = loader.Decode(sRunLength.data(), sRunLength.size());
        ASSERT_EQ(plain.lWidth, lSide);
        std::size_t uFirstColour = 0;
        // Counts pixels equal to kThree[0], 0x112233, whose bytes lie as 33 22 11.
        for (std::size_t i = 0; i < plain.bgr.size(); i += 3)
            uFirstColour += plain.bgr[i] == 0x33 && plain.bgr[i + 1] == 0x22 && plain.bgr[i + 2] == 0x11;
        // The codes set 4 pixels of index 1 and, after the delta, 3 of index 2. That leaves 64 *
        // 64 - 7 = 4089 in the first colour.
        EXPECT_EQ(uFirstColour, static_cast<std::size_t>(lSide * lSide - 7));
        // Round 0 is compared with itself; the check below does its work in round 1.
        if (iRound == 0) first = plain.bgr;
        EXPECT_EQ(plain.bgr, first) << "the same in every decode";
        EXPECT_EQ(loader.Warning(), "");
    }
}

}  // namespace
}  // namespace tintorel
