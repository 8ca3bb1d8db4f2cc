#include "host/qt/QtPictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

#include "host/core/Error.h"
#include "host/core/FileBytes.h"
#include "host/core/gdi.h"
#include "host/qt/GifDecoder.h"
#include "host/qt/PictureErrors.h"
#include "host/qt/PngDecoder.h"
#include "host/qt/QtReaderMessages.h"

namespace tintorel::hostqt {
namespace {

using detail::checkSize;
using detail::fail;
using detail::invalid;
using detail::truncated;

// What the last load on this thread found wrong with a picture it still loaded.
thread_local std::string t_sWarning;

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

// --- JPEG ----------------------------------------------------------------------------------

// Walks the markers: the frame's size, the number of scans, and whether the file reaches its
// end marker. Returns a warning for a file that ends early but has scans to show.
std::string checkJpeg(const Bytes& b, std::int64_t lMaxPixels) {
    std::size_t uPos = 2;
    int iScans = 0;
    bool bFrame = false;
    const auto ended = [&]() -> std::string {
        if (iScans == 0) truncated();
        return detail::kFilledIn;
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
    } else if (b.has(0, 3) && b.p[0] == 0xFF && b.p[1] == 0xD8 && b.p[2] == 0xFF) {
        return checkJpeg(b, lMaxPixels);
    }
    return {};
}


// Every other format, through Qt's readers.
host::PlainBitmap decodeWithQt(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels) {
    std::string sWarning = checkPicture(Bytes{bytes.data(), bytes.size()}, lMaxPixels);
    // What Qt's readers and the libraries under them say stays here; libjpeg's word that the
    // data ended early is the one that matters.
    const QtReaderMessages messages;

    QImageReader::setAllocationLimit(AllocationLimitMb(lMaxPixels));
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) checkSize(size.width(), size.height(), lMaxPixels);

    QImage image = reader.read();   // the first frame of an animation
    if (image.isNull()) {
        if (reader.error() == QImageReader::DeviceError) fail(errors::kFileAccess, "Path/File access error");
        fail(errors::kInvalidPicture, "Invalid picture");
    }
    checkSize(image.width(), image.height(), lMaxPixels);
    if (sWarning.empty() && messages.Contains("premature end")) sWarning = detail::kFilledIn;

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
    cPlain.sWarning = sWarning;
    return cPlain;
}

}  // namespace

QtPictureLoader::QtPictureLoader(std::int64_t lMaxPixels) : m_lMaxPixels(lMaxPixels) {}

const std::string& QtPictureLoader::Warning() const { return t_sWarning; }

host::PlainBitmap QtPictureLoader::Load(const std::string& sFileName) {
    t_sWarning.clear();
    const host::FileBytes file = host::ReadFileBytes(sFileName, MaxPictureFileBytes(m_lMaxPixels));
    switch (file.eResult) {
    case host::FileRead::kDone:
        break;
    case host::FileRead::kNotFound:
        fail(errors::kFileNotFound, "File not found");
    case host::FileRead::kFolder:
    case host::FileRead::kNoAccess:
        fail(errors::kFileAccess, "Path/File access error");
    case host::FileRead::kChanged:
        invalid("the file changed size while it was read");
    case host::FileRead::kTooLarge:
        fail(errors::kOutOfMemory, "the file is too large to open: it holds more than " +
                                       std::to_string(MaxPictureFileBytes(m_lMaxPixels) >> 20) + " MB");
    }
    if (file.sBytes.empty()) invalid("Invalid picture");
    return Decode(reinterpret_cast<const std::uint8_t*>(file.sBytes.data()), file.sBytes.size());
}

host::PlainBitmap QtPictureLoader::Decode(const std::uint8_t* pBytes, std::size_t uSize) {
    t_sWarning.clear();
    const std::span<const std::uint8_t> bytes(pBytes, uSize);
    host::PlainBitmap cPlain = IsGifFile(bytes)   ? DecodeGif(bytes, m_lMaxPixels)
                               : IsPngFile(bytes) ? DecodePng(bytes, m_lMaxPixels)
                                                  : decodeWithQt(bytes, m_lMaxPixels);
    t_sWarning = cPlain.sWarning;
    return cPlain;
}

QtPictureLoader& InstallQtPictureLoader() {
    static QtPictureLoader loader;
    host::SetPictureLoader(&loader);
    return loader;
}

}  // namespace tintorel::hostqt
