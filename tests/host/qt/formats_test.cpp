// Each format the loader opens, written by Qt's writer or by hand, opened and compared with
// the pixels it was made from; the formats Qt's plugins read besides those are refused.
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/core/Error.h"
#include "host/qt/QtPictureLoader.h"
#include "support/format_bytes.h"

namespace tintorel {
namespace {

// Decodes from memory with a fresh loader, so no state passes from one case to the next.
host::PlainBitmap decode(const std::string& sBytes) {
    hostqt::QtPictureLoader loader;
    return loader.Decode(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
}

// The largest difference of any channel between the picture and the image drawn over black.
int largestDifference(const host::PlainBitmap& plain, const QImage& image) {
    // The loops run over the image's size and index the picture with it, so the caller must have
    // checked that both sizes agree.
    int iLargest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int a = qAlpha(c);
            // Pixels are packed three bytes each, top row first and without row padding: in a
            // picture 7 wide, pixel (2, 1) starts at (7 + 2) * 3 = 27.
            const std::uint8_t* p = &plain.bgr[(static_cast<std::size_t>(y) * plain.lWidth + x) * 3];
            for (const auto& [iGot, iWanted] : {std::pair{int(p[0]), qBlue(c) * a / 255}, std::pair{int(p[1]), qGreen(c) * a / 255},
                                               std::pair{int(p[2]), qRed(c) * a / 255}})
                iLargest = std::max(iLargest, std::abs(iGot - iWanted));
        }
    return iLargest;
}

// Dropping to 8-bit grey and coming back leaves three equal channels, so a PGM can be compared
// exactly with what was written.
QImage grey(const QImage& image) { return image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32); }
QImage blackAndWhite(int iWidth, int iHeight) {
    QImage image(iWidth, iHeight, QImage::Format_RGB32);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) image.setPixel(x, y, (x + 2 * y) % 3 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}
// A gradient, which a lossy coder keeps close.
QImage smooth() {
    // The largest values are 4 * 31 + 20 = 144 and 4 * 31 + 30 = 154, so no channel wraps.
    QImage image(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) image.setPixel(x, y, qRgb(4 * x + 20, 4 * y + 30, 128));
    return image;
}
// The corner keeps a colour although its alpha is 0, so a loader that dropped the alpha would show
// (200, 100, 50) where black is expected. The conversion comes first because the image needs an
// alpha channel to hold it.
QImage withTransparentCorner(QImage image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 0));
    return image;
}

struct FormatCase {
    const char* sName;
    QImage source;                   // the pixels the file holds
    // Null in the rows made by hand; for those the test supplies both the bytes and the source.
    std::function<std::string(const QImage&)> write;
    int iTolerance;                  // 0: exact
};

std::vector<FormatCase> formatCases() {
    const QImage colour = test::patternImage(7, 5);
    return {
        {"TIFF by Qt", colour, [](const QImage& i) { return test::qtWritten(i, "tiff"); }, 0},
        {"TIFF, grey, by hand", QImage(), nullptr, 0},
        {"WebP lossless by Qt", colour, [](const QImage& i) { return test::qtWritten(i, "webp", 100); }, 0},
        {"WebP lossy by Qt", smooth(), [](const QImage& i) { return test::qtWritten(i, "webp", 90); }, 12},
        {"PPM raw by Qt", colour, [](const QImage& i) { return test::qtWritten(i, "ppm"); }, 0},
        {"PGM raw by Qt", grey(colour), [](const QImage& i) { return test::qtWritten(i, "pgm"); }, 0},
        {"PBM raw by Qt", blackAndWhite(9, 4), [](const QImage& i) { return test::qtWritten(i, "pbm"); }, 0},
        {"PPM plain with a comment, by hand", QImage(), nullptr, 0},
        {"PBM plain, by hand", QImage(), nullptr, 0},
        {"ICO by Qt", colour, [](const QImage& i) { return test::qtWritten(i, "ico"); }, 0},
        {"ICO with transparency by Qt", withTransparentCorner(colour), [](const QImage& i) { return test::qtWritten(i, "ico"); }, 0},
        {"XPM by Qt", colour, [](const QImage& i) { return test::qtWritten(i, "xpm"); }, 0},
        {"TGA 24-bit bottom-up, no footer", colour, [](const QImage& i) { return test::tgaBytes(i, 24, false, false); }, 0},
        {"TGA 24-bit top-down with footer", colour, [](const QImage& i) { return test::tgaBytes(i, 24, true, true); }, 0},
        {"TGA 32-bit with transparency", withTransparentCorner(colour), [](const QImage& i) { return test::tgaBytes(i, 32, true, false); }, 0},
    };
}

