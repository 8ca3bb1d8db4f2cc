// The JPEG encoder against Qt's writer, which made JPEGs before it: the same libjpeg at the
// same settings, so both files hold the same coded data and decode to the same pixels.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/core/Error.h"
#include "host/qt/JpegEncoder.h"
#include "host/qt/QtPictureLoader.h"

namespace tintorel {
namespace {

// Rows of blue, green, red padded to 4 bytes, the bottom row first, as the engine holds them.
struct Picture {
    int iWidth, iHeight;
    std::size_t uRowBytes;
    std::vector<std::uint8_t> bytes;
};

Picture makePicture(int iWidth, int iHeight) {
    Picture p{iWidth, iHeight, (static_cast<std::size_t>(iWidth) * 3 + 3) & ~std::size_t{3}, {}};
    p.bytes.resize(p.uRowBytes * static_cast<std::size_t>(iHeight));
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
            for (int c = 0; c < 3; ++c)
                p.bytes[p.uRowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x * 3 + c)] =
                    static_cast<std::uint8_t>((x * (2 + c) + y * (7 - 2 * c) + ((x * y) & 15) * 5) & 0xFF);
    return p;
}

std::string qtJpeg(const Picture& p, int iQuality) {
    // The top row first for Qt: memory row 0 of the picture is its bottom row.
    const QImage bottomUp(p.bytes.data(), p.iWidth, p.iHeight, static_cast<qsizetype>(p.uRowBytes), QImage::Format_BGR888);
    const QImage image = bottomUp.mirrored(false, true);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(iQuality);
    EXPECT_TRUE(writer.write(image));
    return data.toStdString();
}

host::PlainBitmap decode(const std::string& s) {
    hostqt::QtPictureLoader loader;
    return loader.Decode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(JpegEncoder, DecodesToWhatQtsWriterMade) {
    for (const auto& [w, h] : {std::pair{61, 35}, std::pair{64, 64}, std::pair{1, 1}, std::pair{3, 200}})
        for (const int iQuality : {1, 50, 90, 100}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " at " + std::to_string(iQuality));
            const Picture p = makePicture(w, h);
            const std::vector<std::uint8_t> ours =
                hostqt::EncodeJpeg({p.bytes.data(), w, h, p.uRowBytes, true}, iQuality, 1);
            const std::string sOurs(ours.begin(), ours.end()), sQt = qtJpeg(p, iQuality);
            const host::PlainBitmap a = decode(sOurs), b = decode(sQt);
            ASSERT_EQ(a.lWidth, w);
            ASSERT_EQ(a.lHeight, h);
            EXPECT_TRUE(a.bgr == b.bgr);
            EXPECT_EQ(sOurs.substr(sOurs.find("\xFF\xDA")), sQt.substr(sQt.find("\xFF\xDA")));   // the headers before may differ
        }
}

TEST(JpegEncoder, TopDownRowsGiveTheSamePicture) {
    const Picture p = makePicture(40, 24);
    std::vector<std::uint8_t> topDown(p.bytes.size());
    for (int y = 0; y < p.iHeight; ++y)
        std::copy_n(p.bytes.data() + p.uRowBytes * static_cast<std::size_t>(p.iHeight - 1 - y), p.uRowBytes,
                    topDown.data() + p.uRowBytes * static_cast<std::size_t>(y));
    EXPECT_EQ(hostqt::EncodeJpeg({p.bytes.data(), 40, 24, p.uRowBytes, true}, 90, 1),
              hostqt::EncodeJpeg({topDown.data(), 40, 24, p.uRowBytes, false}, 90, 1));
}

// Strips coded on several threads and joined by restart markers: the same pixels as one
// pass, bottom-up or top-down, for heights that end inside a block row and strips of every
// count up to the threads; short pictures stay one pass.
TEST(JpegEncoder, StripsOnThreadsDecodeToTheSamePixels) {
    for (const auto& [w, h] : {std::pair{61, 300}, std::pair{640, 129}, std::pair{17, 1000}, std::pair{200, 127}})
        for (const bool bBottomUp : {true, false})
            for (const int iThreads : {2, 3, 7}) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (bBottomUp ? " bottom-up" : " top-down") +
                             " on " + std::to_string(iThreads));
                const Picture p = makePicture(w, h);
                const hostqt::BgrPixels pixels{p.bytes.data(), w, h, p.uRowBytes, bBottomUp};
                const std::vector<std::uint8_t> one = hostqt::EncodeJpeg(pixels, 90, 1);
                const std::vector<std::uint8_t> many = hostqt::EncodeJpeg(pixels, 90, iThreads);
                const host::PlainBitmap a = decode(std::string(one.begin(), one.end()));
                const host::PlainBitmap b = decode(std::string(many.begin(), many.end()));
                ASSERT_EQ(b.lWidth, w);
                ASSERT_EQ(b.lHeight, h);
                EXPECT_TRUE(a.bgr == b.bgr);
                const bool bSplit = std::string(many.begin(), many.end()).find("\xFF\xDD") != std::string::npos;
                EXPECT_EQ(bSplit, (h + 15) / 16 >= 16) << "split into strips only when each holds 8 block rows";
            }
}

TEST(JpegEncoder, ANullPictureIsAnError) {
    EXPECT_THROW((void)hostqt::EncodeJpeg({nullptr, 0, 0, 0, true}, 90, 1), Error);
}

}  // namespace
}  // namespace tintorel
