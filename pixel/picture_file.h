#pragma once

#include <string>

#include "pixel/cDIBSection.h"

namespace tintorel {

// Opens a picture file into cPicture as a document does. A plain 24-bit, uncompressed,
// bottom-up Windows bitmap has the buffer's own layout, so its pixel array is read straight
// into the buffer's memory; every other file goes through the picture loader and is copied
// in with CreateFromPicture. Raises tintorel::Error saying why a file can't be opened; the
// buffer is then without pixels. Returns the loader's warning for a picture it could read
// only in part, "" otherwise.
std::string OpenPictureFile(const std::string& sFileName, cDIBSection& cPicture);

// Reads sFileName straight into cPicture when it is a plain 24-bit bitmap file and returns
// true; returns false, touching nothing, for any other kind of file. Every header field is
// checked against the file's size and the pixel limit before anything is allocated; a plain
// bitmap whose pixels the file doesn't hold, or that is larger than the limit, raises
// tintorel::Error.
bool ReadPlainBitmapFile(const std::string& sFileName, cDIBSection& cPicture);

}  // namespace tintorel
