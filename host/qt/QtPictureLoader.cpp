#include "host/qt/QtPictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/core/Error.h"
#include "host/core/gdi.h"

namespace tintorel::hostqt {
namespace {

[[noreturn]] void fail(std::int32_t lNumber, const std::string& sDescription) {
    throw Error(lNumber, kAppName, sDescription);
}
[[noreturn]] void invalid(const std::string& sWhy) { fail(errors::kInvalidPicture, sWhy); }
[[noreturn]] void truncated() { invalid("the file is truncated"); }

void checkSize(std::int64_t lWidth, std::int64_t lHeight, std::int64_t lMaxPixels) {
    if (lWidth <= 0 || lHeight <= 0) invalid("the picture has a width or height of 0 or less");
    if (lWidth * lHeight > lMaxPixels) {
        std::string s = "the picture is too large to open: ";
        s.append(std::to_string(lWidth)).append(" x ").append(std::to_string(lHeight));
        s.append(" pixels, more than ").append(std::to_string(lMaxPixels / 1'000'000)).append(" megapixels");
        fail(errors::kOutOfMemory, s);
    }
}

// Bounds-checked little- and big-endian reads; every offset is checked by the caller.
struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint32_t u16(std::size_t i) const { return std::uint32_t(p[i]) | std::uint32_t(p[i + 1]) << 8; }
    std::uint32_t u32(std::size_t i) const { return u16(i) | u16(i + 2) << 16; }
    std::uint32_t be16(std::size_t i) const { return std::uint32_t(p[i]) << 8 | std::uint32_t(p[i + 1]); }
    bool has(std::size_t uFrom, std::size_t uCount) const { return uFrom <= n && uCount <= n - uFrom; }
};

// --- Windows bitmaps -----------------------------------------------------------------------

[[noreturn]] void badIndex(std::uint32_t uIndex, std::uint32_t uColours) {
    std::string s = "a pixel refers to colour ";
    s.append(std::to_string(uIndex)).append(" of a palette of ").append(std::to_string(uColours));
    invalid(s);
}

// Walks run-length encoded pixels (8 or 4 bits) without drawing them: every run stays inside
// its row and the picture, every colour index inside the palette, and the data ends with its
// end-of-bitmap code or with the last row.
void checkRunLength(const Bytes& b, std::size_t uPos, std::int64_t lWidth, std::int64_t lHeight, int iBits,
                    std::uint32_t uColours) {
    const auto checkIndex = [&](std::uint32_t uByte, std::int64_t lCount) {
        const std::uint32_t aIndex[2] = {iBits == 8 ? uByte : uByte >> 4, iBits == 8 ? uByte : uByte & 15};
        for (std::int64_t i = 0; i < std::min<std::int64_t>(lCount, 2); ++i)
            if (aIndex[i] >= uColours) badIndex(aIndex[i], uColours);
    };
    std::int64_t x = 0, y = 0;
    while (y < lHeight) {
        if (!b.has(uPos, 2)) truncated();
        const std::uint32_t uFirst = b.p[uPos], uSecond = b.p[uPos + 1];
        uPos += 2;
        if (uFirst > 0) {   // a run of one index (or, 4-bit, two alternating ones)
            if (x + uFirst > lWidth) invalid("the compressed pixels run past the end of a row");
            checkIndex(uSecond, uFirst);
            x += uFirst;
        } else if (uSecond == 0) {   // end of row
            x = 0;
            ++y;
        } else if (uSecond == 1) {   // end of bitmap: the rows left stay at colour 0
            return;
        } else if (uSecond == 2) {   // move right and up
            if (!b.has(uPos, 2)) truncated();
            x += b.p[uPos];
            y += b.p[uPos + 1];
            uPos += 2;
            if (x > lWidth || y > lHeight) invalid("the compressed pixels move outside the picture");
        } else {   // uSecond literal indices, padded to a whole 16-bit word
            if (x + uSecond > lWidth) invalid("the compressed pixels run past the end of a row");
            const std::size_t uBytes = iBits == 8 ? uSecond : (uSecond + 1) / 2;
            if (!b.has(uPos, uBytes + (uBytes & 1))) truncated();
            for (std::size_t i = 0; i < uBytes; ++i)
                checkIndex(b.p[uPos + i], std::min<std::int64_t>(2, std::int64_t(uSecond) - std::int64_t(2 * i)));
            uPos += uBytes + (uBytes & 1);
            x += uSecond;
        }
    }
}

void checkBitmap(const Bytes& b, std::int64_t lMaxPixels) {
    if (!b.has(0, 18)) truncated();
    const std::uint32_t uOffBits = b.u32(10);
    const std::uint32_t uHeaderSize = b.u32(14);
    std::int64_t lWidth = 0, lHeight = 0;
    std::uint32_t uPlanes = 0, uBits = 0, uCompression = 0, uColoursUsed = 0, uEntrySize = 4;
    if (uHeaderSize == 12) {   // the OS/2 core header: 16-bit sizes, 3-byte palette entries
        if (!b.has(0, 26)) truncated();
        lWidth = b.u16(18);
        lHeight = b.u16(20);
        uPlanes = b.u16(22);
        uBits = b.u16(24);
        uEntrySize = 3;
    } else if (uHeaderSize == 40 || uHeaderSize == 52 || uHeaderSize == 56 || uHeaderSize == 64 ||
               uHeaderSize == 108 || uHeaderSize == 124) {
        if (!b.has(0, 14 + std::size_t{uHeaderSize})) truncated();
        lWidth = static_cast<std::int32_t>(b.u32(18));
        lHeight = static_cast<std::int32_t>(b.u32(22));
        uPlanes = b.u16(26);
        uBits = b.u16(28);
        uCompression = b.u32(30);
        uColoursUsed = b.u32(46);
    } else {
        invalid("the bitmap header is damaged");
    }
    const bool bTopDown = lHeight < 0;
    lHeight = bTopDown ? -lHeight : lHeight;
    checkSize(lWidth, lHeight, lMaxPixels);
    const bool bDepthKnown = uBits == 1 || uBits == 4 || uBits == 8 || uBits == 16 || uBits == 24 || uBits == 32;
    if (uPlanes != 1 || !bDepthKnown) invalid("the bitmap header is damaged");
    const bool bRunLength = uCompression == 1 || uCompression == 2;
    if (!(uCompression == 0 || (uCompression == 1 && uBits == 8) || (uCompression == 2 && uBits == 4) ||
          (uCompression == 3 && (uBits == 16 || uBits == 32))))
        invalid("the bitmap's compression is not one that can be read");
    if (bRunLength && bTopDown) invalid("the bitmap header is damaged");

    std::size_t uPalette = 14 + std::size_t{uHeaderSize};
    if (uCompression == 3) {   // red, green and blue masks follow the 40-byte header
        if (!b.has(54, 12)) truncated();
        if (b.u32(54) == 0 || b.u32(58) == 0 || b.u32(62) == 0) invalid("the bitmap's colour masks are empty");
        if (uHeaderSize == 40) uPalette += 12;
    }
    std::uint32_t uColours = 0;
    if (uBits <= 8) {
        const std::uint32_t uMost = 1u << uBits;
        if (uColoursUsed > 256) invalid("the bitmap header is damaged");
        uColours = std::min(uColoursUsed == 0 ? uMost : uColoursUsed, uMost);
        if (!b.has(uPalette, std::size_t{uColours} * uEntrySize)) truncated();
        uPalette += std::size_t{uColours} * uEntrySize;
    }
    if (uOffBits < 14 + uHeaderSize) invalid("the bitmap header is damaged");
    if (uBits <= 8 && uOffBits < uPalette) invalid("the bitmap header is damaged");
    if (bRunLength) {
        checkRunLength(b, uOffBits, lWidth, lHeight, static_cast<int>(uBits), uColours);
        return;
    }
    const std::int64_t lStride = (lWidth * uBits + 31) / 32 * 4;
    if (!b.has(uOffBits, static_cast<std::size_t>(lStride * lHeight))) truncated();
    if (uBits > 8) return;
    for (std::int64_t r = 0; r < lHeight; ++r) {
        const std::uint8_t* pRow = b.p + uOffBits + r * lStride;
        for (std::int64_t x = 0; x < lWidth; ++x) {
            const std::uint32_t uIndex = (pRow[x * uBits / 8] >> (8 - uBits - x * uBits % 8)) & ((1u << uBits) - 1);
            if (uIndex >= uColours) badIndex(uIndex, uColours);
        }
    }
}

// --- GIF -----------------------------------------------------------------------------------

// Skips a chain of data sub-blocks; false when the file ends inside it.
bool skipSubBlocks(const Bytes& b, std::size_t& uPos) {
    for (;;) {
        if (!b.has(uPos, 1)) return false;
        const std::size_t uLength = b.p[uPos++];
        if (uLength == 0) return true;
        if (!b.has(uPos, uLength)) return false;
        uPos += uLength;
    }
}

// The logical screen (which Qt allocates whole) and the first frame, the one that is read.
void checkGif(const Bytes& b, std::int64_t lMaxPixels) {
    if (!b.has(0, 13)) truncated();
    checkSize(b.u16(6), b.u16(8), lMaxPixels);
    std::size_t uPos = 13;
    if (b.p[10] & 0x80) uPos += 3u << ((b.p[10] & 7) + 1);
    for (;;) {
        if (!b.has(uPos, 1)) truncated();
        const std::uint8_t uIntroducer = b.p[uPos++];
        if (uIntroducer == 0x21) {
            ++uPos;   // the extension's label
            if (!skipSubBlocks(b, uPos)) truncated();
        } else if (uIntroducer == 0x2C) {
            if (!b.has(uPos, 9)) truncated();
            checkSize(b.u16(uPos + 4), b.u16(uPos + 6), lMaxPixels);
            const std::uint8_t uFlags = b.p[uPos + 8];
            uPos += 9;
            if (uFlags & 0x80) uPos += 3u << ((uFlags & 7) + 1);
            if (!b.has(uPos, 1)) truncated();
            if (b.p[uPos] < 1 || b.p[uPos] > 11) invalid("the GIF's compressed pixels are damaged");
            ++uPos;
            if (!skipSubBlocks(b, uPos)) truncated();
            return;
        } else if (uIntroducer == 0x3B) {
            invalid("the GIF holds no picture");
        } else {
            invalid("the GIF is damaged");
        }
    }
}

// --- JPEG ----------------------------------------------------------------------------------

// Walks the markers: the frame's size, the number of scans, and whether the file reaches its
// end marker. Returns a warning for a file that ends early but has scans to show.
std::string checkJpeg(const Bytes& b, std::int64_t lMaxPixels) {
    std::size_t uPos = 2;
    int iScans = 0;
    bool bFrame = false;
    const auto ended = [&]() -> std::string {
        if (iScans == 0) truncated();
        return "the file is truncated: the part of the picture it lacks is filled in";
    };
    for (;;) {
        while (b.has(uPos, 1) && b.p[uPos] != 0xFF) ++uPos;   // stray bytes, which the decoder skips too
        while (b.has(uPos, 1) && b.p[uPos] == 0xFF) ++uPos;   // fill bytes
        if (!b.has(uPos, 1)) return ended();
        const std::uint8_t uMarker = b.p[uPos++];
        if (uMarker == 0xD9) return {};
        if (uMarker == 0x01 || uMarker == 0xD8 || (uMarker >= 0xD0 && uMarker <= 0xD7)) continue;
        if (!b.has(uPos, 2)) return ended();
        const std::size_t uLength = b.be16(uPos);
        if (uLength < 2) invalid("the JPEG is damaged");
        if (!b.has(uPos, uLength)) return ended();
        const bool bStartOfFrame = uMarker >= 0xC0 && uMarker <= 0xCF && uMarker != 0xC4 && uMarker != 0xC8 &&
                                   uMarker != 0xCC;
        if (bStartOfFrame) {
            if (uLength < 8) invalid("the JPEG is damaged");
            checkSize(b.be16(uPos + 5), b.be16(uPos + 3), lMaxPixels);
            bFrame = true;
        } else if (uMarker == 0xDA) {
            if (!bFrame) invalid("the JPEG is damaged");
            if (++iScans > kMaxJpegScans) {
                std::string s = "the JPEG has more than ";
                s.append(std::to_string(kMaxJpegScans)).append(" scans");
                invalid(s);
            }
            uPos += uLength;
            // The coded data runs to the next marker that is not a stuffed 0xFF or a restart.
            while (b.has(uPos, 2) &&
                   !(b.p[uPos] == 0xFF && b.p[uPos + 1] != 0 && b.p[uPos + 1] != 0xFF &&
                     !(b.p[uPos + 1] >= 0xD0 && b.p[uPos + 1] <= 0xD7)))
                ++uPos;
            if (!b.has(uPos, 2)) return ended();
            continue;
        }
        uPos += uLength;
    }
}

// Checks what Qt's readers would otherwise take on trust; returns a warning or "".
std::string checkPicture(const Bytes& b, std::int64_t lMaxPixels) {
    if (b.has(0, 2) && b.p[0] == 'B' && b.p[1] == 'M') {
        checkBitmap(b, lMaxPixels);
    } else if (b.has(0, 6) && (std::memcmp(b.p, "GIF87a", 6) == 0 || std::memcmp(b.p, "GIF89a", 6) == 0)) {
        checkGif(b, lMaxPixels);
    } else if (b.has(0, 3) && b.p[0] == 0xFF && b.p[1] == 0xD8 && b.p[2] == 0xFF) {
        return checkJpeg(b, lMaxPixels);
    }
    return {};
}

}  // namespace

