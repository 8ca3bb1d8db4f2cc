/*
 * Turns a cDIBSection into the bytes of a picture file and puts them on disk. One table ties each
 * format to its extensions, its Qt writer and whether it takes a quality, and both the lookup by
 * file name and the encoding read it. EncodePicture then takes one of three routes: header plus
 * raw memory for a bitmap, the project's own encoders for PNG and JPEG, and QImageWriter for TIFF
 * and WebP. SavePicture finishes encoding in memory before it touches the target file, except for
 * a bitmap, which it hands over whole to SaveBitmapFile.
 */
#include "host/qt/PictureWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "host/core/AtomicFile.h"
#include "host/core/Error.h"
#include "host/qt/BgrPixels.h"
#include "host/qt/JpegEncoder.h"
#include "host/qt/PngEncoder.h"
#include "pixel/bmp_file.h"

namespace tintorel::hostqt {
namespace {

// InfoOf indexes this table by the enum's value, so the rows must stay in the order of SaveFormat,
// with one row for each enumerator.
constexpr SaveFormatInfo kFormats[] = {
    {SaveFormat::Bitmap, "Bitmap Files", "BMP", nullptr, false},
    {SaveFormat::Png, "PNG Files", "PNG", "png", false},
    {SaveFormat::Jpeg, "JPEG Files", "JPG;JPEG", "jpeg", true},
    {SaveFormat::Tiff, "TIFF Files", "TIF;TIFF", "tiff", false},
    {SaveFormat::Webp, "WebP Files", "WEBP", "webp", true},
};

// Qt's writers take LZW for TIFF at this compression.
constexpr int kTiffLzw = 1;
// zlib's default level, which Qt's PNG writer used.
constexpr int kPngLevel = 6;

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

[[noreturn]] void cannotWrite(const std::string& sWhy) { throw Error(errors::kInvalidPicture, kAppName, sWhy); }

// The buffer's pixels, top row first, red, green, blue.
QImage imageOf(const cDIBSection& cDIB) {
    QImage image(cDIB.Width(), cDIB.Height(), QImage::Format_RGB888);
    if (image.isNull()) throw Error(errors::kOutOfMemory, kAppName, "there is not enough memory to encode the picture");
    const std::size_t uStride = static_cast<std::size_t>(cDIB.BytesPerScanLine());
    for (int y = 0; y < image.height(); ++y) {
        // The buffer holds its bottom row first, so in a picture 4 rows high, output row 0 reads
        // memory row 3.
        const std::uint8_t* pIn = cDIB.DIBSectionBitsPtr() + uStride * static_cast<std::size_t>(image.height() - 1 - y);
        // QImage pads its rows to 4 bytes (5 pixels take 15 bytes of 16), so each row's start is
        // asked for anew.
        std::uint8_t* pOut = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, pIn += 3, pOut += 3) {
            pOut[0] = pIn[2];
            pOut[1] = pIn[1];
            pOut[2] = pIn[0];
        }
    }
    return image;
}

}  // namespace

std::span<const SaveFormatInfo> SaveFormats() { return kFormats; }

const SaveFormatInfo& InfoOf(SaveFormat eFormat) { return kFormats[static_cast<std::size_t>(eFormat)]; }

std::optional<SaveFormat> SaveFormatOfName(std::string_view sFileName) {
    const std::size_t uNameStart = sFileName.rfind('/') == std::string_view::npos ? 0 : sFileName.rfind('/') + 1;
    const std::size_t uDot = sFileName.rfind('.');
    // A dot in a folder name or at the very start of the file name marks no extension: "a.b/out"
    // has its dot at 1 and its name at 4, and ".png" has both at 0.
    if (uDot == std::string_view::npos || uDot <= uNameStart) return std::nullopt;
    const std::string_view sExtension = sFileName.substr(uDot + 1);
    for (const SaveFormatInfo& info : kFormats) {
        std::string_view sList = info.sExtensions;
        while (!sList.empty()) {
            const std::size_t uEnd = std::min(sList.find(';'), sList.size());
            if (sameLetters(sList.substr(0, uEnd), sExtension)) return info.eFormat;
            // Drops the entry and its ";". From "JPG;JPEG" 4 characters go, then the last entry's
            // 5 are cut to the 4 left, which ends the loop.
            sList.remove_prefix(std::min(uEnd + 1, sList.size()));
        }
    }
    return std::nullopt;
}

QByteArray EncodePicture(const cDIBSection& cDIB, SaveFormat eFormat, int iQuality) {
    if (!cDIB.HasPixels()) cannotWrite("the picture has no pixels");
    const SaveFormatInfo& info = InfoOf(eFormat);
    if (info.sWriter == nullptr) {
        // The buffer's rows follow the 54-byte header just as they lie in memory, and iQuality
        // plays no part.
        const std::array<std::uint8_t, 54> aHeader = BitmapFileHeader(cDIB);
        QByteArray bytes(reinterpret_cast<const char*>(aHeader.data()), aHeader.size());
        bytes.append(reinterpret_cast<const char*>(cDIB.DIBSectionBitsPtr()), static_cast<qsizetype>(cDIB.ByteSize()));
        return bytes;
    }
    // PNG and JPEG through encoders of our own (rows filtered over the cores, libdeflate;
    // TurboJPEG with Qt's settings), several times faster than Qt's writers.
    const BgrPixels pixels{cDIB.DIBSectionBitsPtr(), cDIB.Width(), cDIB.Height(),
                           static_cast<std::size_t>(cDIB.BytesPerScanLine()), true};
    const auto asBytes = [](const std::vector<std::uint8_t>& v) {
        return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
    };
    if (eFormat == SaveFormat::Png) return asBytes(EncodePng(pixels, kPngLevel, 0));
    if (eFormat == SaveFormat::Jpeg) return asBytes(EncodeJpeg(pixels, std::clamp(iQuality, 1, 100), 0));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, info.sWriter);
    if (info.bAsksQuality) writer.setQuality(std::clamp(iQuality, 1, 100));
    if (eFormat == SaveFormat::Tiff) writer.setCompression(kTiffLzw);
    // The writer fills data through the buffer, so both must outlive this call.
    if (!writer.write(imageOf(cDIB))) cannotWrite("the picture can't be encoded: " + writer.errorString().toStdString());
    return data;
}

void SavePicture(const cDIBSection& cDIB, const std::string& sFileName, SaveFormat eFormat, int iQuality) {
    if (eFormat == SaveFormat::Bitmap) return SaveBitmapFile(cDIB, sFileName);
    QByteArray bytes;
    try {
        bytes = EncodePicture(cDIB, eFormat, iQuality);
    } catch (const Error& e) {
        // The number and source are kept, so callers can still tell the errors apart; only the
        // text gains the file name.
        throw Error(e.Number(), e.Source(), "cannot write '" + sFileName + "': " + e.what());
    }
    host::WriteFileAtomically(sFileName, {std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()))});
}

}  // namespace tintorel::hostqt
