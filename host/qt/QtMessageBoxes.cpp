/*
 * Turns a Win32-style message box request into a modal QMessageBox and its answer back into an ID
 * code. The style word is split into an icon part and a button part, each mapped by its own
 * switch, and the clicked button is then translated to the host's constants.
 */
#include "host/qt/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tintorel::hostqt {
namespace {

constexpr std::uint32_t MB_OKCANCEL = 0x1;
constexpr std::uint32_t MB_YESNO = 0x4;
constexpr std::uint32_t MB_ICONHAND = 0x10;

}  // namespace

int QtMessageBoxes::Show(const std::string& sText, const std::string&, std::uint32_t uType) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QString::fromUtf8(kMessageBoxTitle));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(sText));
    // Bits 4 to 7 choose the icon and bits 0 to 3 the buttons: 0x14 is MB_ICONHAND (0x10) with
    // MB_YESNO (0x4).
    switch (uType & 0xF0u) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case host::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case host::MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case host::MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (uType & 0xFu) {
        case MB_OKCANCEL:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case host::MB_YESNOCANCEL:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            box.setEscapeButton(QMessageBox::Cancel);
            break;
        case MB_YESNO:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            break;
        // Plain OK boxes land here, and so does any button style not listed above, so a box never
        // lacks a button.
        default:
            box.setStandardButtons(QMessageBox::Ok);
            box.setEscapeButton(QMessageBox::Ok);
            break;
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok: return host::IDOK;
        case QMessageBox::Yes: return host::IDYES;
        case QMessageBox::No: return host::IDNO;
        case QMessageBox::Cancel: return host::IDCANCEL;
        default: break;
    }
    // Reached when no standard button was recorded as clicked. Only the plain OK style then
    // answers IDOK; the others answer IDCANCEL, even MB_YESNO, which shows no Cancel button.
    return (uType & 0xFu) == host::MB_OK ? host::IDOK : host::IDCANCEL;
}

void InstallQtMessageBoxes() {
    static QtMessageBoxes s_boxes;
    host::SetMessageBoxes(&s_boxes);
}

}  // namespace tintorel::hostqt
