#pragma once

#include <cstdint>

#include <QString>

#include "host/qt/PictureWriter.h"

namespace tintorel {

// The Save dialog's types: one per save format in the writer's order, the bitmap type first
// ("Bitmap Files (*.BMP)|*.BMP|PNG Files (*.PNG)|*.PNG|..."), then "All Files (*.*)|*.*".
QString SaveFilter();

// Where and how a name chosen in the Save dialog is written.
struct SaveChoice {
    QString sPath;
    hostqt::SaveFormat eFormat = hostqt::SaveFormat::Bitmap;
};

// An extension that names a save format decides ("a.png" is a PNG whatever the type);
// otherwise the chosen type (iFilterIndex, from 1) adds its first extension and decides
// ("a" or "a.txt" as JPEG Files gives "a.JPG" or "a.txt.JPG"). With "All Files" the name
// stays as it is and is a bitmap.
SaveChoice ChooseSaveFormat(const QString& sPath, std::int32_t iFilterIndex);

// The quality JPEG and WebP were last saved at (the settings store's "SaveQuality" under the
// product key, 1 to 100), hostqt::kDefaultQuality until one is kept.
std::int32_t LastSaveQuality();
void KeepSaveQuality(std::int32_t lQuality);

}  // namespace tintorel
