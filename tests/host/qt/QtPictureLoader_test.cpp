/*
 * Checks which pixels and which error numbers come out when picture files are opened through the
 * Qt loader. A test puts files into a folder of its own, made by SaveBitmapFile, by Qt's writers
 * or from bytes laid out by hand, then opens them by name. Opening registers a loader for just
 * that call and turns the loaded picture into a 24-bit section, whose channels the tests read with
 * the bottom row first. A refusal travels as an exception, which the fixture can turn into its
 * number for comparison.
 */
#include "host/qt/QtPictureLoader.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/core/Error.h"
#include "pixel/bmp_file.h"
#include "pixel/cDIBSection.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("tintorel-loader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string path(const std::string& sName) const { return (m_folder / sName).string(); }
    void write(const std::string& sName, const std::string& sBytes) const {
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before a test opens it.
        std::ofstream(path(sName), std::ios::binary) << sBytes;
    }
    // Loads the way a document does: the loader, then a 24-bit copy in a pixel buffer.
    cDIBSection open(const std::string& sName) const {
        hostqt::QtPictureLoader loader;
        // The loader is a local object, so its registration has to end on both ways out; otherwise
        // the global pointer would outlive it.
        host::SetPictureLoader(&loader);
        cDIBSection c;
        try {
            const host::Picture picture = host::LoadPicture(path(sName));
            c.CreateFromPicture(picture);
        } catch (...) {
            host::SetPictureLoader(nullptr);
            throw;
        }
        host::SetPictureLoader(nullptr);
        return c;
    }
    // 0 stands for a file that opened. An exception that isn't an Error passes through and fails
    // the test.
    std::int32_t errorOf(const std::string& sName) const {
        try {
            open(sName);
        } catch (const Error& e) {
            EXPECT_FALSE(std::string(e.what()).empty());
            return e.Number();
        }
        return 0;
    }
    std::filesystem::path m_folder;
};

std::string gifBytes() {
    // 2 x 1, two frames. Frame 1: red, then palette index 1 marked transparent; frame 2: blue, red.
    const unsigned char b[] = {
        'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0,
        255, 0, 0, 0, 0, 255,                                            // colours 0 red, 1 blue
        0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
        0x21, 0xF9, 4, 0x01, 10, 0, 1, 0,                                // transparent index 1
        0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0,             // pixels 0, 1
        0x21, 0xF9, 4, 0x00, 10, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x0C, 0x0A, 0,             // pixels 1, 0
        0x3B};
    // The length is given because the data holds zero bytes, at the first of which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

TEST_F(LoaderTest, BitmapFilesLoadExactlyWhateverTheirName) {
    // Seven pixels take 21 bytes and a bitmap row is padded to 24, so a mistake in the padding
    // would shift the rows.
    const cDIBSection cSource = test::makeNoisePicture(7, 5, 3);
    SaveBitmapFile(cSource, path("a.bmp"));
    std::filesystem::copy_file(path("a.bmp"), path("a.dib"));
    std::filesystem::copy_file(path("a.bmp"), path("a.jpg"));   // the content decides
    for (const char* sName : {"a.bmp", "a.dib", "a.jpg"}) {
        const cDIBSection c = open(sName);
        EXPECT_EQ(test::firstDifferences(c, cSource), "") << sName;
    }
}

TEST_F(LoaderTest, OtherDepthsBecome24Bits) {
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(10, 20, 30), qRgb(200, 100, 50)});
    indexed.fill(0);
    indexed.setPixel(2, 0, 1);   // display top row, right
    ASSERT_TRUE(indexed.save(QString::fromStdString(path("p.bmp")), "BMP"));
    ASSERT_TRUE(indexed.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(path("p.png")), "PNG"));
    for (const char* sName : {"p.bmp", "p.png"}) {
        const cDIBSection c = open(sName);
        ASSERT_EQ(c.Width(), 3) << sName;
        // Channels lie in the order blue, green, red, so qRgb(10, 20, 30) has 30 in channel 0.
        // Display row y of this picture, 2 high, is memory row 1 - y, which puts the pixel set at
        // (2, 0) at (2, 1).
        EXPECT_EQ(test::at(c, 0, 0, 0), 30) << sName;
        EXPECT_EQ(test::at(c, 0, 0, 2), 10) << sName;
        EXPECT_EQ(test::at(c, 2, 1, 0), 50) << sName << ": top row is the last memory row";
        EXPECT_EQ(test::at(c, 2, 1, 1), 100) << sName;
        EXPECT_EQ(test::at(c, 2, 1, 2), 200) << sName;
    }
}

