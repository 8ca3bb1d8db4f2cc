// The PNG encoder: its files hold exactly the pixels, for our loader (libpng) and Qt's reader,
// whatever the filters, the level or the number of threads.
#include <QImage>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/qt/PngEncoder.h"
#include "host/qt/QtPictureLoader.h"

namespace tintorel {
namespace {

// Rows padded to 4 bytes, the bottom row first: areas that suit each filter (flat, steps
// across, steps down, gradients) and grain that suits none.
struct Picture {
    int iWidth, iHeight;
    std::size_t uRowBytes;
    std::vector<std::uint8_t> bytes;
    // Points into bytes without copying, so the Picture must outlive the result. The final true
    // tells the encoder that the bottom row comes first.
    hostqt::BgrPixels Pixels() const { return {bytes.data(), iWidth, iHeight, uRowBytes, true}; }
    // Row y counted from the top: with 7 rows, y = 0 is memory row 6.
    const std::uint8_t* TopRow(int y) const { return bytes.data() + uRowBytes * static_cast<std::size_t>(iHeight - 1 - y); }
};

Picture makePicture(int iWidth, int iHeight) {
    // Rounds the row up to a multiple of 4: 61 pixels are 183 bytes, padded to 184.
    Picture p{iWidth, iHeight, (static_cast<std::size_t>(iWidth) * 3 + 3) & ~std::size_t{3}, {}};
    p.bytes.resize(p.uRowBytes * static_cast<std::size_t>(iHeight));
    std::uint32_t uState = 7;
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                // A generator with a fixed start, so every run gets the same picture. The grain
                // takes the top byte, as the low bits of such a generator repeat after short
                // periods.
                uState = uState * 1664525u + 1013904223u;
                const int iBand = (y / 4) % 4;
                // The bands are four memory rows high and repeat every 16: flat, steps across,
                // steps down, grain. A picture of 3 rows is therefore all flat, while one of 130
                // rows has every band. Values above 255 wrap in the cast.
                const int v = iBand == 0 ? 77 : iBand == 1 ? x * 9 + c : iBand == 2 ? y * 13 - c : static_cast<int>(uState >> 24);
                p.bytes[p.uRowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x * 3 + c)] = static_cast<std::uint8_t>(v);
            }
    return p;
}

void expectPixels(const Picture& p, const std::vector<std::uint8_t>& png) {
    hostqt::QtPictureLoader loader;
    const host::PlainBitmap ours = loader.Decode(png.data(), png.size());
    ASSERT_EQ(ours.lWidth, p.iWidth);
    ASSERT_EQ(ours.lHeight, p.iHeight);
    // BGR888 has the byte order of the Picture, so rows can be compared with memcmp.
    const QImage qt = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG").convertToFormat(QImage::Format_BGR888);
    ASSERT_EQ(qt.width(), p.iWidth);
    const std::size_t uBytes = static_cast<std::size_t>(p.iWidth) * 3;
    int iWrongRows = 0;
    for (int y = 0; y < p.iHeight; ++y) {
        // The loader's rows are packed with the top row first, so row y starts at uBytes * y. Only
        // the pixel bytes are compared, never the padding of the source.
        if (std::memcmp(ours.bgr.data() + uBytes * static_cast<std::size_t>(y), p.TopRow(y), uBytes) != 0) ++iWrongRows;
        if (std::memcmp(qt.constScanLine(y), p.TopRow(y), uBytes) != 0) ++iWrongRows;
    }
    EXPECT_EQ(iWrongRows, 0);
}

TEST(PngEncoder, EverySizeLevelAndThreadCountKeepsEveryPixel) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{61, 130}, std::pair{200, 7}})
        for (const int iLevel : {0, 1, 6, 9}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at level " + std::to_string(iLevel));
            const Picture p = makePicture(w, h);
            // The file made by one thread is checked pixel by pixel and then serves as the
            // reference: three threads must give the same bytes, not merely the same picture.
            const std::vector<std::uint8_t> png = hostqt::EncodePng(p.Pixels(), iLevel, 1);
            expectPixels(p, png);
            EXPECT_EQ(hostqt::EncodePng(p.Pixels(), iLevel, 3), png);   // the threads' rows join seamlessly
        }
}

TEST(PngEncoder, TheFileIsValidForPngcheck) {
    // The outside checker is optional: where the shell can't find it the test is skipped, not
    // failed.
    if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "pngcheck is not installed";
    const Picture p = makePicture(300, 200);
    const std::vector<std::uint8_t> png = hostqt::EncodePng(p.Pixels(), 1, 2);
    const std::string sPath = testing::TempDir() + "tintorel_png_encoder.png";
    std::FILE* f = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    EXPECT_EQ(std::system(("pngcheck -q '" + sPath + "' >/dev/null").c_str()), 0);
    std::remove(sPath.c_str());
}

TEST(PngEncoder, FiltersMakeSmoothPicturesSmall) {
    // A gradient filtered well compresses to a small fraction of its raw size.
    Picture p = makePicture(256, 256);
    // Each byte differs by 1 from the same channel of its neighbour, across and down, modulo 256.
    // Filtered rows are thus almost all the same value.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256 * 3; ++x) p.bytes[p.uRowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x / 3 + y);
    // 256 x 256 x 3 is 196608 bytes, so the file must stay below 3932, even at level 1.
    EXPECT_LT(hostqt::EncodePng(p.Pixels(), 1, 1).size(), 256u * 256u * 3u / 50u);
}

}  // namespace
}  // namespace tintorel
