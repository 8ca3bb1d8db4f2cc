// The JPEG decoder against Qt's reader, which decoded JPEGs before it: the same libjpeg with
// the same settings (accurate integer IDCT, smooth upsampling), so every pixel must match.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cstdio>   // jpeglib.h needs FILE

#include <jpeglib.h>

#include <string>
#include <vector>

#include "host/qt/JpegDecoder.h"
#include "host/qt/QtPictureLoader.h"

namespace tintorel {
namespace {

// Each test builds its JPEG in memory with makeJpeg, some then splice in an Exif segment or cut
// bytes off, and both decoders read the same bytes. expectSamePicture compares sizes first, then
// the whole blue, green, red byte array. The damage tests find their cut or patch positions by
// searching for marker bytes, so they depend on the segment order that libjpeg and withOrientation
// write.
struct Shape {
    const char* pName;
    int iComponents;      // 1 grey, 3 colour, 4 CMYK
    int iH, iV;           // the first component's sampling factors: 1 1 is 4:4:4, 2 1 is 4:2:2
    bool bProgressive = false;
    int iRestartRows = 0;
};

// A JPEG of a picture with edges, gradients and grain, made with libjpeg here.
std::string makeJpeg(const Shape& s, int iWidth, int iHeight) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* pOut = nullptr;
    unsigned long ulSize = 0;
    jpeg_mem_dest(&info, &pOut, &ulSize);
    info.image_width = static_cast<JDIMENSION>(iWidth);
    info.image_height = static_cast<JDIMENSION>(iHeight);
    info.input_components = s.iComponents;
    info.in_color_space = s.iComponents == 1 ? JCS_GRAYSCALE : s.iComponents == 3 ? JCS_RGB : JCS_CMYK;
    // This picks the file's colour space and component table from in_color_space, so the input
    // format must be set before it, and sampling, progression and restarts after it, or they would
    // be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    // Only the first component is changed; the others keep 1 x 1. With 2 x 2 here, a colour file's
    // chroma has half the width and half the height.
    info.comp_info[0].h_samp_factor = s.iH;
    info.comp_info[0].v_samp_factor = s.iV;
    if (s.bProgressive) jpeg_simple_progression(&info);
    info.restart_in_rows = s.iRestartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(iWidth * s.iComponents));
    for (int y = 0; y < iHeight; ++y) {
        // The terms give a gradient, fine grain and an edge past the middle column, wrapped to a
        // byte. At width 64, x = 1, y = 0, c = 0 gives 3 + 9 = 12.
        for (int x = 0; x < iWidth; ++x)
            for (int c = 0; c < s.iComponents; ++c)
                row[static_cast<std::size_t>(x * s.iComponents + c)] =
                    static_cast<unsigned char>((x * (3 + c) + y * (5 - c) + ((x ^ y) & 7) * 9 + (x > iWidth / 2 ? 90 : 0)) & 0xFF);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    // pOut and ulSize are valid only once jpeg_finish_compress has flushed the output. The buffer
    // belongs to the caller: jpeg_destroy_compress leaves it alone, hence the separate free.
    std::string sOut(reinterpret_cast<const char*>(pOut), ulSize);
    jpeg_destroy_compress(&info);
    std::free(pOut);
    return sOut;
}

// The JPEG with an Exif segment holding orientation o put right after its start marker.
std::string withOrientation(const std::string& s, int o, bool bLittleEndian) {
    // The explicit length 8 keeps the embedded zero bytes. The last four bytes put the directory
    // at offset 8, right behind this header.
    std::string t = bLittleEndian ? std::string("II\x2A\0\x08\0\0\0", 8) : std::string("MM\0\x2A\0\0\0\x08", 8);
    const auto put16 = [&](int v) {
        const char a = static_cast<char>(v & 0xFF), b = static_cast<char>(v >> 8);
        t += bLittleEndian ? std::string{a, b} : std::string{b, a};
    };
    const auto put32 = [&](int v) {
        if (bLittleEndian) { put16(v & 0xFFFF); put16(v >> 16); } else { put16(v >> 16); put16(v & 0xFFFF); }
    };
    put16(2);                                                 // two entries: the width, then the orientation
    // A 16-bit value sits at the front of its 4-byte field in either byte order, so the value goes
    // first and the zero padding second.
    put16(0x0100); put16(3); put32(1); put16(99); put16(0);
    put16(0x0112); put16(3); put32(1); put16(o); put16(0);
    put32(0);                                                 // no further directory
    const std::string sBody = std::string("Exif\0\0", 6) + t;
    // The length counts its own two bytes but not the marker: 6 + 38 + 2 = 46. It is written high
    // byte first even when the Exif data is little-endian.
    const std::size_t uLength = sBody.size() + 2;
    return s.substr(0, 2) + "\xFF\xE1" + static_cast<char>(uLength >> 8) + static_cast<char>(uLength & 0xFF) + sBody + s.substr(2);
}

host::PlainBitmap qtDecode(const std::string& s) {
    QBuffer buffer;
    buffer.setData(QByteArray(s.data(), static_cast<qsizetype>(s.size())));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt's reader ignores the Exif orientation unless asked to apply it.
    reader.setAutoTransform(true);
    // A failed read gives a null image, which stays null here, so the result has size 0 x 0 and no
    // bytes.
    const QImage image = reader.read().convertToFormat(QImage::Format_RGB32);
    host::PlainBitmap plain;
    plain.lWidth = image.width();
    plain.lHeight = image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            plain.bgr.insert(plain.bgr.end(), {static_cast<std::uint8_t>(qBlue(c)), static_cast<std::uint8_t>(qGreen(c)),
                                               static_cast<std::uint8_t>(qRed(c))});
        }
    return plain;
}

