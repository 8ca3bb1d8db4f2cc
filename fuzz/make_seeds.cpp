// Writes the seed corpora of the fuzz targets into the folder given on the command line, one
// sub-folder per target. Every file is made here: bitmaps by our own writer or byte by byte,
// GIFs byte by byte, JPEG by Qt's writer and PNG by Qt's writer or libpng from pictures drawn
// here.
//   cmake --build build --target tintorel_fuzz_seeds && build/bin/tintorel_fuzz_seeds fuzz/corpus
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bitmap_bytes.h"
#include "support/format_bytes.h"
#include "support/gif_bytes.h"
#include "support/png_bytes.h"

#include "documents/FileNameBytes.h"
#include "documents/RecoveryFile.h"
#include "pixel/bmp_file.h"
#include "pixel/cDIBSection.h"

using namespace tintorel;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Set in main before the first put; the path of each seed starts from it.
std::filesystem::path g_root;

// Makes the target's sub-folder on demand. A file of the same name is overwritten, so a second run
// replaces the seeds, while files of other names stay.
void put(const std::string& sTarget, const std::string& sName, const Bytes& bytes) {
    std::filesystem::create_directories(g_root / sTarget);
    std::ofstream(g_root / sTarget / sName, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Copies by the string's length, not up to a NUL, so texts with NUL bytes inside, such as the
// argument lists, arrive whole.
void putText(const std::string& sTarget, const std::string& sName, const std::string& s) {
    put(sTarget, sName, Bytes(s.begin(), s.end()));
}

void add16(Bytes& b, std::uint32_t v) { test::appendLittleEndian16(b, v); }
void add32(Bytes& b, std::uint32_t v) { test::appendLittleEndian32(b, v); }

// The callers pass the palette or the channel masks as extra, and a negative height for rows
// stored from the top down.
Bytes bitmap(std::int32_t lWidth, std::int32_t lHeight, int iBits, std::uint32_t uCompression, const Bytes& extra,
             const Bytes& pixels, std::uint32_t uColours = 0) {
    return test::bitmapFileBytes(lWidth, lHeight, iBits, uCompression, extra, pixels, uColours);
}

Bytes fileBytes(const std::filesystem::path& path) {
    // istreambuf_iterator reads raw characters and skips no white space, and binary mode leaves
    // line ends alone, so the bytes come back exact.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A CMYK JPEG (stored as YCCK, as TurboJPEG writes it), which Qt's writer can't make.
Bytes cmykJpeg(int iWidth, int iHeight) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(iWidth * iHeight * 4));
    // The conversion keeps the low eight bits: byte 7 is 7 * 37 = 259, stored as 3.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37);
    tjhandle h = tjInitCompress();
    unsigned char* pOut = nullptr;
    unsigned long ulSize = 0;
    // The null buffer and zero size make TurboJPEG allocate the output itself, which is why tjFree
    // must release it, after the copy into out. Rows have no padding, so the pitch is iWidth * 4.
    tjCompress2(h, pixels.data(), iWidth, iWidth * 4, iHeight, TJPF_CMYK, &pOut, &ulSize, TJSAMP_444, 80, 0);
    Bytes out(pOut, pOut + ulSize);
    tjFree(pOut);
    tjDestroy(h);
    return out;
}

// Encodes in memory with Qt's writer. eTurn is recorded as orientation metadata where the format
// supports it; the options must be set before write.
Bytes qtBytes(const QImage& image, const char* sFormat, bool bProgressive = false,
              QImageIOHandler::Transformations eTurn = QImageIOHandler::TransformationNone) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, sFormat);
    writer.setProgressiveScanWrite(bProgressive);
    writer.setTransformation(eTurn);
    writer.setQuality(60);
    writer.write(image);
    return Bytes(data.begin(), data.end());
}

