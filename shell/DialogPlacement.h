#pragma once

#include <optional>

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tintorel {

class frmImage;

// Where a dialog whose window (frame included) is dialog large goes so that the part of the
// picture in view (picture, global coordinates) stays in view: beside it on the right, else
// on the left, else below, else above, each time level with the picture's top (or left) edge
// as far as the screen's area allows; nothing when no side has room.
std::optional<QPoint> BesidePicture(const QRect& picture, QSize dialog, const QRect& screen);

// Moves cDialog, as it is shown, beside the picture of cImage where there is room; otherwise
// it opens where it would have.
void OpenBeside(QWidget& cDialog, const frmImage& cImage);

}  // namespace tintorel