TEST(Formats, EachOpensAsThePixelsItWasMadeFrom) {
    // A copy, because the rows made by hand get their source filled in below.
    for (FormatCase c : formatCases()) {
        SCOPED_TRACE(c.sName);
        std::string sBytes;
        // The rows made by hand are recognised by name, so the text here and in formatCases must
        // stay the same. A row that matched no branch would call its empty write function, which
        // throws.
        if (std::string(c.sName) == "TIFF, grey, by hand") {
            sBytes = test::tiffBytes(5, 3);
            c.source = QImage(5, 3, QImage::Format_RGB32);
            // The expected grey must follow the pattern tiffBytes writes: pixel 7, for example, is
            // 7 * 37 = 259, which wraps to 3.
            for (int i = 0; i < 15; ++i) c.source.setPixel(i % 5, i / 5, qRgb((i * 37) & 255, (i * 37) & 255, (i * 37) & 255));
        } else if (std::string(c.sName) == "PPM plain with a comment, by hand") {
            sBytes = "P3\n# two by one\n2 1\n255\n255 0 0   0 128 255\n";
            c.source = QImage(2, 1, QImage::Format_RGB32);
            c.source.setPixel(0, 0, qRgb(255, 0, 0));
            c.source.setPixel(1, 0, qRgb(0, 128, 255));
        } else if (std::string(c.sName) == "PBM plain, by hand") {
            sBytes = "P1 3 2\n1 0 0\n0 1 1\n";
            c.source = QImage(3, 2, QImage::Format_RGB32);
            // In PBM a 1 is black, so the digits 1 0 0 0 1 1 make pixels 0, 4 and 5 black.
            for (int i = 0; i < 6; ++i) c.source.setPixel(i % 3, i / 3, (i == 0 || i >= 4) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        } else {
            sBytes = c.write(c.source);
        }
        // A failed ASSERT leaves the whole test, so the rows after this one don't run either.
        ASSERT_FALSE(sBytes.empty()) << "Qt wrote nothing";
        try {
            const host::PlainBitmap plain = decode(sBytes);
            // The sizes come first because largestDifference would read outside the picture if it
            // were smaller than the source.
            ASSERT_EQ(plain.lWidth, c.source.width());
            ASSERT_EQ(plain.lHeight, c.source.height());
            EXPECT_LE(largestDifference(plain, c.source), c.iTolerance);
            EXPECT_EQ(plain.sWarning, "");
        } catch (const Error& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
}

TEST(Formats, TiffIsShownUprightByItsOrientation) {
    // 8 x 4 stored, turned a quarter: the picture is 4 wide and 8 high, and its top-left is
    // the stored bottom-left.
    QImage stored(8, 4, QImage::Format_RGB32);
    stored.fill(qRgb(250, 250, 250));
    // A quarter turn clockwise moves stored (x, y) to (3 - y, x), so (0, 3) lands on (0, 0).
    stored.setPixel(0, 3, qRgb(255, 0, 0));
    const std::string sBytes = test::qtWritten(stored, "tiff", -1, QImageIOHandler::TransformationRotate90);
    const host::PlainBitmap plain = decode(sBytes);
    ASSERT_EQ(plain.lWidth, 4);
    ASSERT_EQ(plain.lHeight, 8);
    EXPECT_EQ(plain.bgr[2], 255) << "the red corner is at the top left";
    // The rest of the picture has 250 in green, so 0 here tells the red corner from its
    // surroundings.
    EXPECT_EQ(plain.bgr[1], 0);
    // A hand-made TIFF whose orientation says its rows run bottom to top.
    const host::PlainBitmap flipped = decode(test::tiffBytes(5, 3, 0, 0, 4));
    // The last of three rows of five starts at pixel 10, and 370 & 255 is 114. The picture is
    // grey, so one channel is enough.
    EXPECT_EQ(flipped.bgr[0], (10 * 37) & 255) << "the stored last row is the picture's first";
}

TEST(Formats, OnlyTheOnesListedReachQt) {
    const QImage image = test::patternImage(16, 16);
    for (const char* sFormat : {"icns", "wbmp", "xbm"}) {
        SCOPED_TRACE(sFormat);
        const std::string sBytes = test::qtWritten(image, sFormat);
        if (sBytes.empty()) continue;   // a plugin this Qt lacks
        // Qt is shown to read the bytes first, so the refusal below comes from the loader's own
        // list of formats and not from a file Qt can't open.
        QImage check;
        ASSERT_TRUE(check.loadFromData(reinterpret_cast<const uchar*>(sBytes.data()), static_cast<int>(sBytes.size())))
            << "Qt itself reads it";
        try {
            decode(sBytes);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.Number(), errors::kInvalidPicture) << e.what();
        }
    }
    // MNG has no writer: its signature alone.
    EXPECT_THROW(decode(std::string("\x8AMNG\r\n\x1A\n", 8) + std::string(40, '\0')), Error);
}

}  // namespace
}  // namespace tintorel
