#pragma once

// Files of the formats Qt's readers decode, made in memory: by Qt's writers, or by hand where
// Qt writes none (TGA) or a test needs a shape of its own. Header-only, for the tests and the
// fuzz seeds.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstdint>
#include <string>

namespace tintorel::test {

// A small picture with a different colour at every pixel.
inline QImage patternImage(int iWidth, int iHeight) {
    QImage image(iWidth, iHeight, QImage::Format_RGB32);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) image.setPixel(x, y, qRgb(40 * x + 7, 60 * y + 11, (x * 31 + y * 17) % 256));
    return image;
}

// The file Qt's writer makes of image; "" when it can't.
inline std::string qtWritten(const QImage& image, const char* sFormat, int iQuality = -1,
                             QImageIOHandler::Transformations eTurn = QImageIOHandler::TransformationNone) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, sFormat);
    writer.setQuality(iQuality);
    writer.setTransformation(eTurn);
    if (!writer.write(image)) return {};
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

inline void put16le(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32le(std::string& s, std::uint32_t v) {
    put16le(s, v & 0xFFFF);
    put16le(s, v >> 16);
}

// An uncompressed true-colour TGA of image, 24 or 32 bits (alpha from the image), stored
// bottom-up as most writers do or top-down, with or without the footer of TGA 2.0.
inline std::string tgaBytes(const QImage& image, int iDepth, bool bTopDown, bool bFooter) {
    std::string s(2, '\0');
    s += '\x02';
    s += std::string(9, '\0');
    put16le(s, static_cast<std::uint32_t>(image.width()));
    put16le(s, static_cast<std::uint32_t>(image.height()));
    s += static_cast<char>(iDepth);
    s += static_cast<char>((bTopDown ? 0x20 : 0) | (iDepth == 32 ? 8 : 0));
    for (int i = 0; i < image.height(); ++i) {
        const int y = bTopDown ? i : image.height() - 1 - i;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            s += static_cast<char>(qBlue(c));
            s += static_cast<char>(qGreen(c));
            s += static_cast<char>(qRed(c));
            if (iDepth == 32) s += static_cast<char>(qAlpha(c));
        }
    }
    if (bFooter) {
        s.append(8, '\0');
        s.append("TRUEVISION-XFILE.");
        s.push_back('\0');
    }
    return s;
}

// A TIFF directory entry of one value, little-endian (type 3 short, 4 long).
inline void tiffEntry(std::string& s, std::uint32_t uTag, std::uint32_t uType, std::uint32_t uCount, std::uint32_t uValue) {
    put16le(s, uTag);
    put16le(s, uType);
    put32le(s, uCount);
    put32le(s, uValue);
}

// A little-endian, uncompressed, 8-bit grey TIFF of iWidth x iHeight in one strip, written by
// hand so that a test can give any field the value it wants: tiles (uTileSide > 0, one tile
// of that side), or a strip byte count other than the pixels'.
inline std::string tiffBytes(std::uint32_t uWidth, std::uint32_t uHeight, std::uint32_t uTileSide = 0,
                             std::uint32_t uByteCount = 0, std::uint32_t uOrientation = 1) {
    const bool bTiled = uTileSide > 0;
    const std::uint32_t uPixels = bTiled ? uTileSide * uTileSide : uWidth * uHeight;
    const std::uint32_t uStored = uPixels < 4096 ? uPixels : 4096;
    const std::uint32_t uEntries = bTiled ? 11 : 10;
    const std::uint32_t uData = 8 + 2 + 12 * uEntries + 4;
    const std::uint32_t uCount = uByteCount != 0 ? uByteCount : uPixels;
    std::string s = "II*";
    s += '\0';
    put32le(s, 8);
    put16le(s, uEntries);
    tiffEntry(s, 256, 4, 1, uWidth);
    tiffEntry(s, 257, 4, 1, uHeight);
    tiffEntry(s, 258, 3, 1, 8);
    tiffEntry(s, 259, 3, 1, 1);    // no compression
    tiffEntry(s, 262, 3, 1, 1);    // black is zero
    if (!bTiled) tiffEntry(s, 273, 4, 1, uData);
    tiffEntry(s, 274, 3, 1, uOrientation);
    tiffEntry(s, 277, 3, 1, 1);
    if (bTiled) {
        tiffEntry(s, 322, 4, 1, uTileSide);
        tiffEntry(s, 323, 4, 1, uTileSide);
        tiffEntry(s, 324, 4, 1, uData);
        tiffEntry(s, 325, 4, 1, uCount);
    } else {
        tiffEntry(s, 278, 4, 1, uHeight);
        tiffEntry(s, 279, 4, 1, uCount);
    }
    put32le(s, 0);   // no next directory
    for (std::uint32_t i = 0; i < uStored; ++i) s += static_cast<char>((i * 37) & 0xFF);
    return s;
}

}  // namespace tintorel::test
