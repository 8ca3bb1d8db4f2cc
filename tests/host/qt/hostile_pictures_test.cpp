// Damaged and hostile picture files, made here byte by byte, through the picture loader and
// through the document's way of opening a file (the direct bitmap reader first). Each row
// names its outcome: the loader's error, or the picture it gives and its warning.
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/bitmap_bytes.h"
#include "support/format_bytes.h"

#include "host/core/Error.h"
#include "host/qt/QtPictureLoader.h"
#include "pixel/cDIBSection.h"
#include "pixel/picture_file.h"

namespace tintorel {
namespace {

using Bytes = std::string;

void add16(Bytes& b, std::uint32_t v) { test::appendLittleEndian16(b, v); }

// The header says what the arguments say, whatever the length of the pixels, so a row can claim a
// size its data doesn't have.
Bytes bitmap(std::int32_t lWidth, std::int32_t lHeight, int iBits, std::uint32_t uCompression, const Bytes& extra,
             const Bytes& pixels, std::uint32_t uColours = 0) {
    return test::bitmapFileBytes(lWidth, lHeight, iBits, uCompression, extra, pixels, uColours);
}

// 24-bit, bottom-up, with every pixel row the file needs.
Bytes bitmap24(std::int32_t lWidth, std::int32_t lHeight) {
    // Rounds a row up to a multiple of four: 5 pixels are 15 bytes and take 16. With a height of
    // -3 the magnitude counts, which gives 48 bytes.
    const std::size_t uStride = (static_cast<std::size_t>(lWidth) * 3 + 3) & ~std::size_t{3};
    Bytes pixels(uStride * static_cast<std::size_t>(lHeight < 0 ? -lHeight : lHeight), '\x40');
    return bitmap(lWidth, lHeight, 24, 0, {}, pixels);
}

// The length is needed because the data begins with a zero byte; as a C string it would be empty.
const Bytes kTwoColours("\0\0\0\0\xFF\xFF\xFF\0", 8);

// 2 x 2, one frame: colours 0 and 1 of a two-colour palette, LZW-coded, then the trailer.
Bytes gif(std::uint16_t uScreenWidth = 2, std::uint16_t uScreenHeight = 2, std::uint16_t uWidth = 2,
          std::uint16_t uHeight = 2) {
    // Screen and frame sizes are separate arguments, so a row can lie about one of them while the
    // coded pixels stay those of a 2 x 2 frame.
    Bytes b = "GIF89a";
    add16(b, uScreenWidth);
    add16(b, uScreenHeight);
    b += Bytes("\x80\0\0\xFF\0\0\0\0\xFF\x2C\0\0\0\0", 14);
    add16(b, uWidth);
    add16(b, uHeight);
    b += Bytes("\0\x02\x03\x44\x02\x05\0\x3B", 8);
    return b;
}

Bytes jpeg(int iWidth, int iHeight, bool bProgressive) {
    QImage image(iWidth, iHeight, QImage::Format_RGB32);
    // Multiplying by 16 keeps the colours within a byte up to 16 pixels a side, the largest size
    // asked for here.
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) image.setPixel(x, y, qRgb(x * 16, y * 16, 200));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(bProgressive);
    writer.write(image);
    return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

// The offset of the first marker uMarker (0xFF, uMarker) in a JPEG.
std::size_t markerAt(const Bytes& b, unsigned char uMarker, std::size_t uFrom = 2) {
    // Compares raw bytes and doesn't step over segments by their lengths. The default start of 2
    // passes the start marker, and npos says that nothing was found.
    for (std::size_t i = uFrom; i + 1 < b.size(); ++i)
        if (static_cast<unsigned char>(b[i]) == 0xFF && static_cast<unsigned char>(b[i + 1]) == uMarker) return i;
    return std::string::npos;
}

// The progressive JPEG with its last scan repeated until it has iScans scans.
Bytes jpegWithScans(int iScans) {
    const Bytes b = jpeg(16, 16, true);
    std::size_t uLast = 0, uCount = 0;
    // Leaves uLast at the start of the last scan and uCount at the number of scans. Going on from
    // i + 2 passes the marker just found, without which the loop would find it again for ever.
    for (std::size_t i = markerAt(b, 0xDA); i != std::string::npos; i = markerAt(b, 0xDA, i + 2), ++uCount) uLast = i;
    const std::size_t uEnd = markerAt(b, 0xD9, uLast);
    Bytes out = b.substr(0, uEnd);
    // Copies run from the last scan's marker up to the end marker, which is added back once at the
    // end. A file with 10 scans gets 90 copies to reach 100, and one that already has enough gets
    // none.
    for (std::size_t i = uCount; i < static_cast<std::size_t>(iScans); ++i) out += b.substr(uLast, uEnd - uLast);
    return out + b.substr(uEnd);
}

// Writes a 16-bit big-endian number at i.
Bytes patched16be(Bytes b, std::size_t i, std::uint16_t v) {
    // Works on its own copy and returns it, so calls can be nested to patch two fields of one
    // sample.
    b[i] = static_cast<char>(v >> 8);
    b[i + 1] = static_cast<char>(v & 0xFF);
    return b;
}

// A WebP of Qt's lossless writer: "RIFF", size, "WEBP", then one VP8L chunk.
Bytes webp() { return test::qtWritten(test::patternImage(4, 4), "webp", 100); }

// Its VP8L chunk behind a VP8X chunk that gives a canvas of its own.
Bytes webpWithCanvas(std::uint32_t uWidth, std::uint32_t uHeight) {
    // Drops the 12 bytes of "RIFF", size and "WEBP", which are written anew below with the size of
    // both chunks.
    const Bytes sPicture = webp().substr(12);
    Bytes chunk = "VP8X";
    // The chunk's 10 bytes are four zero bytes and two sizes of three bytes each.
    test::put32le(chunk, 10);
    chunk += Bytes(4, '\0');
    // Sizes are stored less one, low byte first: 16384 becomes 16383, the bytes FF 3F 00.
    for (std::uint32_t v : {uWidth - 1, uHeight - 1}) {
        chunk += static_cast<char>(v & 0xFF);
        chunk += static_cast<char>((v >> 8) & 0xFF);
        chunk += static_cast<char>((v >> 16) & 0xFF);
    }
    Bytes b = "RIFF";
    // The RIFF size counts what follows it, so the 4 is for "WEBP" and the eight bytes before that
    // are left out.
    test::put32le(b, static_cast<std::uint32_t>(4 + chunk.size() + sPicture.size()));
    return b + "WEBP" + chunk + sPicture;
}

// The lossless bitstream's own size, 14 bits each less one, after its signature byte.
Bytes webpClaiming(std::uint32_t uWidth, std::uint32_t uHeight) {
    Bytes b = webp();
    // The signature byte is at 20, behind 12 bytes of file header and 8 of chunk header, so the
    // sizes start at 21. Each byte goes through uint8_t first; a negative char would otherwise set
    // all the higher bits.
    const std::uint32_t uBits = (static_cast<std::uint8_t>(b[21]) | static_cast<std::uint8_t>(b[22]) << 8 |
                                 static_cast<std::uint8_t>(b[23]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[24])) << 24);
    // Keeps the top four bits, which aren't part of the size, and replaces the 28 below them.
    // 16384 less one fills all 14 bits, so it is the largest side that can be claimed here.
    const std::uint32_t uNew = (uBits & 0xF0000000u) | (uWidth - 1) | (uHeight - 1) << 14;
    for (int i = 0; i < 4; ++i) b[21 + static_cast<std::size_t>(i)] = static_cast<char>((uNew >> (8 * i)) & 0xFF);
    return b;
}

Bytes tga(int iWidth, int iHeight) { return test::tgaBytes(test::patternImage(iWidth, iHeight), 24, false, false); }
// Patches the header of a real 4 x 4 file and leaves its pixels alone. Width and height are two
// bytes each, low byte first, so 65535 is the largest claim.
Bytes tgaClaiming(std::uint16_t uWidth, std::uint16_t uHeight, char cType = 2) {
    Bytes b = tga(4, 4);
    b[2] = cType;
    b[12] = static_cast<char>(uWidth & 0xFF);
    b[13] = static_cast<char>(uWidth >> 8);
    b[14] = static_cast<char>(uHeight & 0xFF);
    b[15] = static_cast<char>(uHeight >> 8);
    return b;
}

// An icon of one 32-bit bitmap entry, its header's width and height (twice the icon's)
// patched to what a row wants.
Bytes ico() { return test::qtWritten(test::patternImage(4, 4), "ico"); }
Bytes icoClaiming(std::int32_t lWidth, std::int32_t lHeight) {
    Bytes b = ico();
    // The icon's offset is read from its directory entry at byte 18, behind the 6-byte header and
    // 12 bytes into the entry. Two of its four bytes are enough for a file this small.
    const std::size_t uAt = static_cast<std::uint8_t>(b[18]) | static_cast<std::uint8_t>(b[19]) << 8;
    Bytes sWidth, sHeight;
    test::put32le(sWidth, static_cast<std::uint32_t>(lWidth));
    // An icon's bitmap header counts the rows of its mask as well, so a claim of 64 x 64 is
    // written as 64 and 128.
    test::put32le(sHeight, static_cast<std::uint32_t>(lHeight) * 2);
    // The bitmap header starts with its own size in four bytes; width and height follow at 4 and
    // 8.
    b.replace(uAt + 4, 4, sWidth);
    b.replace(uAt + 8, 4, sHeight);
    return b;
}
// An icon whose one entry is a PNG with the size given in its header.
Bytes icoWithPng(std::uint32_t uWidth, std::uint32_t uHeight) {
    Bytes png = test::qtWritten(test::patternImage(4, 4), "png");
    for (int i = 0; i < 4; ++i) {
        // A PNG's width is at 16 and its height at 20, behind the 8-byte signature and the header
        // chunk's length and type, high byte first. The chunk's checksum isn't renewed, and asking
        // for 4 x 4 leaves the PNG as Qt wrote it.
        png[16 + static_cast<std::size_t>(i)] = static_cast<char>((uWidth >> (24 - 8 * i)) & 0xFF);
        png[20 + static_cast<std::size_t>(i)] = static_cast<char>((uHeight >> (24 - 8 * i)) & 0xFF);
    }
    Bytes b("\0\0\1\0\1\0", 6);
    b += Bytes("\4\4\0\0\1\0\x20\0", 8);
    test::put32le(b, static_cast<std::uint32_t>(png.size()));
    // The PNG starts right behind the 6-byte header and the single 16-byte entry.
    test::put32le(b, 22);
    return b + png;
}

// sValues is the line that claims width, height, colours and characters a pixel; iRows and iWidth
// are what the file really holds. Rows make the two disagree.
Bytes xpm(const char* sValues, int iRows, int iWidth) {
    Bytes b = "/* XPM */\nstatic const char *p[] = {\n\"";
    b += sValues;
    b += "\",\n\"a c #FF0000\",\n";
    for (int i = 0; i < iRows; ++i) {
        b.push_back('"');
        b.append(static_cast<std::size_t>(iWidth), 'a');
        b.append("\",\n");
    }
    return b + "};\n";
}

Bytes randomBytes(std::size_t uCount, unsigned uSeed) {
    // The C++ standard fixes the output of mt19937 for a given seed, so a row's bytes are the same
    // on each run. The row that expects the size 39018 x 33785 depends on that: another seed or
    // length needs its expectations looked at again.
    std::mt19937 random(uSeed);
    Bytes b(uCount, '\0');
    for (char& c : b) c = static_cast<char>(random() & 0xFF);
    return b;
}

// What a row expects: an error (its number and a part of its text), or a picture of a size
// with, where the file is damaged, a part of the loader's warning.
struct Outcome {
    // 0 means that a picture is expected, and the size and warning then count; otherwise the
    // number and text do.
    std::int32_t lError = 0;
    // An empty text is found in any message, so a row can fix the error number alone.
    const char* sText = "";
    std::int32_t lWidth = 0, lHeight = 0;
    // Empty means that the loader must give no warning, not that the warning doesn't matter.
    const char* sWarning = "";
};
Outcome refused(std::int32_t lNumber, const char* sText) { return {lNumber, sText, 0, 0, ""}; }
Outcome picture(std::int32_t lWidth, std::int32_t lHeight, const char* sWarning = "") {
    return {0, "", lWidth, lHeight, sWarning};
}

struct HostileCase {
    std::string sName;
    // A function, so that a row's bytes are built when its turn comes and under its time bound.
    std::function<Bytes()> make;
    Outcome expected;
};

constexpr std::int32_t kInvalid = errors::kInvalidPicture;
// A picture above the size limit is reported with the number for running out of memory, which
// keeps it apart from a damaged one.
constexpr std::int32_t kTooLarge = errors::kOutOfMemory;

// The samples below are locals, so the rows that use them capture them by value; the lambdas are
// called after this function has returned.
std::vector<HostileCase> hostileCases() {
    // The headers take 54 bytes and the pixels 16 * 48 = 768, so a cut at 54 leaves complete
    // headers and no pixels.
    const Bytes sBitmap = bitmap24(16, 16);
    // 36 bytes: the screen header ends at 13, the palette at 19 and the frame header at 29. The
    // cuts at 8, 16, 24 and 32 therefore fall into four different parts.
    const Bytes sGif = gif();
    // Not progressive, so its frame header has the marker 0xC0, which the size rows search for.
    // From the start of that marker the height is 5 bytes on and the width 7.
    const Bytes sJpeg = jpeg(16, 8, false);
    // Where the cut falls decides the outcome: before this offset there is nothing to show and the
    // file is refused, while a cut inside the scan gives a picture with a warning.
    const std::size_t uFirstScan = markerAt(sJpeg, 0xDA);
    const Bytes sTiff = test::tiffBytes(16, 16);
    const Bytes sWebp = webp();
    const Bytes sPpm = test::qtWritten(test::patternImage(8, 8), "ppm");
    const Bytes sTga = tga(8, 8);
    const Bytes sIco = ico();
    // Claims 4 wide, 2 high, one colour and one character a pixel, and holds just that, so it
    // serves as the row that must open.
    const Bytes sXpm = xpm("4 2 1 1", 2, 4);
    // The size limit comes before the check for enough data. 8000 x 8000 is 64 megapixels, under
    // the limit, and is refused as truncated, while 30000 x 30000 is 900 megapixels and is refused
    // as too large although its pixels are lacking too. Some rows sit right at a boundary: 100
    // scans open and 1000 don't, and a GIF opens without its trailer but not with its pixels cut.
    std::vector<HostileCase> cases = {
        // The formats that Qt's readers decode after the loader's checks.
        {"tiff cut in its header", [=] { return sTiff.substr(0, 6); }, refused(kInvalid, "truncated")},
        {"tiff cut in its directory", [=] { return sTiff.substr(0, 40); }, refused(kInvalid, "truncated")},
        {"tiff cut in its pixels", [=] { return sTiff.substr(0, sTiff.size() - 10); }, refused(kInvalid, "truncated")},
        {"tiff 0 wide", [] { return test::tiffBytes(0, 16); }, refused(kInvalid, "width or height of 0")},
        {"tiff 100000 x 100000", [] { return test::tiffBytes(100000, 100000); }, refused(kTooLarge, "too large")},
        {"tiff with a billion-pixel tile", [] { return test::tiffBytes(16, 16, 32768); }, refused(kTooLarge, "tiles are too large")},
        {"tiff strip claiming a billion bytes", [] { return test::tiffBytes(16, 16, 0, 1'000'000'000); }, refused(kInvalid, "truncated")},
        {"tiff header, random rest", [] { return Bytes("II*\0\x08\0\0\0", 8) + randomBytes(200, 6); }, refused(kInvalid, "")},
        {"webp cut in its picture", [=] { return sWebp.substr(0, sWebp.size() - 5); }, refused(kInvalid, "truncated")},
        {"webp cut after its header", [=] { return sWebp.substr(0, 12); }, refused(kInvalid, "truncated")},
        {"webp picture claiming 16384 x 16384", [] { return webpClaiming(16384, 16384); }, refused(kTooLarge, "too large")},
        {"webp canvas of 16384 x 16384", [] { return webpWithCanvas(16384, 16384); }, refused(kTooLarge, "too large")},
        {"webp canvas smaller than its picture", [] { return webpWithCanvas(2, 2); }, refused(kInvalid, "not the size")},
        {"webp canvas the size of its picture", [] { return webpWithCanvas(4, 4); }, picture(4, 4)},
        {"webp header, random rest", [] { Bytes b = "RIFF"; test::put32le(b, 204); return b + "WEBP" + randomBytes(200, 7); },
         refused(kInvalid, "")},
        {"ppm cut in its pixels", [=] { return sPpm.substr(0, sPpm.size() - 1); }, refused(kInvalid, "truncated")},
        {"ppm cut in its header", [] { return Bytes("P6\n8 8\n", 7); }, refused(kInvalid, "truncated")},
        {"ppm 0 wide", [] { return Bytes("P6\n0 8\n255\n") + Bytes(100, 'x'); }, refused(kInvalid, "width or height of 0")},
        {"ppm 100000 x 100000", [] { return Bytes("P6\n100000 100000\n255\n") + Bytes(100, 'x'); }, refused(kTooLarge, "too large")},
        {"pgm 100000 x 100000 behind comments", [] { return Bytes("P5\n# a\n#b\n100000\n#c\n100000 255\n") + Bytes(100, 'x'); },
         refused(kTooLarge, "too large")},
        {"pgm largest value 0", [] { return Bytes("P5\n2 2\n0\n") + Bytes(4, 'x'); }, refused(kInvalid, "largest value")},
        {"plain pgm without its samples", [] { return Bytes("P2\n300 300\n255\n1 2 3\n"); }, refused(kInvalid, "truncated")},
        {"tga cut in its pixels", [=] { return sTga.substr(0, sTga.size() - 1); }, refused(kInvalid, "truncated")},
        {"tga 65535 x 65535", [] { return tgaClaiming(65535, 65535); }, refused(kTooLarge, "too large")},
        {"tga 0 high", [] { return tgaClaiming(4, 0); }, refused(kInvalid, "width or height of 0")},
        {"tga run-length coded", [] { return tgaClaiming(4, 4, 10); }, refused(kInvalid, "uncompressed true-colour")},
        {"ico cut in its directory", [=] { return sIco.substr(0, 12); }, refused(kInvalid, "truncated")},
        {"ico cut in its icon", [=] { return sIco.substr(0, sIco.size() - 1); }, refused(kInvalid, "truncated")},
        {"ico bitmap claiming 100000 x 100000", [] { return icoClaiming(100000, 100000); }, refused(kTooLarge, "too large")},
        {"ico bitmap claiming 64 x 64 in a 4 x 4's bytes", [] { return icoClaiming(64, 64); }, refused(kInvalid, "truncated")},
        {"ico bitmap 0 wide", [] { return icoClaiming(0, 4); }, refused(kInvalid, "width or height of 0")},
        {"ico png claiming 65535 x 65535", [] { return icoWithPng(65535, 65535); }, refused(kTooLarge, "too large")},
        {"ico png as it is", [] { return icoWithPng(4, 4); }, picture(4, 4)},
        {"xpm as it is", [=] { return sXpm; }, picture(4, 2)},
        {"xpm claiming 100000 x 100000", [] { return xpm("100000 100000 1 1", 2, 4); }, refused(kTooLarge, "too large")},
        {"xpm claiming 1000 rows it lacks", [] { return xpm("4 1000 1 1", 2, 4); }, refused(kInvalid, "truncated")},
        {"xpm with 0 characters a pixel", [] { return xpm("4 2 1 0", 2, 4); }, refused(kInvalid, "values are damaged")},
        {"xpm without its values", [] { return Bytes("/* XPM */\nstatic char *p[] = {\n"); }, refused(kInvalid, "truncated")},
        // Cut short at several points.
        {"bitmap cut to 1 byte", [=] { return sBitmap.substr(0, 1); }, refused(kInvalid, "Invalid picture")},
        {"bitmap cut in the file header", [=] { return sBitmap.substr(0, 14); }, refused(kInvalid, "truncated")},
        {"bitmap cut in the info header", [=] { return sBitmap.substr(0, 30); }, refused(kInvalid, "truncated")},
        {"bitmap with no pixels", [=] { return sBitmap.substr(0, 54); }, refused(kInvalid, "truncated")},
        {"bitmap with half its pixels", [=] { return sBitmap.substr(0, sBitmap.size() / 2); }, refused(kInvalid, "truncated")},
        {"bitmap 1 byte short", [=] { return sBitmap.substr(0, sBitmap.size() - 1); }, refused(kInvalid, "truncated")},
        {"gif cut in the screen", [=] { return sGif.substr(0, 8); }, refused(kInvalid, "truncated")},
        {"gif cut in the palette", [=] { return sGif.substr(0, 16); }, refused(kInvalid, "truncated")},
        {"gif cut in the frame header", [=] { return sGif.substr(0, 24); }, refused(kInvalid, "truncated")},
        {"gif cut in the pixels", [=] { return sGif.substr(0, sGif.size() - 4); }, refused(kInvalid, "truncated")},
        {"gif without its trailer", [=] { return sGif.substr(0, sGif.size() - 1); }, picture(2, 2)},
        {"jpeg cut to 2 bytes", [=] { return sJpeg.substr(0, 2); }, refused(kInvalid, "Invalid picture")},
        {"jpeg cut before its first scan", [=] { return sJpeg.substr(0, uFirstScan); }, refused(kInvalid, "truncated")},
        {"jpeg cut in its scan", [=] { return sJpeg.substr(0, uFirstScan + 40); }, picture(16, 8, "truncated")},
        {"jpeg without its end marker", [=] { return sJpeg.substr(0, sJpeg.size() - 2); }, picture(16, 8, "truncated")},
        // Sizes of 0, negative, 65535.
        {"bitmap 0 wide", [] { return bitmap(0, 4, 24, 0, {}, Bytes(48, '\0')); }, refused(kInvalid, "width or height of 0")},
        {"bitmap 0 high", [] { return bitmap(4, 0, 24, 0, {}, Bytes(48, '\0')); }, refused(kInvalid, "width or height of 0")},
        {"bitmap -3 wide", [] { return bitmap(-3, 4, 24, 0, {}, Bytes(48, '\0')); }, refused(kInvalid, "width or height of 0")},
        {"bitmap -3 high is stored top-down", [] { return bitmap24(5, -3); }, picture(5, 3)},
        {"bitmap 65535 wide", [] { return bitmap24(65535, 1); }, picture(65535, 1)},
        {"bitmap 65535 high without its pixels", [] { return bitmap(1, 65535, 24, 0, {}, Bytes(400, '\0')); },
         refused(kInvalid, "truncated")},
        {"bitmap -2147483648 high", [] { return bitmap(1, INT32_MIN, 24, 0, {}, Bytes(400, '\0')); },
         refused(kTooLarge, "too large")},
        {"gif frame 0 wide", [] { return gif(2, 2, 0, 2); }, refused(kInvalid, "width or height of 0")},
        {"gif screen 0 high", [] { return gif(2, 0, 2, 2); }, refused(kInvalid, "width or height of 0")},
        {"jpeg 0 wide", [=] { return patched16be(sJpeg, markerAt(sJpeg, 0xC0) + 7, 0); },
         refused(kInvalid, "width or height of 0")},
        {"jpeg 0 high", [=] { return patched16be(sJpeg, markerAt(sJpeg, 0xC0) + 5, 0); },
         refused(kInvalid, "width or height of 0")},
        {"jpeg 65535 x 65535", [=] { return patched16be(patched16be(sJpeg, markerAt(sJpeg, 0xC0) + 5, 65535), markerAt(sJpeg, 0xC0) + 7, 65535); },
         refused(kTooLarge, "too large")},
        // Colours and masks.
        // An index past the palette is its first colour.
        {"8-bit index beyond the palette", [] { return bitmap(2, 1, 8, 0, kTwoColours, Bytes("\x01\xC8\0\0", 4), 2); },
         picture(2, 1)},
        {"4-bit index beyond the palette", [] { return bitmap(3, 1, 4, 0, kTwoColours, Bytes("\x10\x70\0\0", 4), 2); },
         picture(3, 1)},
        {"run-length index beyond the palette", [] { return bitmap(4, 1, 8, 1, kTwoColours, Bytes("\x04\x09\0\x01", 4), 2); },
         picture(4, 1)},
        {"run-length run past the row", [] { return bitmap(4, 1, 8, 1, kTwoColours, Bytes("\x09\x01\0\x01", 4), 2); },
         refused(kInvalid, "past the end of a row")},
        {"run-length without its end", [] { return bitmap(4, 2, 8, 1, kTwoColours, Bytes("\x04\x01\0\0", 4), 2); },
         refused(kInvalid, "truncated")},
        {"zero bit-field masks", [] { return bitmap(2, 1, 16, 3, Bytes(12, '\0'), Bytes(4, '\x7F')); },
         refused(kInvalid, "colour masks are empty")},
        {"one zero bit-field mask: that channel is 0",
         [] { return bitmap(2, 1, 32, 3, Bytes("\0\0\xFF\0\0\xFF\0\0\0\0\0\0", 12), Bytes(8, '\x7F')); }, picture(2, 1)},
        // Large pictures described in a few bytes.
        {"8000 x 8000 bitmap in 70 bytes", [] { return bitmap(8000, 8000, 24, 0, {}, Bytes(16, '\0')); },
         refused(kInvalid, "truncated")},
        {"30000 x 30000 bitmap header", [] { return bitmap(30000, 30000, 24, 0, {}, Bytes(16, '\0')); },
         refused(kTooLarge, "too large")},
        {"gif screen 65535 x 65535", [] { return gif(65535, 65535, 2, 2); }, refused(kTooLarge, "too large")},
        {"gif frame 65535 x 65535", [] { return gif(2, 2, 65535, 65535); }, refused(kTooLarge, "too large")},
        {"jpeg with a thousand scans", [] { return jpegWithScans(1000); }, refused(kInvalid, "more than 100 scans")},
        {"jpeg with a hundred scans", [] { return jpegWithScans(100); }, picture(16, 16)},
        // Random bytes behind headers that look right.
        {"bitmap header, random pixels", [] { return bitmap(16, 16, 24, 0, {}, randomBytes(16 * 48, 1)); }, picture(16, 16)},
        {"bitmap header, random rest", [] { return Bytes("BM", 2) + randomBytes(200, 2); }, refused(kInvalid, "")},
        {"gif header, random rest", [] { return Bytes("GIF89a", 6) + randomBytes(200, 3); }, refused(kTooLarge, "39018 x 33785")},
        {"jpeg header, random rest", [] { return Bytes("\xFF\xD8\xFF", 3) + randomBytes(200, 4); }, refused(kInvalid, "")},
        {"jpeg tables, random scan", [=] { return sJpeg.substr(0, uFirstScan + 14) + randomBytes(300, 5); },
         refused(kInvalid, "Invalid picture")},
    };
    return cases;
}

// Bounds each case: a hang becomes a failure (SIGALRM ends the test program).
class CaseTimeBound {
public:
    // A process has one pending alarm, so a second bound inside the first would replace it. The
    // destructor cancels it on each way out of a row, also when an exception leaves it.
    CaseTimeBound() { ::alarm(20); }
    ~CaseTimeBound() { ::alarm(0); }
};

class HostilePictures : public ::testing::Test {
protected:
    void SetUp() override {
        std::string sTemplate = (std::filesystem::temp_directory_path() / "tintorel-hostile-XXXXXX").string();
        // mkdtemp writes the final name over the XXXXXX in place, so it needs a writable string,
        // and sTemplate holds the real folder afterwards.
        ASSERT_NE(::mkdtemp(sTemplate.data()), nullptr);
        m_folder = sTemplate;
        host::SetPictureLoader(&m_loader);
    }
    void TearDown() override {
        // The global pointer refers to a member of this fixture and must be cleared before the
        // fixture goes.
        host::SetPictureLoader(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    std::string write(const Bytes& bytes) const {
        // The same name for each row and no extension, so the format has to be told from the
        // content. Truncating keeps the tail of a longer earlier file from showing behind a
        // shorter one.
        const std::string sPath = (m_folder / "picture").string();
        std::ofstream(sPath, std::ios::binary | std::ios::trunc) << bytes;
        return sPath;
    }
    std::filesystem::path m_folder;
    hostqt::QtPictureLoader m_loader;
};

TEST_F(HostilePictures, EachGivesItsErrorOrAPictureWithItsWarning) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.sName);
        // Set before the bytes are made, so the 20 seconds cover building the file as well as
        // loading it.
        const CaseTimeBound bound;
        const std::string sPath = write(c.make());
        const Outcome& e = c.expected;
        try {
            const host::PlainBitmap plain = m_loader.Load(sPath);
            // Reached when the load succeeded; a row that expected an error fails here and its
            // text says which.
            EXPECT_EQ(e.lError, 0) << "loaded, but should be refused with: " << e.sText;
            EXPECT_EQ(plain.lWidth, e.lWidth);
            EXPECT_EQ(plain.lHeight, e.lHeight);
            if (*e.sWarning == '\0') {
                // One loader serves all the rows, so this also catches a warning carried over from
                // an earlier file.
                EXPECT_EQ(m_loader.Warning(), "");
            } else {
                EXPECT_NE(m_loader.Warning().find(e.sWarning), std::string::npos) << m_loader.Warning();
            }
        } catch (const Error& error) {
            EXPECT_EQ(error.Number(), e.lError) << error.what();
            EXPECT_NE(std::string(error.what()).find(e.sText), std::string::npos) << error.what();
            // Needed besides the search above, because a row with an empty text would also accept
            // an empty message.
            EXPECT_NE(error.what()[0], '\0');
        }
    }
}

// A document opens a file through the direct bitmap reader first; it must come to the same
// verdict as the loader: the same error number, or a picture of the same size.
TEST_F(HostilePictures, OpeningAsADocumentGivesTheSameOutcome) {
    for (const HostileCase& c : hostileCases()) {
        SCOPED_TRACE(c.sName);
        const CaseTimeBound bound;
        const std::string sPath = write(c.make());
        // A new section for each row, so that pixels of an earlier picture can't satisfy or upset
        // the checks.
        cDIBSection cPicture;
        try {
            OpenPictureFile(sPath, cPicture);
            EXPECT_EQ(c.expected.lError, 0) << "opened, but should be refused with: " << c.expected.sText;
            EXPECT_TRUE(cPicture.HasPixels());
            EXPECT_EQ(cPicture.Width(), c.expected.lWidth);
            EXPECT_EQ(cPicture.Height(), c.expected.lHeight);
        } catch (const Error& error) {
            // The number alone is compared: the direct reader may word its message differently
            // from the loader.
            EXPECT_EQ(error.Number(), c.expected.lError) << error.what();
            // A failed open must leave the section empty and not with a half-read picture.
            EXPECT_FALSE(cPicture.HasPixels());
        }
    }
}

TEST_F(HostilePictures, SizeLimitIsCheckedBeforeAnythingIsAllocated) {
    // 15000 x 14000 is 210 megapixels: above the limit, yet its pixel memory (630 MB) is well
    // within what a bitmap may hold, so only the loader's own limit refuses it.
    const std::string sPath = write(bitmap(15000, 14000, 24, 0, {}, Bytes(16, '\0')));
    // The file has 16 bytes of pixels, so it is also cut short. Getting the size error shows that
    // the limit is checked before the data is looked for.
    try {
        m_loader.Load(sPath);
        // FAIL leaves the test at once, unlike ADD_FAILURE.
        FAIL() << "a 210-megapixel picture was accepted";
    } catch (const Error& error) {
        EXPECT_EQ(error.Number(), errors::kOutOfMemory);
        EXPECT_NE(std::string(error.what()).find("200 megapixels"), std::string::npos) << error.what();
    }
    EXPECT_GE(hostqt::kMaxPicturePixels, 100'000'000);
    // The allocation limit has to leave room for four bytes a pixel, or Qt would refuse pictures
    // the pixel limit allows: 100 million pixels need 400,000,000 bytes, so at least 382 MB. The
    // value is widened before the shift because 2048 << 20 no longer fits a signed 32-bit number.
    EXPECT_GE(std::int64_t{hostqt::AllocationLimitMb(hostqt::kMaxPicturePixels)} << 20, hostqt::kMaxPicturePixels * 4);
}

TEST_F(HostilePictures, ASmallerLimitRefusesWhatItDoesNotAllow) {
    // The argument is a number of pixels and the limit itself is allowed: 11 x 10 makes 110 and is
    // refused, 10 x 10 makes 100 and opens. The loader is called directly, so the one registered
    // in SetUp plays no part.
    hostqt::QtPictureLoader cSmall(100);
    const std::string sPath = write(bitmap24(11, 10));
    EXPECT_THROW(cSmall.Load(sPath), Error);
    // Writes over the refused file under the same path, and the same loader must still work after
    // its refusal.
    EXPECT_EQ(cSmall.Load(write(bitmap24(10, 10))).lWidth, 10);
}

}  // namespace
}  // namespace tintorel
