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
#include <span>

#include "host/core/Error.h"
#include "host/core/gdi.h"
#include "host/qt/BitmapDecoder.h"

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
    if (b.has(0, 6) && (std::memcmp(b.p, "GIF87a", 6) == 0 || std::memcmp(b.p, "GIF89a", 6) == 0)) {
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
    const std::span<const std::uint8_t> bytes(pBytes, uSize);
    if (IsBitmapFile(bytes)) {   // decoded here, every header form, depth and coding
        m_sWarning.clear();
        return DecodeBitmap(bytes, m_lMaxPixels);
    }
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
