#pragma once

#include "host/core/seams.h"

namespace tintorel::hostqt {

// Reads BMP, DIB, GIF, JPEG (and whatever else Qt's readers know) into a 24-bit picture.
// The format is decided from the content, not the name; a GIF gives its first frame;
// transparent pixels come out as drawn over black; the EXIF orientation is applied.
class QtPictureLoader : public host::PictureLoader {
public:
    host::PlainBitmap Load(const std::string& sFileName) override;
};

// Installs a QtPictureLoader as the core's picture loader for the life of the program.
void InstallQtPictureLoader();

}  // namespace tintorel::hostqt