TEST_F(LoaderTest, AnimatedGifGivesItsFirstFrameWithTransparencyOverBlack) {
    write("anim.gif", gifBytes());
    const cDIBSection c = open("anim.gif");
    ASSERT_EQ(c.Width(), 2);
    ASSERT_EQ(c.Height(), 1);
    // Red here marks the first frame, since the second starts with blue. The transparent index is
    // blue in the palette, so a loader that ignored transparency would give 255 in channel 0 of
    // the next pixel.
    EXPECT_EQ(test::at(c, 0, 0, 2), 255);
    EXPECT_EQ(test::at(c, 0, 0, 0), 0);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(test::at(c, 1, 0, ch), 0) << "transparent is black";
}

TEST_F(LoaderTest, JpegWithExifOrientationIsTurned) {
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(qRgb(250, 250, 250));
    QImageWriter writer(QString::fromStdString(path("turned.jpg")), "JPEG");
    // The stored picture is 8 x 4 and the turn is recorded beside it, so a loader that ignored the
    // orientation would report 8 x 4 below.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(image));
    const cDIBSection c = open("turned.jpg");
    EXPECT_EQ(c.Width(), 4);
    EXPECT_EQ(c.Height(), 8);
    EXPECT_NEAR(test::at(c, 1, 1, 1), 250, 3);
}

TEST_F(LoaderTest, FailuresAreNumberedErrors) {
    write("garbage.bmp", std::string(300, '\x5A'));
    write("empty.gif", "");
    std::filesystem::create_directory(path("folder.bmp"));
    // A bitmap header claiming 100000 x 100000 pixels, with no pixel data behind it.
    std::string sHuge = "BM" + std::string(52, '\0');
    // The 54 bytes are a 14-byte file header and a 40-byte info header, so the pixels would start
    // right where the file ends.
    sHuge[10] = 54;
    sHuge[14] = 40;
    const std::int32_t lSide = 100000;
    // memcpy writes the machine's own byte order, which is the file's order on a little-endian
    // host.
    std::memcpy(&sHuge[18], &lSide, 4);
    std::memcpy(&sHuge[22], &lSide, 4);
    sHuge[26] = 1;
    sHuge[28] = 24;
    write("huge.bmp", sHuge);
    EXPECT_EQ(errorOf("missing.bmp"), errors::kFileNotFound);
    EXPECT_EQ(errorOf("folder.bmp"), errors::kFileAccess);
    EXPECT_EQ(errorOf("garbage.bmp"), errors::kInvalidPicture);
    EXPECT_EQ(errorOf("empty.gif"), errors::kInvalidPicture);
    // Such a file is both too large and cut short, and here any error number will do.
    EXPECT_NE(errorOf("huge.bmp"), 0);
}

TEST_F(LoaderTest, TruncatedFilesNeverCrash) {
    SaveBitmapFile(test::makeNoisePicture(16, 16, 3), path("whole.bmp"));
    std::ifstream in(path("whole.bmp"), std::ios::binary);
    const std::string sBitmap(std::istreambuf_iterator<char>(in), {});
    for (const std::string& sBytes : {sBitmap, gifBytes()})
        for (std::size_t uCut : {std::size_t(1), std::size_t(14), std::size_t(30), sBytes.size() / 2, sBytes.size() - 1}) {
            // The name has no extension, so nothing but the content can tell the format. The GIF's
            // 85 bytes are cut to 1, 14, 30, 42 and 84, the last of which lacks just the trailer.
            write("cut", sBytes.substr(0, uCut));
            try {
                // Both outcomes are accepted, a refusal or a picture, but a load that succeeds
                // must not hand back an empty section.
                EXPECT_TRUE(open("cut").HasPixels()) << "a picture that loads has pixels";
            } catch (const Error&) {
                // refused with a reason: fine
            }
        }
}

}  // namespace
}  // namespace tintorel
