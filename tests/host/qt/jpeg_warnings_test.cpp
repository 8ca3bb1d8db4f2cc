// JPEG data that ends before the picture does: libjpeg's warning becomes the loader's
// truncation warning, for the load that met it and no other, whichever thread loads.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/qt/QtPictureLoader.h"

namespace tintorel {
namespace {

std::string jpegBytes(int iWidth, int iHeight) {
    QImage image(iWidth, iHeight, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 90));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "JPEG").write(image);
    return data.toStdString();
}

// The JPEG with the size in its frame header changed: its data then covers a corner only,
// and the file still ends with its end marker.
std::string claimingSize(std::string s, int iWidth, int iHeight) {
    const std::size_t uFrame = s.find("\xFF\xC0");
    s[uFrame + 5] = static_cast<char>(iHeight >> 8);
    s[uFrame + 6] = static_cast<char>(iHeight & 0xFF);
    s[uFrame + 7] = static_cast<char>(iWidth >> 8);
    s[uFrame + 8] = static_cast<char>(iWidth & 0xFF);
    return s;
}

host::PlainBitmap decode(hostqt::QtPictureLoader& loader, const std::string& s) {
    return loader.Decode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(JpegWarnings, DataEndingBeforeThePictureGivesTheTruncationWarning) {
    hostqt::QtPictureLoader loader;
    const std::string sWhole = jpegBytes(16, 8);
    EXPECT_EQ(decode(loader, sWhole).sWarning, "");
    const host::PlainBitmap plain = decode(loader, claimingSize(sWhole, 2000, 1500));
    EXPECT_EQ(plain.lWidth, 2000);
    EXPECT_EQ(plain.lHeight, 1500);
    EXPECT_NE(plain.sWarning.find("truncated"), std::string::npos) << plain.sWarning;
    EXPECT_EQ(loader.Warning(), plain.sWarning);
    EXPECT_EQ(decode(loader, sWhole).sWarning, "");
    EXPECT_EQ(loader.Warning(), "");
}

TEST(JpegWarnings, LoadsOnSeveralThreadsKeepTheirOwn) {
    hostqt::QtPictureLoader loader;   // one loader, as a program installs it
    const std::string sWhole = jpegBytes(16, 8), sShort = claimingSize(sWhole, 64, 64);
    const auto run = [&](const std::string& s, bool bWarned, int& iWrong) {
        for (int i = 0; i < 40; ++i) {
            const host::PlainBitmap plain = decode(loader, s);
            if (plain.sWarning.empty() == bWarned || loader.Warning() != plain.sWarning) ++iWrong;
        }
    };
    int iWrongWhole = 0, iWrongShort = 0;
    std::thread whole(run, std::cref(sWhole), false, std::ref(iWrongWhole));
    std::thread cut(run, std::cref(sShort), true, std::ref(iWrongShort));
    whole.join();
    cut.join();
    EXPECT_EQ(iWrongWhole, 0);
    EXPECT_EQ(iWrongShort, 0);
}

}  // namespace
}  // namespace tintorel
