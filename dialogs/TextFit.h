#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tintorel {

// Whether the texts of a window's controls show whole with their present fonts: the caption
// of every label, button, check box, option button and group box, and every entry of a
// drop-down list. Hidden controls are passed over, and so are controls marked as showing the
// user's own names (file titles, filter names), which can be of any length.
//
// One line per control whose text is cut: its name and its text.
QStringList ClippedTexts(const QWidget& cWindow);
void MarkUserText(QWidget* pControl);

// The largest point size from the window's design size down to 1 point below it, in steps of
// a quarter point, at which every text fits (the smallest of them when none does). The
// window's font and every control font set on its own shrink by the same amount; the
// layout's positions and sizes stay. Returns how many points smaller the window became.
double FitDialogFonts(QWidget& cWindow);

}  // namespace tintorel
