#include "host/qt/QtPictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <optional>
#include <span>

#include "host/core/Error.h"
#include "host/core/FileBytes.h"
#include "host/core/gdi.h"
#include "host/qt/BitmapDecoder.h"
#include "host/qt/FormatChecks.h"
#include "host/qt/GifDecoder.h"
#include "host/qt/JpegDecoder.h"
#include "host/qt/picture_checks.h"
#include "host/qt/PngDecoder.h"
#include "host/qt/QtReaderMessages.h"

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::fail;
using checks::invalid;

// What the last load on this thread found wrong with a picture it still loaded.
thread_local std::string t_sWarning;

using checks::Bytes;

// The formats Qt's readers decode here (JPEG goes to libjpeg itself, see JpegDecoder.h), each told by its first bytes and checked before its
// reader sees it. Nothing else reaches Qt: the other readers its plugins bring are refused.
struct QtFormat {
    bool (*is)(const Bytes&);
    std::string (*check)(const Bytes&, std::int64_t);
    const char* sReader;
};
constexpr QtFormat kQtFormats[] = {
    {IsTiffFile, CheckTiff, "tiff"}, {IsWebpFile, CheckWebp, "webp"}, {IsPnmFile, CheckPnm, "ppm"},
    {IsIcoFile, CheckIco, "ico"},    {IsXpmFile, CheckXpm, "xpm"},
    {IsTgaFile, CheckTga, "tga"},   // last: it has no signature
};

// Every other format, through Qt's readers.
host::PlainBitmap decodeWithQt(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels) {
    const Bytes b{bytes.data(), bytes.size()};
    const QtFormat* pFormat = std::find_if(std::begin(kQtFormats), std::end(kQtFormats), [&](const QtFormat& f) { return f.is(b); });
    if (pFormat == std::end(kQtFormats)) invalid("Invalid picture");
    std::string sWarning = pFormat->check(b, lMaxPixels);
    const std::string sWithFooter = pFormat->is == IsTgaFile ? TgaWithFooter(b) : std::string();
    if (!sWithFooter.empty()) bytes = {reinterpret_cast<const std::uint8_t*>(sWithFooter.data()), sWithFooter.size()};
    // What Qt's readers and the libraries under them say stays here; libjpeg's word that the
    // data ended early is the one that matters.
    const QtReaderMessages messages;

    // The limit is process-wide: written only when it changes, so that loads on several threads
    // with the same limit only read it.
    if (const int iLimitMb = AllocationLimitMb(lMaxPixels); QImageReader::allocationLimit() != iLimitMb)
        QImageReader::setAllocationLimit(iLimitMb);
    QBuffer buffer;
    buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, pFormat->sReader);
    reader.setAutoDetectImageFormat(false);   // that reader or none
    reader.setAutoTransform(true);            // JPEG's and TIFF's orientation
    const QSize size = reader.size();
    if (size.isValid()) checkSize(size.width(), size.height(), lMaxPixels);

    QImage image = reader.read();   // the first frame of an animation
    if (image.isNull()) {
        if (reader.error() == QImageReader::DeviceError) fail(errors::kFileAccess, "Path/File access error");
        fail(errors::kInvalidPicture, "Invalid picture");
    }
    checkSize(image.width(), image.height(), lMaxPixels);
    if (sWarning.empty() && messages.Contains("premature end")) sWarning = checks::kFilledIn;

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
    host::PlainBitmap cPlain = IsBitmapFile(bytes) ? DecodeBitmap(bytes, m_lMaxPixels)
                               : IsGifFile(bytes)  ? DecodeGif(bytes, m_lMaxPixels)
                               : IsPngFile(bytes)  ? DecodePng(bytes, m_lMaxPixels)
                               : IsJpegFile(Bytes{pBytes, uSize}) ? DecodeJpeg(bytes, m_lMaxPixels)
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
