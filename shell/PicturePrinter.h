#pragma once

#include <functional>

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPrinter;
class QWidget;

namespace tintorel {

// Where a picture goes on a printed page, in printer dots: one picture pixel per dot unless
// that does not fit the printable area, when it shrinks to fit, keeping its proportions
// (never below one dot a side). It is centred on the paper, moved only as far as it must to
// stay inside the printable area. cPaper and cPrintable are in the same dots, cPrintable
// inside cPaper.
QRect PrintedPictureRect(const QSize& cPicture, const QRect& cPaper, const QRect& cPrintable);

// Paints the picture on one page of cPrinter as PrintedPictureRect places it; false when the
// printer could not be started (for example a PDF file that can't be written).
bool PaintPicturePage(QPrinter& cPrinter, const QImage& cPicture);

// Asks where and how to print, and shows the page before it is printed. The default shows
// Qt's print and print-preview dialogs; tests install a stand-in that answers instead.
class PrintDialogHost {
public:
    virtual ~PrintDialogHost() = default;
    // False when the user cancelled; cPrinter is set up as chosen otherwise.
    virtual bool ChoosePrinter(QPrinter& cPrinter, QWidget* pOwner) = 0;
    // Shows the pages fnPaint paints on cPrinter (which the preview may print, too), and
    // returns when the preview has closed.
    virtual void Preview(QPrinter& cPrinter, QWidget* pOwner, const std::function<void(QPrinter&)>& fnPaint) = 0;
};

// Installs a host (nullptr: Qt's dialogs); the caller keeps ownership.
void SetPrintDialogHost(PrintDialogHost* pHost);
PrintDialogHost& CurrentPrintDialogHost();

// File > Print and File > Print Preview: the dialog, then the page, named sTitle in the
// printer's queue. A printer that can't be started says so in a message.
void PrintPicture(const QImage& cPicture, const QString& sTitle, QWidget* pOwner);
void PreviewPicture(const QImage& cPicture, const QString& sTitle, QWidget* pOwner);

}  // namespace tintorel
