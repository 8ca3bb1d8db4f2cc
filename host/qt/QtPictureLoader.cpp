#include "host/qt/QtPictureLoader.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cstring>

#include "host/core/Error.h"
#include "host/core/gdi.h"

namespace tintorel::hostqt {
namespace {

// Qt refuses images whose decoded size passes this many megabytes; ours fit 2 GB of 24-bit
// pixels, which Qt holds at 32 bits while decoding (a 100-megapixel photo needs 400 MB).
constexpr int kAllocationLimitMb = 3 * 1024;

[[noreturn]] void fail(std::int32_t lNumber, const char* sDescription) { throw Error(lNumber, kAppName, sDescription); }

}  // namespace

host::PlainBitmap QtPictureLoader::Load(const std::string& sFileName) {
    const QString sPath = QString::fromStdString(sFileName);
    const QFileInfo info(sPath);
    if (!info.exists()) fail(errors::kFileNotFound, "File not found");
    if (info.isDir() || !info.isReadable()) fail(errors::kFileAccess, "Path/File access error");

    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImageReader reader(sPath);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() &&
        host::Stride24(size.width()) * std::int64_t{size.height()} > host::kMaxBitmapBytes)
        fail(errors::kOutOfMemory, "the picture is too large to open");

    QImage image = reader.read();   // the first frame of an animation
    if (image.isNull()) {
        switch (reader.error()) {
            case QImageReader::FileNotFoundError: fail(errors::kFileNotFound, "File not found");
            case QImageReader::DeviceError: fail(errors::kFileAccess, "Path/File access error");
            default: fail(errors::kInvalidPicture, "Invalid picture");
        }
    }
    if (host::Stride24(image.width()) * std::int64_t{image.height()} > host::kMaxBitmapBytes)
        fail(errors::kOutOfMemory, "the picture is too large to open");

    QImage opaque;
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
    }
    {
        opaque = image.convertToFormat(QImage::Format_BGR888);
        if (opaque.isNull()) fail(errors::kOutOfMemory, "Out of memory");
    }

    host::PlainBitmap cPlain;
    cPlain.lWidth = opaque.width();
    cPlain.lHeight = opaque.height();
    const std::size_t uRowBytes = static_cast<std::size_t>(cPlain.lWidth) * 3;
    cPlain.bgr.resize(uRowBytes * static_cast<std::size_t>(cPlain.lHeight));
    for (int y = 0; y < cPlain.lHeight; ++y)
        std::memcpy(cPlain.bgr.data() + uRowBytes * static_cast<std::size_t>(y), opaque.constScanLine(y), uRowBytes);
    return cPlain;
}

void InstallQtPictureLoader() {
    static QtPictureLoader loader;
    host::SetPictureLoader(&loader);
}

}  // namespace tintorel::hostqt
