#pragma once

#include <QImage>

#include "host/core/seams.h"

namespace tintorel::hostqt {

// The core's clipboard on the desktop's clipboard (QClipboard). A picture put there is offered
// as an image; on this desktop it stays there only while the program runs, unless a clipboard
// manager keeps a copy.
class QtClipboard : public host::Clipboard {
public:
    bool Open() override;
    void Empty() override;
    bool SetBitmap(const host::PlainBitmap& cPicture) override;
    bool GetBitmap(host::PlainBitmap& cPicture) override;
    void Close() override;
};

// A picture from the desktop (the clipboard, a drop) as plain 24-bit pixels; transparent
// pixels come out as drawn over black. False for a null picture.
bool PlainFromImage(QImage cImage, host::PlainBitmap& cPicture);

// Installs a QtClipboard as the core's clipboard for the life of the program.
void InstallQtClipboard();

}  // namespace tintorel::hostqt
