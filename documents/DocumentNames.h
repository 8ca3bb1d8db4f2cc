#pragma once

#include <cstdint>

#include <QString>

namespace tintorel {

// The name a document suggests when it is saved: its name with the extension replaced by
// ".bmp". Only a "." in the file's own name (the part after the last "/") counts, and not one
// that is that part's first character; the text before the "." must be at least two
// characters long, counted over the whole name, or ".bmp" is appended to the whole name.
// "/home/u/a.jpg" gives "/home/u/a.bmp", "/home/u/my.pics/photo" "/home/u/my.pics/photo.bmp",
// "a.b" "a.b.bmp", "/home/u/.x" "/home/u/.x.bmp", "Image 3" "Image 3.bmp".
QString SuggestedSaveName(const QString& sFIleName);

// The part of a name after its last "/" (empty when it ends with one), or the whole name.
QString FileTitleOf(const QString& sName);

// A window title shown exactly as given: Qt reads "[*]" in a title as the place of the
// "changed" mark, so a literal one is doubled.
QString PlainWindowTitle(const QString& sTitle);
// A window title as the title bar shows it: a lone "[*]" is the "changed" mark, "*" while
// the window is changed and nothing otherwise, and a doubled one is a literal "[*]".
QString ShownWindowTitle(const QString& sTitle, bool bModified);

// "640 x 480".
QString SizeText(std::int32_t lWidth, std::int32_t lHeight);

}  // namespace tintorel
