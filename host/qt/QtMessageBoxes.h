#pragma once

#include <string>

#include "host/core/seams.h"

namespace tintorel::hostqt {

// The title of every message box of the workbench.
inline constexpr const char* kMessageBoxTitle = "Corvantis Image Processor";

// Message boxes on QMessageBox, modal to the active window. The text is always shown as plain
// text (file names and error descriptions come from data). Every box carries the
// application's title; the caption argument is not used. Styles: MB_OK, MB_OKCANCEL,
// MB_YESNOCANCEL, MB_YESNO with the question, exclamation or information icon; Escape or the
// close box answer Cancel (or No, or OK, where there is no Cancel).
class QtMessageBoxes : public host::MessageBoxes {
public:
    int Show(const std::string& sText, const std::string& sCaption, std::uint32_t uType) override;
};

// Installs a QtMessageBoxes as the core's message boxes for the life of the program.
void InstallQtMessageBoxes();

}  // namespace tintorel::hostqt
