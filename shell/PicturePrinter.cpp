/*
 * Prints a picture on one page or shows it in a print preview. Both entry points make a QPrinter,
 * name the job and hand it to the current PrintDialogHost; printing paints once the dialog is
 * accepted, while the preview calls back for the page when it needs it. Either way the page goes
 * through one painting routine, and a failure ends in a message box. The host is a global pointer,
 * with the Qt dialogs used while it is null.
 */
#include "shell/PicturePrinter.h"

#include <algorithm>

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "host/core/seams.h"

namespace tintorel {
namespace {

class QtPrintDialogs : public PrintDialogHost {
public:
    bool ChoosePrinter(QPrinter& cPrinter, QWidget* pOwner) override {
        QPrintDialog dlg(&cPrinter, pOwner);
        return dlg.exec() == QDialog::Accepted;
    }
    void Preview(QPrinter& cPrinter, QWidget* pOwner, const std::function<void(QPrinter&)>& fnPaint) override {
        QPrintPreviewDialog dlg(&cPrinter, pOwner);
        // The lambda holds fnPaint by reference, which works because exec() returns only after the
        // preview has closed. The signal can come more than once, so fnPaint must be repeatable.
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&fnPaint](QPrinter* p) { fnPaint(*p); });
        dlg.exec();
    }
};

PrintDialogHost* g_pPrintDialogs = nullptr;

// Paints the page, or says that the printer could not be started.
void PaintOrComplain(QPrinter& cPrinter, const QImage& cPicture) {
    if (!PaintPicturePage(cPrinter, cPicture))
        host::MessageBox("The picture could not be printed: the printer could not be started.", "",
                         host::MB_OK | host::MB_ICONEXCLAMATION);
}

}  // namespace

QRect PrintedPictureRect(const QSize& cPicture, const QRect& cPaper, const QRect& cPrintable) {
    QSize cSize = cPicture;
    if (cSize.width() > cPrintable.width() || cSize.height() > cPrintable.height())
        cSize = cPicture.scaled(cPrintable.size(), Qt::KeepAspectRatio);
    // Scaling works in whole dots and can lose a side: 10000 x 1 shrunk into 100 x 100 gives 100 x
    // 0, which becomes 100 x 1 here.
    cSize = cSize.expandedTo(QSize(1, 1));
    const auto place = [](int iPaperStart, int iPaperLength, int iStart, int iLength, int iSize) {
        const int iCentred = iPaperStart + (iPaperLength - iSize) / 2;
        // With paper 0 to 1000, a printable length of 700 from 100 and a size of 700, the centred
        // start is 150, but the last start that fits is 100, so 100 is used. The std::max keeps
        // the upper bound from falling below the lower one, which std::clamp does not allow.
        return std::clamp(iCentred, iStart, std::max(iStart, iStart + iLength - iSize));
    };
    const int iLeft = place(cPaper.left(), cPaper.width(), cPrintable.left(), cPrintable.width(), cSize.width());
    const int iTop = place(cPaper.top(), cPaper.height(), cPrintable.top(), cPrintable.height(), cSize.height());
    return {QPoint(iLeft, iTop), cSize};
}

bool PaintPicturePage(QPrinter& cPrinter, const QImage& cPicture) {
    const QRect cPaper = cPrinter.paperRect(QPrinter::DevicePixel).toRect();
    const QRect cPrintable = cPrinter.pageRect(QPrinter::DevicePixel).toRect();
    QRect cTarget = PrintedPictureRect(cPicture.size(), cPaper, cPrintable);
    QPainter cPainter;
    if (!cPainter.begin(&cPrinter)) return false;
    // The painter's origin is the printable area's corner, unless the printer paints the
    // full page.
    if (!cPrinter.fullPage()) cTarget.translate(-cPrintable.topLeft());
    // An unscaled picture is copied dot for dot, so smoothing matters only when the sizes differ.
    if (cTarget.size() != cPicture.size()) cPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    cPainter.drawImage(cTarget, cPicture);
    return cPainter.end();
}

void SetPrintDialogHost(PrintDialogHost* pHost) { g_pPrintDialogs = pHost; }

PrintDialogHost& CurrentPrintDialogHost() {
    static QtPrintDialogs s_qt;
    // The installed host is not owned, so it must be replaced or reset to nullptr before it is
    // destroyed.
    return g_pPrintDialogs != nullptr ? *g_pPrintDialogs : s_qt;
}

// At the printer's own resolution a picture pixel is one of its dots (for PDF output one
// point, 72 to the inch).
void PrintPicture(const QImage& cPicture, const QString& sTitle, QWidget* pOwner) {
    QPrinter cPrinter(QPrinter::PrinterResolution);
    cPrinter.setDocName(sTitle);
    if (!CurrentPrintDialogHost().ChoosePrinter(cPrinter, pOwner)) return;
    PaintOrComplain(cPrinter, cPicture);
}

void PreviewPicture(const QImage& cPicture, const QString& sTitle, QWidget* pOwner) {
    QPrinter cPrinter(QPrinter::PrinterResolution);
    cPrinter.setDocName(sTitle);
    CurrentPrintDialogHost().Preview(cPrinter, pOwner, [&cPicture](QPrinter& p) { PaintOrComplain(p, cPicture); });
}

}  // namespace tintorel