QtPictureLoader::QtPictureLoader(std::int64_t lMaxPixels) : m_lMaxPixels(lMaxPixels) {}

host::PlainBitmap QtPictureLoader::Load(const std::string& sFileName) {
    m_sWarning.clear();
    const QString sPath = QString::fromStdString(sFileName);
    const QFileInfo info(sPath);
    if (!info.exists()) fail(errors::kFileNotFound, "File not found");
    if (info.isDir() || !info.isReadable()) fail(errors::kFileAccess, "Path/File access error");

    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly)) fail(errors::kFileAccess, "Path/File access error");
    if (file.size() == 0) invalid("Invalid picture");
    // Mapped, the file is looked at and decoded without a copy; a pipe or the like is read.
    if (const uchar* pMapped = file.map(0, file.size())) return Decode(pMapped, static_cast<std::size_t>(file.size()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) fail(errors::kFileAccess, "Path/File access error");
    return Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
}

host::PlainBitmap QtPictureLoader::Decode(const std::uint8_t* pBytes, std::size_t uSize) {
    m_sWarning = checkPicture(Bytes{pBytes, uSize}, m_lMaxPixels);

    QImageReader::setAllocationLimit(AllocationLimitMb(m_lMaxPixels));
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(pBytes), static_cast<qsizetype>(uSize)));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) checkSize(size.width(), size.height(), m_lMaxPixels);

    QImage image = reader.read();   // the first frame of an animation
    if (image.isNull()) {
        if (reader.error() == QImageReader::DeviceError) fail(errors::kFileAccess, "Path/File access error");
        fail(errors::kInvalidPicture, "Invalid picture");
    }
    checkSize(image.width(), image.height(), m_lMaxPixels);

    if (image.hasAlphaChannel()) {
        // Transparent pixels as drawn on a fresh, zeroed (black) surface.
        QImage canvas(image.size(), QImage::Format_RGB32);
        if (canvas.isNull()) fail(errors::kOutOfMemory, "Out of memory");
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            painter.drawImage(0, 0, image);
        }
        image = std::move(canvas);
    } else if (image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) fail(errors::kOutOfMemory, "Out of memory");
    }

    // Straight from Qt's 32-bit pixels into blue, green, red, with no third copy between.
    host::PlainBitmap cPlain;
    cPlain.lWidth = image.width();
    cPlain.lHeight = image.height();
    const std::size_t uRowBytes = static_cast<std::size_t>(cPlain.lWidth) * 3;
    cPlain.bgr.resize(uRowBytes * static_cast<std::size_t>(cPlain.lHeight));
    for (int y = 0; y < cPlain.lHeight; ++y) {
        const QRgb* pIn = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        std::uint8_t* pOut = cPlain.bgr.data() + uRowBytes * static_cast<std::size_t>(y);
        for (int x = 0; x < cPlain.lWidth; ++x, pOut += 3) {
            pOut[0] = static_cast<std::uint8_t>(qBlue(pIn[x]));
            pOut[1] = static_cast<std::uint8_t>(qGreen(pIn[x]));
            pOut[2] = static_cast<std::uint8_t>(qRed(pIn[x]));
        }
    }
    cPlain.sWarning = m_sWarning;
    return cPlain;
}

QtPictureLoader& InstallQtPictureLoader() {
    static QtPictureLoader loader;
    host::SetPictureLoader(&loader);
    return loader;
}

}  // namespace tintorel::hostqt
