#include "batch/qt_codecs.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstring>

#include "batch/output_formats.h"
#include "batch/picture_chain.h"
#include "host/core/Error.h"
#include "host/core/seams.h"
#include "host/qt/QtPictureLoader.h"

namespace tintorel::batch {
namespace {

hostqt::QtPictureLoader& threadLoader() {
    thread_local hostqt::QtPictureLoader loader;
    return loader;
}

// Every thread loads through its own loader: pictures in flight on several threads then
// never share a loader's state.
class PerThreadLoader : public host::PictureLoader {
public:
    host::PlainBitmap Load(const std::string& sFileName) override { return threadLoader().Load(sFileName); }
};

host::PlainBitmap decodeBytes(const std::string& sBytes) {
    return threadLoader().Decode(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
}

std::vector<std::uint8_t> encodePng(const cDIBSection& cPicture) {
    const auto fail = [] { throw Error(errors::kOutOfMemory, kAppName, "the picture can't be encoded as PNG"); };
    QImage image(cPicture.Width(), cPicture.Height(), QImage::Format_BGR888);
    if (image.isNull()) fail();
    // The buffer's rows run bottom-up, blue, green, red: the format's order, upside down.
    const std::size_t uRowBytes = static_cast<std::size_t>(cPicture.Width()) * 3;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), cPicture.DIBSectionBitsPtr() + static_cast<std::size_t>(cPicture.BytesPerScanLine()) * static_cast<std::size_t>(image.height() - 1 - y),
                    uRowBytes);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) fail();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

void InstallQtCodecs() {
    static PerThreadLoader loader;
    host::SetPictureLoader(&loader);
    SetPictureDecoder(decodeBytes);
    AddOutputFormat("png", encodePng);
}

}  // namespace tintorel::batch
