#include "batch/qt_codecs.h"

#include <QByteArray>

#include "batch/output_formats.h"
#include "batch/picture_chain.h"
#include "host/core/Error.h"
#include "host/core/seams.h"
#include "host/qt/PictureWriter.h"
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

// Every format the workbench saves in, encoded as its Save does.
template <hostqt::SaveFormat eFormat>
std::vector<std::uint8_t> encodeAs(const cDIBSection& cPicture, int iQuality) {
    const QByteArray bytes = hostqt::EncodePicture(cPicture, eFormat, iQuality);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

void InstallQtCodecs() {
    static PerThreadLoader loader;
    host::SetPictureLoader(&loader);
    SetPictureDecoder(decodeBytes);
    AddOutputFormat("png", encodeAs<hostqt::SaveFormat::Png>);
    AddOutputFormat("jpg", encodeAs<hostqt::SaveFormat::Jpeg>);
    AddOutputFormat("jpeg", encodeAs<hostqt::SaveFormat::Jpeg>);
    AddOutputFormat("tif", encodeAs<hostqt::SaveFormat::Tiff>);
    AddOutputFormat("tiff", encodeAs<hostqt::SaveFormat::Tiff>);
    AddOutputFormat("webp", encodeAs<hostqt::SaveFormat::Webp>);
}

}  // namespace tintorel::batch