host::PlainBitmap ourDecode(const std::string& s) {
    hostqt::QtPictureLoader loader;
    return loader.Decode(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

void expectSamePicture(const std::string& s) {
    const host::PlainBitmap ours = ourDecode(s), qt = qtDecode(s);
    // A failed ASSERT leaves only this helper; the calling test goes on with its next case.
    ASSERT_EQ(ours.lWidth, qt.lWidth);
    ASSERT_EQ(ours.lHeight, qt.lHeight);
    EXPECT_TRUE(ours.bgr == qt.bgr);
}

// Other tests pick entries by index (0, 4, 5 and 6), so add new shapes at the end.
const Shape kShapes[] = {
    {"4:2:0", 3, 2, 2},
    {"4:2:2", 3, 2, 1},
    {"4:4:4", 3, 1, 1},
    {"4:4:0", 3, 1, 2},
    {"progressive 4:2:0", 3, 2, 2, true},
    {"restart markers", 3, 2, 2, false, 1},
    {"grey", 1, 1, 1},
    {"grey progressive", 1, 1, 1, true},
    {"CMYK", 4, 1, 1},
};

// 37 x 23 ends inside a block in both directions, 64 x 48 fills whole 16 x 16 units, and 1 x 1 is
// nearly all padding.
TEST(JpegDecoder, EveryShapeGivesQtsPixels) {
    for (const Shape& s : kShapes)
        for (const auto& [w, h] : {std::pair{37, 23}, std::pair{64, 48}, std::pair{1, 1}}) {
            SCOPED_TRACE(std::string(s.pName) + " " + std::to_string(w) + " x " + std::to_string(h));
            expectSamePicture(makeJpeg(s, w, h));
        }
}

// The offset of the first marker after the first scan's header: where its coded data ends.
std::size_t firstScanEnd(const std::string& s) {
    std::size_t i = s.find("\xFF\xDA") + 2;
    // The scan header's length includes its own two bytes, so adding it lands on the first coded
    // byte. The loop then steps over FF 00, a stuffed data byte, and FF D0 to FF D7, the restart
    // markers, which both belong to the scan.
    i += static_cast<std::size_t>(static_cast<unsigned char>(s[i]) << 8 | static_cast<unsigned char>(s[i + 1]));
    while (!(s[i] == '\xFF' && s[i + 1] != '\0' && (s[i + 1] < '\xD0' || s[i + 1] > '\xD7'))) ++i;
    return i;
}

TEST(JpegDecoder, DataCutShortFillsInAsQtDidWithTheWarning) {
    for (const Shape& s : {kShapes[0], kShapes[4], kShapes[5], kShapes[6]}) {
        SCOPED_TRACE(s.pName);
        const std::string sWhole = makeJpeg(s, 64, 48);
        const std::string sCut = sWhole.substr(0, firstScanEnd(sWhole) - 30);   // inside the first scan
        expectSamePicture(sCut);
        // Capturing starts after the comparison, so only the loader's own output is checked: the
        // warning must arrive in sWarning and not on stderr.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ourDecode(sCut).sWarning, hostqt::checks::kFilledIn);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(ourDecode(sWhole).sWarning, "");
    }
}

TEST(JpegDecoder, ATableCutShortIsRefusedAsQtDid) {
    // A progressive file's tables between scans: libjpeg can't read on, neither reader shows a picture.
    const std::string sWhole = makeJpeg(kShapes[4], 64, 48);
    const std::size_t uTable = sWhole.find("\xFF\xC4", firstScanEnd(sWhole));
    ASSERT_NE(uTable, std::string::npos);
    // Ten bytes keep the marker (2), the length (2), the table's class byte (1) and 5 of its 16
    // code counts, so the cut falls inside the table.
    const std::string sCut = sWhole.substr(0, uTable + 10);
    EXPECT_TRUE(qtDecode(sCut).bgr.empty());
    testing::internal::CaptureStderr();
    try {
        (void)ourDecode(sCut);
        ADD_FAILURE() << "loaded";
    } catch (const Error& e) {
        EXPECT_STREQ(e.Description(), "Invalid picture");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");   // libjpeg's message stays with the loader
}

TEST(JpegDecoder, EveryExifOrientationTurnsThePictureAsQtDid) {
    // The sides differ, so orientations 5 to 8, which swap them, also show in the size: 37 x 23
    // becomes 23 x 37.
    const std::string sPlain = makeJpeg(kShapes[0], 37, 23);
    for (const bool bLittle : {true, false})
        for (int o = 0; o <= 9; ++o) {   // 0 and 9 are out of range: no turn
            SCOPED_TRACE(std::to_string(o) + (bLittle ? " II" : " MM"));
            const std::string s = withOrientation(sPlain, o, bLittle);
            EXPECT_EQ(hostqt::JpegOrientation({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}),
                      o >= 1 && o <= 8 ? o : 1);
            expectSamePicture(s);
        }
}

TEST(JpegDecoder, BrokenExifSegmentsLeaveThePictureUnturned) {
    const std::string s = withOrientation(makeJpeg(kShapes[0], 8, 8), 6, true);
    // Skips "Exif" and its two zero bytes to reach the byte order mark; every uAt below counts
    // from there.
    const std::size_t uTiff = s.find("Exif") + 6;
    const auto orientation = [](const std::string& b) {
        return hostqt::JpegOrientation({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
    };
    struct Case {
        const char* pName;
        std::size_t uAt;
        std::string sBytes;
    };
    // The values are little-endian, matching the segment built above. The orientation entry starts
    // at 8 (header) + 2 (entry count) + 12 (width entry) = 22, with its type at 24 and its value
    // count at 26.
    const Case cases[] = {
        {"byte order", 0, "XX"},
        {"magic number", 2, std::string("\x2B", 1)},
        {"directory beyond the segment", 4, std::string("\xF0\0\0\0", 4)},
        {"directory going backwards", 4, std::string("\x02\0\0\0", 4)},
        {"orientation of type long", 8 + 2 + 12 + 2, std::string("\x04\0", 2)},
        {"orientation with two values", 8 + 2 + 12 + 4, std::string("\x02\0\0\0", 4)},
    };
    // The undamaged segment must read as 6, otherwise the 1 expected from each case would prove
    // nothing.
    EXPECT_EQ(orientation(s), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        std::string b = s;
        // The replacement has the same length as what it overwrites, so the segment length and all
        // later offsets stay right.
        b.replace(uTiff + c.uAt, c.sBytes.size(), c.sBytes);
        EXPECT_EQ(orientation(b), 1);
        expectSamePicture(b);
    }
    EXPECT_EQ(orientation(s.substr(0, uTiff + 20)), 1);   // the segment claims more than the file holds
}

}  // namespace
}  // namespace tintorel
