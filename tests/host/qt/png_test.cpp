// PNG decoding: every colour type, depth and interlacing gives the picture Qt's reader gives,
// drawn over black; damaged files are refused with nothing printed by the library.
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/core/Error.h"
#include "host/qt/QtPictureLoader.h"
#include "support/png_bytes.h"

namespace tintorel {
namespace {

using test::PngShape;

host::PlainBitmap decode(const std::string& sBytes, std::int64_t lMaxPixels = hostqt::kMaxPicturePixels) {
    hostqt::QtPictureLoader loader(lMaxPixels);
    return loader.Decode(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
}

// Qt's reading of the same file, drawn over black as the loader did it with Qt.
std::vector<std::uint8_t> qtBgr(const std::string& sBytes) {
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(sBytes.data()), static_cast<int>(sBytes.size()), "PNG");
    QImage canvas(image.size(), QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter(&canvas).drawImage(0, 0, image);
    std::vector<std::uint8_t> out;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            const QRgb c = canvas.pixel(x, y);
            out.insert(out.end(), {static_cast<std::uint8_t>(qBlue(c)), static_cast<std::uint8_t>(qGreen(c)),
                                   static_cast<std::uint8_t>(qRed(c))});
        }
    return out;
}

// Runs f with the process's stderr going to a file, and gives what was written there.
template <class F>
std::string stderrOf(F f) {
    std::fflush(stderr);
    const int iSaved = ::dup(2);
    std::FILE* pFile = std::tmpfile();
    ::dup2(::fileno(pFile), 2);
    f();
    std::fflush(stderr);
    ::dup2(iSaved, 2);
    ::close(iSaved);
    std::string s;
    std::rewind(pFile);
    for (int c; (c = std::fgetc(pFile)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(pFile);
    return s;
}

TEST(Png, EveryColourTypeAndDepthGivesQtsPicture) {
    struct Type {
        int iColourType;
        std::vector<int> aDepths;
    } const aTypes[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}}, {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}}, {PNG_COLOR_TYPE_RGB, {8, 16}},
        {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}},    {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}},
    };
    unsigned uSeed = 0;
    for (const Type& type : aTypes)
        for (int iDepth : type.aDepths)
            for (bool bInterlaced : {false, true})
                for (bool bTransparency : {false, true}) {
                    const bool bAlpha = type.iColourType & PNG_COLOR_MASK_ALPHA;
                    if (bTransparency && bAlpha) continue;
                    const PngShape shape{13, 9, type.iColourType, iDepth, bInterlaced, bTransparency};
                    const std::string sBytes = test::pngBytes(shape, ++uSeed);
                    const host::PlainBitmap plain = decode(sBytes);
                    SCOPED_TRACE("colour type " + std::to_string(type.iColourType) + ", " + std::to_string(iDepth) +
                                 " bits" + (bInterlaced ? ", interlaced" : "") + (bTransparency ? ", tRNS" : ""));
                    EXPECT_EQ(plain.lWidth, 13);
                    EXPECT_EQ(plain.lHeight, 9);
                    EXPECT_EQ(plain.sWarning, "");
                    if (type.iColourType == PNG_COLOR_TYPE_RGB && iDepth == 16 && bTransparency) {
                        // Qt takes these samples for RGBA; its transparent colour matches none
                        // of them, so the picture is the one without the tRNS chunk.
                        const PngShape opaque{13, 9, type.iColourType, iDepth, bInterlaced, false};
                        EXPECT_EQ(plain.bgr, decode(test::pngBytes(opaque, uSeed)).bgr);
                    } else if (iDepth == 16 && (bAlpha || bTransparency)) {
                        // Qt rounds twice on the way from 16 bits with alpha to 8: one apart at most.
                        const std::vector<std::uint8_t> aQt = qtBgr(sBytes);
                        ASSERT_EQ(plain.bgr.size(), aQt.size());
                        for (std::size_t i = 0; i < aQt.size(); ++i) EXPECT_NEAR(plain.bgr[i], aQt[i], 1) << i;
                    } else {
                        EXPECT_EQ(plain.bgr, qtBgr(sBytes));
                    }
                }
}

TEST(Png, DamagedFilesAreRefusedAndTheLibraryPrintsNothing) {
    const std::string sGood = test::pngBytes({40, 30, PNG_COLOR_TYPE_RGB, 8, false, false});
    const std::size_t uData = sGood.find("IDAT");
    std::string sBadCrc = sGood;
    sBadCrc[uData + 6] = static_cast<char>(sBadCrc[uData + 6] ^ 0x55);
    // 20000 x 20000 in the header, with its checksum mended, and only 40 x 30 pixels.
    std::string sHuge = sGood;
    for (std::size_t i : {std::size_t{16}, std::size_t{20}}) {
        sHuge[i + 2] = static_cast<char>(20000 >> 8);
        sHuge[i + 3] = static_cast<char>(20000 & 0xFF);
    }
    const uLong uCrc = crc32(0, reinterpret_cast<const Bytef*>(sHuge.data() + 12), 17);
    for (int i = 0; i < 4; ++i) sHuge[29 + i] = static_cast<char>(uCrc >> (24 - 8 * i) & 0xFF);
    struct Case {
        const char* sName;
        std::string sBytes;
        std::int32_t lError;
        const char* sText;
    } const aCases[] = {
        {"cut in the header", sGood.substr(0, 20), errors::kInvalidPicture, "the file is truncated"},
        {"cut in the pixels", sGood.substr(0, uData + 20), errors::kInvalidPicture, "the file is truncated"},
        {"pixels with a bad checksum", sBadCrc, errors::kInvalidPicture, "the PNG is damaged"},
        {"more pixels than the limit", sHuge, errors::kOutOfMemory, "too large"},
    };
    for (const Case& c : aCases) {
        const std::string sPrinted = stderrOf([&] {
            try {
                decode(c.sBytes, 100'000'000);
                ADD_FAILURE() << c.sName << ": loaded";
            } catch (const Error& e) {
                EXPECT_EQ(e.Number(), c.lError) << c.sName;
                EXPECT_NE(std::string(e.what()).find(c.sText), std::string::npos) << c.sName << ": " << e.what();
            }
        });
        EXPECT_EQ(sPrinted, "") << c.sName;
    }
}

}  // namespace
}  // namespace tintorel
