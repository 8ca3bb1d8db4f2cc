#pragma once

#include <QFont>
#include <QString>

namespace tintorel {

// The face the dialogs and the status strip were laid out for is Tahoma. Debian's fonts-wine
// installs a face of that name in a folder fontconfig does not scan, so it is loaded from
// there (or from the folder TINTOREL_FONT_DIR names) the first time a design font is asked
// for. Without it the desktop's default sans-serif face stands in.
inline constexpr const char* kDesignFaceFolder = "/usr/share/wine/fonts";

// "Tahoma" once its files have loaded, empty when the face is missing.
QString DesignFaceFamily();

// The design face at a point size, or the stand-in when the face is missing.
QFont DesignFont(double dPoints, bool bBold = false);

}  // namespace tintorel
