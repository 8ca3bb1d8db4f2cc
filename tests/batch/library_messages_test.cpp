// Broken pictures of every format the libraries read: tintorel-batch prints its own one line
// (the error, or the warning of a picture that still loads) and no library adds one.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <algorithm>

#include "batch/batch_process.h"
#include "support/gif_bytes.h"
#include "support/png_bytes.h"

namespace tintorel {
namespace {

// The factors keep the gradient within a byte: x * 4 reaches 252 and y * 5 reaches 235.
std::string qtBytes(const char* sFormat) {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, 77));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, sFormat).write(image);
    return data.toStdString();
}

TEST(LibraryMessages, ABrokenPictureGivesOneLineOfOurOwn) {
    const test::TempFolder folder;
    const std::string sPng = test::pngBytes({40, 30, PNG_COLOR_TYPE_RGB, 8, false, false});
    std::string sBadCrc = sPng;
    // The four letters of the chunk type are followed by its data, so this flips bits in the third
    // data byte. The length stays right and the chunk's checksum no longer matches.
    sBadCrc[sPng.find("IDAT") + 6] ^= 0x55;
    const std::string sJpeg = qtBytes("JPEG");
    test::GifFrame gif;
    gif.aGlobal = {0xFF0000, 0x00FF00};
    gif.aPixels = {0, 1};   // two of four pixels
    // The '%' in sLine stands for the picture's path. An exit code of 1 goes with an error, 0 with
    // a warning about a picture that was still converted.
    struct Case {
        const char* sName;
        std::string sBytes;
        int iExit;
        const char* sLine;
    } aCases[] = {
        {"short.png", sPng.substr(0, sPng.size() / 2), 1, "cannot read '%': the file is truncated"},
        {"bad-checksum.png", sBadCrc, 1, "cannot read '%': the PNG is damaged"},
        {"cut-in-scan.jpg", sJpeg.substr(0, sJpeg.find("\xFF\xDA") + 60), 0, "warning: '%': the file is truncated"},
        {"noisy-scan.jpg", sJpeg.substr(0, sJpeg.find("\xFF\xDA") + 20) + std::string(300, '\x55') + "\xFF\xD9", 0,
         "warning: '%': the file is truncated"},
        {"short-pixels.gif", test::gifBytes(gif), 0, "warning: '%': the GIF's compressed pixels end early"},
    };
    // FF DA is the JPEG marker that starts a scan. The first JPEG stops soon after it; the second
    // keeps 20 bytes from it, then has 300 filler bytes and a proper end marker (FF D9), so its
    // data runs out although the file is closed correctly.
    for (Case& c : aCases) {
        const std::string sPath = folder / c.sName;
        test::writeFile(sPath, c.sBytes);
        const test::ProcessResult r = test::runBatch({sPath, folder / "out.bmp", "negative"});
        std::string sLine = c.sLine;
        sLine.replace(sLine.find('%'), 1, sPath);
        EXPECT_EQ(r.iExitCode, c.iExit) << c.sName << ": " << r.sErr;
        // Exactly one newline is the proof that no library printed a line of its own.
        EXPECT_EQ(std::count(r.sErr.begin(), r.sErr.end(), '\n'), 1) << c.sName << ": " << r.sErr;
        // rfind with position 0 matches at the start alone, so this checks a prefix, and the line
        // may go on after it.
        EXPECT_EQ(r.sErr.rfind("tintorel-batch: " + sLine, 0), 0u) << c.sName << ": " << r.sErr;
    }
}

TEST(LibraryMessages, AShortTiffGivesOneLineOfOurOwn) {
    if (!QImageReader::supportedImageFormats().contains("tiff")) GTEST_SKIP() << "Qt reads no TIFF here";
    const test::TempFolder folder;
    const std::string sTiff = qtBytes("TIFF");
    const std::string sPath = folder / "short.tif";
    // Two thirds of the bytes leave the start of the file in place and cut off its end.
    test::writeFile(sPath, sTiff.substr(0, sTiff.size() * 2 / 3));
    const test::ProcessResult r = test::runBatch({sPath, folder / "out.bmp", "negative"});
    EXPECT_EQ(r.iExitCode, 1) << r.sErr;
    // The whole of stderr is compared, so an extra line from a library fails the test here.
    EXPECT_EQ(r.sErr, "tintorel-batch: cannot read '" + sPath + "': the file is truncated\n");
}

}  // namespace
}  // namespace tintorel