// Red grows to the right, green downwards, and blue is a product cut to eight bits. In a 16 x 8
// picture the pixel (15, 7) gets 15 * 255 / 16 = 239, 7 * 255 / 8 = 223 and 3885 & 255 = 45.
QImage drawn(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y * 37) & 255));
    return image;
}

// Returns file names with their bytes. Names must stay unique, because main uses them as file
// names in two targets and a repeated one would overwrite the earlier seed.
std::vector<std::pair<std::string, Bytes>> pictures() {
    std::vector<std::pair<std::string, Bytes>> out;
    {
        cDIBSection c;
        c.Create(5, 3);
        // Five pixels take 15 bytes and rows are padded to 16, so the test skips the last byte of
        // each row and leaves the padding as Create made it.
        for (std::size_t i = 0; i < c.ByteSize(); ++i)
            if (i % 16 < 15) c.DIBSectionBitsPtr()[i] = static_cast<std::uint8_t>(i * 29);
        const auto path = std::filesystem::temp_directory_path() / "tintorel-seed.bmp";
        // The writer is given a path, so the picture goes through a temporary file that is read
        // back and then removed.
        SaveBitmapFile(c, path.string());
        out.emplace_back("bmp24.bmp", fileBytes(path));
        std::filesystem::remove(path);
    }
    // Two pixels take six bytes, and two zeros pad each row to a multiple of four. The height of
    // -2 puts the top row first.
    out.emplace_back("bmp24-topdown.bmp", bitmap(2, -2, 24, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}));
    // Entries are blue, green, red and a reserved byte: black, white, red, green.
    const Bytes palette4 = {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0};
    out.emplace_back("bmp8.bmp", bitmap(3, 2, 8, 0, palette4, {0, 1, 2, 0, 3, 2, 1, 0}, 4));
    // The high half of a byte is the left pixel: 0x01, 0x20 gives the indexes 0, 1, 2 and one
    // unused half, then two bytes of padding.
    out.emplace_back("bmp4.bmp", bitmap(3, 2, 4, 0, palette4, {0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0}, 4));
    // The ninth pixel needs a second byte of which only the top bit counts; two more bytes pad the
    // row to four. The palette is cut to its first two entries, black and white.
    out.emplace_back("bmp1.bmp", bitmap(9, 2, 1, 0, Bytes(palette4.begin(), palette4.begin() + 8),
                                        {0xA5, 0x80, 0, 0, 0x5A, 0x00, 0, 0}, 2));
    // Covers the kinds of code: runs of three 1s and one 2, end of line, four literal indexes, a
    // delta of one column and no rows, another run and end of bitmap.
    out.emplace_back("bmp8-rle.bmp", bitmap(4, 3, 8, 1, palette4,
                                            {3, 1, 1, 2, 0, 0, 0, 4, 0, 1, 2, 3, 0, 2, 1, 0, 2, 3, 0, 1}, 4));
    // A 4-bit run alternates the two halves of its byte, so 5, 0x12 gives 1, 2, 1, 2, 1. The three
    // literals 3, 1, 2 fill two bytes, an even count that needs no padding.
    out.emplace_back("bmp4-rle.bmp", bitmap(5, 2, 4, 2, palette4, {5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1}, 4));
    // The masks are 32-bit little-endian numbers, 0xF800, 0x07E0 and 0x001F, for red, green and
    // blue. The pixels are pure red, green, blue and then white.
    out.emplace_back("bmp16-masks.bmp",
                     bitmap(2, 2, 16, 3, {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
                            {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}));
    out.emplace_back("bmp32.bmp", bitmap(2, 1, 32, 0, {}, {10, 20, 30, 0, 40, 50, 60, 0}));
    {
        Bytes b = {'B', 'M'};   // the OS/2 core header: 16-bit sizes, 3-byte palette entries
        // 14 bytes of file header and 12 of core header make 26, then 6 of palette and 4 of
        // pixels. The pixel offset below is therefore 26 + 6 = 32.
        add32(b, 26 + 6 + 4);
        add32(b, 0);
        add32(b, 32);
        add32(b, 12);
        add16(b, 2);
        add16(b, 1);
        add16(b, 1);
        add16(b, 1);
        // Two palette entries, black and white, then one row: the top bits of 0x40 are 0 and 1, so
        // a black pixel and a white one, padded to four bytes.
        b.insert(b.end(), {0, 0, 0, 255, 255, 255, 0x40, 0, 0, 0});
        out.emplace_back("bmp-core.bmp", b);
    }
    // Every other header form, masks of several widths, alpha, short palettes, and run-length
    // codes with padding, deltas and early ends.
    using test::BitmapShape;
    // Picks the overload that takes a shape. Each shape begins with the size of the information
    // header, then width, height and bits per pixel.
    const auto shaped = [](const BitmapShape& shape, const Bytes& pixels) { return test::bitmapFileBytes(shape, pixels); };
    std::vector<std::uint32_t> twenty;
    // No channel overflows into the next: entry 19 is 190, 209, 228, or 0xBED1E4.
    for (std::uint32_t i = 0; i < 20; ++i) twenty.push_back(0x0A0B0C * i);
    const std::vector<std::uint32_t> three = {0x112233, 0xC86432, 0x00FF00};
    // Index 19 is the last of the twenty entries, and 30 lies beyond them.
    out.emplace_back("bmp-core8-short-palette.bmp", shaped({12, 3, 2, 8, 0, {}, twenty, 0}, {19, 3, 30, 0, 0, 1, 2, 0}));
    out.emplace_back("bmp-os2-16.bmp", shaped({16, 3, -2, 8, 0, {}, twenty, 0}, {1, 2, 3, 0, 4, 5, 6, 0}));
    // The run of eight is longer than the five-pixel row.
    out.emplace_back("bmp-os2-64-rle4.bmp", shaped({64, 5, 2, 4, 2, {}, three, 0}, {8, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1}));
    // Red is masked from the lowest byte here, so the first pixel is red 0x11, green 0x22, blue
    // 0x33. The last mask is 0, so 0x44 belongs to no channel.
    out.emplace_back("bmp52-masks.bmp", shaped({52, 2, 1, 32, 3, {0xFF, 0xFF00, 0xFF0000, 0}, {}, 0},
                                               {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    // Both pixels are red 200, green 100, blue 50; only the alpha differs, 128 and then 255.
    out.emplace_back("bmp56-alpha.bmp", shaped({56, 2, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0},
                                               {0x32, 0x64, 0xC8, 0x80, 0x32, 0x64, 0xC8, 0xFF}));
    // The second pixel, 0x8410, has the fields 16, 32 and 16, a middle grey; the third, 0x0020,
    // has only the lowest green bit set.
    out.emplace_back("bmp-v4-565.bmp", shaped({108, 3, 1, 16, 3, {0xF800, 0x07E0, 0x001F, 0}, {}, 0},
                                              {0xFF, 0xFF, 0x10, 0x84, 0x20, 0x00, 0, 0}));
    out.emplace_back("bmp-v5-alpha.bmp", shaped({124, 2, -2, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, 0},
                                                {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 64}));
    // Four bits a channel with alpha on top: the second pixel, 0x7234, is alpha 7, red 2, green 3,
    // blue 4.
    out.emplace_back("bmp16-alpha-fields.bmp", shaped({40, 2, 1, 16, 6, {0x0F00, 0x00F0, 0x000F, 0xF000}, {}, 0},
                                                      {0xFF, 0xFF, 0x34, 0x72}));
    // The first pixel is 0x3FF80001: red 1023, green 512, blue 1. The second has all thirty colour
    // bits set.
    out.emplace_back("bmp32-10bit.bmp", shaped({40, 2, 1, 32, 3, {0x3FF00000, 0xFFC00, 0x3FF, 0}, {}, 0},
                                               {0x01, 0x00, 0xF8, 0x3F, 0xFF, 0xFF, 0xFF, 0x3F}));
    // The run of eight and the six literals both pass the row's five pixels, and the literal 9 has
    // no entry in the palette of three.
    out.emplace_back("bmp8-rle-padding.bmp", shaped({40, 5, 2, 8, 1, {}, three, 0},
                                                    {8, 1, 0, 0, 0, 6, 2, 2, 2, 2, 2, 9, 0, 1}));
    // After one pixel the delta moves two columns and one row on, to column 3 of the second row.
    // The pixels jumped over get no code.
    out.emplace_back("bmp8-rle-delta.bmp", shaped({40, 4, 3, 8, 1, {}, three, 0},
                                                  {1, 1, 0, 2, 2, 1, 1, 2, 0, 0, 2, 1, 0, 1}));
    // Index 2 is the last palette entry; 3 and 255 have none.
    out.emplace_back("bmp8-short-palette.bmp", shaped({40, 3, 1, 8, 0, {}, three, 3}, {2, 3, 255, 0}));
    // GIFs: one frame with a global palette; two frames with transparency and a local palette.
    out.emplace_back("one.gif", Bytes{'G', 'I', 'F', '8', '7', 'a', 2, 0, 2, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255,
                                      0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 3, 0x44, 0x02, 0x05, 0, 0x3B});
    out.emplace_back("anim.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255,
                                       0x21, 0xF9, 4, 0x01, 10, 0, 1, 0, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2,
                                       0x44, 0x0A, 0, 0x21, 0xF9, 4, 0x00, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 2, 0, 1, 0,
                                       0x80, 0, 255, 0, 0, 0, 0, 2, 2, 0x0C, 0x0A, 0, 0x3B});
    out.emplace_back("baseline.jpg", qtBytes(drawn(16, 8), "JPEG"));
    out.emplace_back("progressive.jpg", qtBytes(drawn(24, 16), "JPEG", true));
    // Converted beforehand so that the writer gets a grey picture and stores one component instead
    // of three.
    out.emplace_back("gray.jpg", qtBytes(drawn(8, 8).convertToFormat(QImage::Format_Grayscale8), "JPEG"));
    out.emplace_back("cmyk.jpg", cmykJpeg(6, 5));
    // Sides of 9 and 5 differ, so a quarter turn changes the picture's dimensions.
    out.emplace_back("turned.jpg", qtBytes(drawn(9, 5), "JPEG", false, QImageIOHandler::TransformationRotate90));
    out.emplace_back("rgb.png", qtBytes(drawn(5, 4), "PNG"));
    // RGB32 has no alpha channel; converting to ARGB32 adds one, with every pixel opaque.
    out.emplace_back("alpha.png", qtBytes(drawn(3, 3).convertToFormat(QImage::Format_ARGB32), "PNG"));

    // GIFs of the shapes the decoder treats apart: interlaced frames of 3 and 9 rows, a frame at
    // an offset and past the screen's edge, a frame's own table with a transparent index, and
    // compressed pixels that end early.
    const auto gif = [](std::uint16_t uWidth, std::uint16_t uHeight) {
        test::GifFrame f;
        f.uScreenWidth = f.uWidth = uWidth;
        f.uScreenHeight = f.uHeight = uHeight;
        f.aGlobal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        // Each row has a single colour, its row number modulo 4, so rows put in the wrong order
        // change the picture. In a width of 3, pixel 13 is in row 4 and gets index 0.
        for (int i = 0; i < uWidth * uHeight; ++i) f.aPixels.push_back(static_cast<std::uint8_t>(i / uWidth % 4));
        return f;
    };
    const auto gifSeed = [&](const char* sName, const test::GifFrame& f) {
        const std::string s = test::gifBytes(f);
        out.emplace_back(sName, Bytes(s.begin(), s.end()));
    };
    // Interlaced rows are stored in four passes: every eighth row from 0, every eighth from 4,
    // every fourth from 2, every second from 1. Three rows come as 0, 2, 1, with an empty second
    // pass.
    test::GifFrame f = gif(2, 3);
    f.bInterlaced = true;
    gifSeed("interlaced3.gif", f);
    // Assigning a new frame drops the fields set for the seed before. Nine rows come as 0, 8, then
    // 4, then 2, 6, then 1, 3, 5, 7.
    f = gif(3, 9);
    f.bInterlaced = true;
    gifSeed("interlaced9.gif", f);
    f = gif(3, 2);
    f.uScreenWidth = 4;
    f.uScreenHeight = 3;
    // Starting at column 2, the three-pixel frame covers columns 2 to 4 of a screen that ends at
    // column 3; its two rows just fit.
    f.uLeft = 2;
    f.uTop = 1;
    f.uBackground = 2;
    gifSeed("offset.gif", f);
    f = gif(2, 2);
    // The frame's own table replaces the global one. Row 1 uses index 1 and is wholly transparent,
    // and the screen's third column is not covered by the frame.
    f.aLocal = {0x123456, 0xABCDEF};
    f.iTransparent = 1;
    f.uScreenWidth = 3;
    gifSeed("local-transparent.gif", f);
    f = gif(3, 3);
    // Four of the nine pixels remain: the first row and one pixel of the second.
    f.aPixels.resize(4);
    gifSeed("short-pixels.gif", f);

    // PNGs through libpng: a palette with transparency, small and 16-bit gray, interlaced,
    // 16-bit RGBA and RGB with a transparent colour.
    const auto pngSeed = [&](const char* sName, const test::PngShape& shape) {
        const std::string s = test::pngBytes(shape, 7);
        out.emplace_back(sName, Bytes(s.begin(), s.end()));
    };
    // PNG allows no transparency chunk beside an alpha channel, so the two alpha types below pass
    // false as their last value.
    pngSeed("palette-trns.png", {5, 4, PNG_COLOR_TYPE_PALETTE, 4, false, true});
    pngSeed("gray2-interlaced.png", {9, 9, PNG_COLOR_TYPE_GRAY, 2, true, false});
    pngSeed("gray16-trns.png", {4, 3, PNG_COLOR_TYPE_GRAY, 16, false, true});
    pngSeed("gray-alpha.png", {3, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, false});
    pngSeed("rgba16.png", {3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false});
    pngSeed("rgb16-trns-interlaced.png", {6, 5, PNG_COLOR_TYPE_RGB, 16, true, true});

    // The formats Qt's readers decode after the loader's checks: each by Qt's writer where it
    // has one, TGA and the shapes Qt doesn't write by hand.
    const auto seed = [&](const char* sName, const std::string& s) { out.emplace_back(sName, Bytes(s.begin(), s.end())); };
    // Sides of 5 and 3 keep width and height distinguishable and leave rows that don't fill whole
    // words.
    const QImage pattern = test::patternImage(5, 3);
    seed("qt.tif", test::qtWritten(pattern, "tiff"));
    seed("turned.tif", test::qtWritten(pattern, "tiff", -1, QImageIOHandler::TransformationRotate90));
    seed("grey-strip.tif", test::tiffBytes(6, 4));
    // TIFF wants tile sides that are multiples of 16, hence the larger picture.
    seed("grey-tile.tif", test::tiffBytes(16, 16, 16));
    // Qt's WebP writer switches to lossless coding at quality 100.
    seed("lossless.webp", test::qtWritten(pattern, "webp", 100));
    seed("lossy.webp", test::qtWritten(pattern, "webp", 50));
    seed("raw.ppm", test::qtWritten(pattern, "ppm"));
    seed("raw.pgm", test::qtWritten(pattern, "pgm"));
    seed("raw.pbm", test::qtWritten(pattern, "pbm"));
    seed("plain.ppm", "P3\n# comment\n2 1\n255\n255 0 0 0 128 255\n");
    // The largest value 65535 makes the samples 16-bit, and type and size share one line, as the
    // format allows any white space between them.
    seed("plain16.pgm", "P2 2 2 65535\n0 1000 40000 65535\n");
    // Bitmaps have no largest-value field, and 1 means black.
    seed("plain.pbm", "P1 3 2\n1 0 0\n0 1 1\n");
    seed("bitmap.ico", test::qtWritten(pattern, "ico"));
    seed("pixmap.xpm", test::qtWritten(pattern, "xpm"));
    seed("bottom-up.tga", test::tgaBytes(pattern, 24, false, false));
    seed("alpha-footer.tga", test::tgaBytes(pattern.convertToFormat(QImage::Format_ARGB32), 32, true, true));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before pictures() runs, since Qt finds its image format plugins through the
    // application object.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tintorel_fuzz_seeds FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    for (const auto& [sName, bytes] : pictures()) {
        // Each picture is written once as it is and three times behind a pipeline header, the
        // header's index in front of the name keeping those files apart.
        put("picture", sName, bytes);
        // Pipeline: a header choosing operations, then the picture.
        const std::vector<Bytes> headers = {{0x00, 1, 0, 0},                            // soften
                                            {0x83, 12, 7, 3, 13, 20, 9, 24, 0, 0, 20, 40, 0},   // kernel, resample, palette, ...
                                            {0x01, 8, 30, 1, 21, 0, 0}};               // noise, negative
        for (std::size_t i = 0; i < headers.size(); ++i) {
            Bytes b = headers[i];
            b.insert(b.end(), bytes.begin(), bytes.end());
            put("pipeline", std::to_string(i) + "-" + sName, b);
        }
    }
    putText("palette", "jasc.pal", "JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n128 64 255\r\n255 255 255\r\n");
    // Deviates from three numbers and single spaces line by line: a double space, a trailing
    // space, two numbers, four numbers, an empty line. Only the last line is plain.
    putText("palette", "skipped-lines.pal", "0  128 255\r\n0 128 255 \r\n1 2\r\n1 2 3 4\r\n\r\n7 8 9\r\n");
    putText("palette", "lf-only.pal", "1 2 3\n4 5 6\n");
    // 256 is one more than a byte can hold.
    putText("palette", "bad-field.pal", "1 2 3\r\n256 0 0\r\n");
    putText("palette", "negative.pal", "-1 0 0\r\n");
    putText("palette", "letter.pal", "x 0 0\r\n");
    // Black stands first and third, and the last line has no line end.
    putText("palette", "duplicates.pal", "0 0 0\r\n2 0 0\r\n0 0 0\r\n255 255 255");
    // Enough entries for a search tree of several levels: a lattice of levels 85 apart, twice,
    // so that ties and later copies abound.
    putText("palette", "lattice.pal", [] {
        std::string s;
        // The three digits of i in base 4 choose the levels 0, 85, 170 and 255, so 64 colours
        // repeat after 64 entries: i = 27 and i = 91 both give 255 170 85.
        for (int i = 0; i < 128; ++i)
            s += std::to_string(i % 4 * 85) + " " + std::to_string(i / 4 % 4 * 85) + " " + std::to_string(i / 16 % 4 * 85) + "\r\n";
        return s;
    }());
    // The first line is the weight, here the sum of the nine cells: 16.
    putText("kernel", "3x3.txt", "16\n1 2 1\n2 4 2\n1 2 1\n");
    // A ring of zeros surrounds a 3 x 3 core that sums to 9 - 8 = 1. The weight is 0 and an empty
    // line ends the file.
    putText("kernel", "5x5-crlf.txt", "0\r\n0 0 0 0 0\r\n0 -1 -1 -1 0\r\n0 -1 9 -1 0\r\n0 -1 -1 -1 0\r\n0 0 0 0 0\r\n\r\n");
    putText("kernel", "7x7.txt", std::string("-3\n") + [] {
        std::string s;
        // Both ends of the 32-bit range stand in each row, so products with pixel values exceed 32
        // bits.
        for (int i = 0; i < 7; ++i) s += "2147483647 -2147483648 1 0 0 1 -1\n";
        return s;
    }());
    putText("kernel", "9x9.txt", std::string("81\n") + [] {
        std::string s;
        // Nine rows of nine ones match the weight of 81. A tab follows the first cell, where the
        // others have spaces.
        for (int i = 0; i < 9; ++i) s += "1\t1 1 1 1 1 1 1 1\n";
        return s;
    }());
    putText("kernel", "bad.txt", "1\n1 2\n3 4 5\n");
    // The literal is split because a hex escape takes every hex digit after it, and would
    // otherwise swallow the 1.
    putText("kernel", "byte-order-mark.txt", "\xEF\xBB\xBF" "1\r\n0 0 0\r\n0 1 0\r\n0 0 0\r\n");
    // The length must be given, as the constructor would otherwise stop at the NUL. It is 24 bytes
    // and has to follow every edit of the text.
    putText("kernel", "unprintable.txt", std::string("1\n1 1 1\n1 \0\x1b[2J 1\n1 1 1\n", 24));
    putText("palette", "byte-order-mark.pal", "\xEF\xBB\xBF" "1 2 3\r\n4 5 6\r\n");
    putText("palette", "unprintable.pal", std::string("1 \0 3\r\n\x1b[31m 0 0\r\n", 18));
    const auto args = [](std::initializer_list<std::string> words) {
        std::string s;
        // Every word ends with a NUL, the last one too, so an empty word still arrives as an empty
        // argument.
        for (const auto& w : words) s.append(w).push_back('\0');
        return s;
    };
    putText("arguments", "simple", args({"in.bmp", "out.bmp", "blur"}));
    // The seed is 2^64 - 1, the largest unsigned 64-bit number.
    putText("arguments", "options", args({"--threads", "3", "--seed", "18446744073709551615", "--time", "--progress",
                                          "in.gif", "out.bmp", "soften", "median", "bw"}));
    putText("arguments", "values", args({"in.jpg", "out.bmp", "noise=20,random", "colourise=-0.5", "resample=64x48",
                                         "kernel=k.txt", "palette=216ie.pal", "add=b,c.bmp,2,-10,1,+3", "darkest=x.bmp",
                                         "lightest=y.bmp"}));
    putText("arguments", "help", args({"--help"}));
    // 2147483648 is one above the largest signed 32-bit number.
    putText("arguments", "bad", args({"--threads", "0", "a", "b", "unknown=1", "noise=2147483648"}));
    putText("arguments", "options-after", args({"in.jpg", "out.bmp", "soften", "sharpen", "--time", "--threads", "2"}));
    putText("arguments", "double-dash", args({"--time", "--", "--time", "-out.bmp", "negative", "--help"}));
    putText("arguments", "help-late", args({"in.bmp", "out.bmp", "sofften", "--help"}));
    putText("arguments", "unprintable", args({"in.bmp", "out.bmp", "\x1b[2J", "colourise=\x07", "--\x1b"}));
    putText("arguments", "into", args({"--into", "out", "soften", "--jobs", "4", "--format", "png", "--", "a.jpg", "-b.gif"}));
    putText("arguments", "files-from", args({"--into", "out", "-0", "--files-from", "-", "negative", "--progress", "--"}));
    putText("arguments", "into-bad", args({"--into", "", "--", "-", "--files-from", "--jobs", "257", "--format", "tga"}));
    putText("arguments", "pipes", args({"-", "-", "median", "--format", "bmp"}));
    // Settings: records of slot, type code, length, bytes (see settings_fuzz.cpp).
    const auto record = [](Bytes& b, std::uint8_t uSlot, std::uint8_t uType, const Bytes& data) {
        // The length is one byte, so a record can carry at most 255 bytes of data; the longest
        // here has 99.
        b.insert(b.end(), {uSlot, uType, static_cast<std::uint8_t>(data.size())});
        b.insert(b.end(), data.begin(), data.end());
    };
    {
        Bytes b, values(99, 0);
        // Each of the 49 cells takes two bytes, the second holding its magnitude. Cell 24 is the
        // centre, so the sign set below is at 2 * 24 = 48 and the cell reads -24. Byte 98 stays 0.
        for (int i = 0; i < 49; ++i) values[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(i);
        values[48] = 1;   // the centre cell negative
        record(b, 0, 4, {2, 0, 0, 0});                         // CustomFilters = 2
        record(b, 1, 1, {'E', 'd', 'g', 'e', 's', 0});          // Filter1
        record(b, 2, 4, {16, 0, 0, 0});                        // Filter1\Weight
        record(b, 3, 3, values);                               // Filter1\Values
        record(b, 9, 1, {'S', 'h', 'a', 'r', 'p', 0});          // Filter2
        // Four bytes where the full form above has 99.
        record(b, 11, 3, {1, 9, 0, 3});                        // Filter2\Values, short
        put("settings", "filters", b);
    }
    {
        Bytes b;
        record(b, 4, 4, {4, 0, 0, 0});                                         // MaxCount
        record(b, 5, 4, {3, 0, 0, 0});                                         // Count
        record(b, 6, 1, {'/', 't', 'm', 'p', '/', 'a', '.', 'b', 'm', 'p', 0});  // File1
        record(b, 14, 2, {'%', 'H', 'O', 'M', 'E', '%', '/', 'b', '.', 'g', 'i', 'f', 0});   // File2
        record(b, 22, 1, {});                                                  // File3, no bytes
        put("settings", "recent-files", b);
    }
    {
        Bytes b;
        record(b, 7, 4, {1, 2, 3});            // a 32-bit number of three bytes
        record(b, 15, 5, {0, 0, 1, 0});        // big-endian
        record(b, 23, 7, {'a', 0, 'b', 0, 0});   // several strings
        record(b, 31, 11, {0xFF, 0xFE});       // a type no one knows
        // Little-endian 0x80000000, which is -2147483648 as a signed number.
        record(b, 4, 4, {0, 0, 0, 0x80});      // MaxCount below 1
        put("settings", "types", b);
    }
    // Recovery files: an untitled picture of one pixel, a padded one with a name that is not
    // UTF-8, and the same cut short.
    {
        // Writes a real recovery file and reads it back. The file is removed before returning, so
        // the next call can use the same path.
        const auto recovery = [](std::int32_t lWidth, std::int32_t lHeight, const std::string& sName, bool bHasFile) {
            cDIBSection c;
            c.Create(lWidth, lHeight);
            for (std::size_t i = 0; i < c.ByteSize(); ++i) c.DIBSectionBitsPtr()[i] = static_cast<std::uint8_t>(i * 29);
            const std::filesystem::path path = std::filesystem::temp_directory_path() / "tintorel-seed-recovery.bmp";
            WriteRecoveryFile(path.string(), CopyPicture(c), RecoveryInfo{NameFromBytes(sName), bHasFile, true});
            Bytes b = fileBytes(path);
            std::filesystem::remove(path);
            return b;
        };
        put("recovery", "untitled.bmp", recovery(1, 1, "Image 3", false));
        // In UTF-8 the byte 0xE9 must be followed by continuation bytes; here a space follows, so
        // the name is malformed.
        const Bytes named = recovery(5, 3, "/home/u/caf\xe9 [*].jpg", true);
        put("recovery", "named.bmp", named);
        put("recovery", "cut.bmp", Bytes(named.begin(), named.end() - 9));
    }
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
