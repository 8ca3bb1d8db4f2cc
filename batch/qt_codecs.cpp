#include "batch/qt_codecs.h"

#include <QByteArray>

#include "batch/output_formats.h"
#include "batch/picture_chain.h"
#include "host/qt/PictureWriter.h"
#include "host/qt/QtPictureLoader.h"

namespace tintorel::batch {
namespace {

// The one loader of the process; it keeps each load's warning with the thread that loaded, so
// pictures in flight on several threads share it safely.
hostqt::QtPictureLoader* g_pLoader = nullptr;

host::PlainBitmap decodeBytes(const std::string& sBytes) {
    return g_pLoader->Decode(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
}

// Every format the workbench saves in, encoded as its Save does.
template <hostqt::SaveFormat eFormat>
std::vector<std::uint8_t> encodeAs(const cDIBSection& cPicture, int iQuality) {
    const QByteArray bytes = hostqt::EncodePicture(cPicture, eFormat, iQuality);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

void InstallQtCodecs() {
    g_pLoader = &hostqt::InstallQtPictureLoader();
    SetPictureDecoder(decodeBytes);
    AddOutputFormat("png", encodeAs<hostqt::SaveFormat::Png>);
    AddOutputFormat("jpg", encodeAs<hostqt::SaveFormat::Jpeg>);
    AddOutputFormat("jpeg", encodeAs<hostqt::SaveFormat::Jpeg>);
    AddOutputFormat("tif", encodeAs<hostqt::SaveFormat::Tiff>);
    AddOutputFormat("tiff", encodeAs<hostqt::SaveFormat::Tiff>);
    AddOutputFormat("webp", encodeAs<hostqt::SaveFormat::Webp>);
}

}  // namespace tintorel::batch
