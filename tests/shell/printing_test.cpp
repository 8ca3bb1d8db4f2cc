// File > Print and Print Preview: where the picture goes on the page, and the page itself,
// printed to a PDF file and rendered back to pixels with pdftoppm.

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "StandIns.h"
#include "Workbench.h"
#include "shell/PicturePrinter.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// Each pair of these colours differs by at least 150 in some channel, and each is far from white,
// so near() with its tolerance of 24 can neither confuse two regions nor lose one against the
// paper.
const QRgb kRed = qRgb(220, 30, 30);
const QRgb kBlue = qRgb(30, 40, 210);
const QRgb kGreen = qRgb(40, 190, 60);

// Flat colours with sharp edges: the left half red, the right half blue but for a green
// block in its top quarter.
QImage flatPicture(int w, int h) {
    QImage cImage(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cImage.setPixel(x, y, x < w / 2 ? kRed : (y < h / 4 ? kGreen : kBlue));
    return cImage;
}

// Returns what WriteBytes gives back, which the tests hand to Workbench::Open. sName matters
// later: the print tests expect it in the recorded request, as in "print flat.bmp".
QString writeBmp(const TestFolder& folder, const QString& sName, const QImage& cImage) {
    QByteArray bytes;
    QBuffer cBuffer(&bytes);
    cBuffer.open(QIODevice::WriteOnly);
    cImage.convertToFormat(QImage::Format_RGB888).save(&cBuffer, "BMP");
    return folder.WriteBytes(sName, bytes);
}

// The first page of a PDF file at iDotsPerInch; null when it could not be rendered.
QImage renderPage(const QString& sPdf, int iDotsPerInch) {
    const QString sTool = QStandardPaths::findExecutable("pdftoppm");
    // Ends the whole run, so that a missing tool is not reported as a page that failed to render.
    if (sTool.isEmpty()) qFatal("pdftoppm is missing (scripts/install-deps installs poppler-utils)");
    const QString sOut = sPdf + "-page";
    QProcess cProcess;
    // With -singlefile pdftoppm adds no page number to the output name, so the result is exactly
    // sOut plus ".png".
    cProcess.start(sTool, {"-r", QString::number(iDotsPerInch), "-png", "-singlefile", sPdf, sOut});
    if (!cProcess.waitForFinished(60000) || cProcess.exitCode() != 0) return {};
    // Thirty-two bits per pixel are what inkedRect relies on when it reads scan lines as QRgb. If
    // the PNG cannot be loaded the image stays null through the conversion.
    return QImage(sOut + ".png").convertToFormat(QImage::Format_RGB32);
}

// Each channel must be within the tolerance by itself; alpha is ignored.
bool near(QRgb a, QRgb b) {
    constexpr int kTolerance = 24;   // the page's picture may have gone through JPEG
    return std::abs(qRed(a) - qRed(b)) <= kTolerance && std::abs(qGreen(a) - qGreen(b)) <= kTolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

// The smallest rectangle holding every pixel that is not near white.
QRect inkedRect(const QImage& cPage) {
    // Starts null, and uniting a null rectangle with another gives the other, so the first inked
    // pixel sets it. A blank page returns it still null, with width 0.
    QRect cInked;
    for (int y = 0; y < cPage.height(); ++y) {
        const auto* pRow = reinterpret_cast<const QRgb*>(cPage.constScanLine(y));
        for (int x = 0; x < cPage.width(); ++x)
            if (!near(pRow[x], qRgb(255, 255, 255))) cInked |= QRect(x, y, 1, 1);
    }
    return cInked;
}

// The page holds the flat picture at cExpected (within a dot or two), and its colours.
void checkPage(const QImage& cPage, const QRect& cExpected) {
    // A failed QVERIFY returns from checkPage only, not from the test that called it; the failure
    // is still recorded.
    QVERIFY(!cPage.isNull());
    const QRect cInked = inkedRect(cPage);
    const auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
    // Compares the four edges, so a shift and a wrong size both show. It also comes before the
    // sampling below, which would otherwise read at places the picture may not cover.
    QVERIFY2(close(cInked.left(), cExpected.left()) && close(cInked.top(), cExpected.top()) &&
                 close(cInked.right(), cExpected.right()) && close(cInked.bottom(), cExpected.bottom()),
             qPrintable(QString("inked %1,%2 %3x%4, expected %5,%6 %7x%8")
                            .arg(cInked.x()).arg(cInked.y()).arg(cInked.width()).arg(cInked.height())
                            .arg(cExpected.x()).arg(cExpected.y()).arg(cExpected.width()).arg(cExpected.height())));
    // Each region's colour, sampled away from the edges, and the edges themselves sharp.
    const auto at = [&](double fx, double fy) {
        // Takes fractions of the expected rectangle: for a picture 300 dots wide, 0.25 is 75 dots
        // in from its left edge.
        return cPage.pixel(cExpected.left() + int(fx * cExpected.width()), cExpected.top() + int(fy * cExpected.height()));
    };
    QVERIFY(near(at(0.25, 0.5), kRed));
    QVERIFY(near(at(0.75, 0.1), kGreen));
    QVERIFY(near(at(0.75, 0.7), kBlue));
    // The first blue column: 150 dots in for a width of 300. The samples lie 3 dots to either
    // side, just beyond the 2 dots of slack in placement, and two thirds down, clear of the green
    // block.
    const int xEdge = cExpected.left() + cExpected.width() / 2;
    const int yMid = cExpected.top() + cExpected.height() * 2 / 3;
    QVERIFY(near(cPage.pixel(xEdge - 3, yMid), kRed));
    QVERIFY(near(cPage.pixel(xEdge + 3, yMid), kBlue));
}

// Works from the size of the rendered page, so no paper size is assumed. An odd spare dot goes to
// the right or bottom, which checkPage's slack absorbs.
QRect centred(const QImage& cPage, QSize cSize) {
    return {QPoint((cPage.width() - cSize.width()) / 2, (cPage.height() - cSize.height()) / 2), cSize};
}

}  // namespace

// Qt Test runs the private slots in order, initTestCase once before the rest, and placesThePicture
// once for each row of its _data slot. That one checks the arithmetic alone; the later ones drive
// the menu commands, each with its own folder and Workbench.
class PrintingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareWorkbenchTests(); }
    void placesThePicture_data();
    void placesThePicture();
    void printsOneInchAtThreeHundredDots();
    void previewPaintsTheSamePage();
    void largePictureShrinksToFit();
    void cancelPrintsNothing();
    void unwritablePrinterSaysSo();
};

void PrintingTest::placesThePicture_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("paper");
    QTest::addColumn<QRect>("printable");
    QTest::addColumn<QRect>("expected");
    const QRect cPaper(0, 0, 1000, 2000);
    QTest::newRow("fits: centred") << QSize(300, 300) << cPaper << QRect(50, 50, 900, 1900) << QRect(350, 850, 300, 300);
    QTest::newRow("fits exactly") << QSize(900, 1900) << cPaper << QRect(50, 50, 900, 1900) << QRect(50, 50, 900, 1900);
    // Halved to fit the width of 900, so 450 high, and (2000 - 450) / 2 = 775 from the top.
    QTest::newRow("too wide") << QSize(1800, 900) << cPaper << QRect(50, 50, 900, 1900) << QRect(50, 775, 900, 450);
    QTest::newRow("too tall") << QSize(100, 3800) << cPaper << QRect(50, 50, 900, 1900) << QRect(475, 50, 50, 1900);
    // Centred on the paper unless that leaves the printable area.
    QTest::newRow("uneven margins") << QSize(100, 100) << cPaper << QRect(0, 0, 900, 2000) << QRect(450, 950, 100, 100);
    // Centring on the paper would give x = (1000 - 800) / 2 = 100, left of the printable area, so
    // x moves to 200; y stays centred at 950.
    QTest::newRow("pushed in") << QSize(800, 100) << cPaper << QRect(200, 0, 800, 2000) << QRect(200, 950, 800, 100);
    // Scaled by 1/100 the height would be 0.01 dot, yet one dot must remain; (2000 - 1) / 2 gives
    // 999.
    QTest::newRow("a line stays a dot") << QSize(100000, 1) << cPaper << QRect(0, 0, 1000, 2000) << QRect(0, 999, 1000, 1);
}

void PrintingTest::placesThePicture() {
    QFETCH(QSize, picture);
    QFETCH(QRect, paper);
    QFETCH(QRect, printable);
    QFETCH(QRect, expected);
    QCOMPARE(PrintedPictureRect(picture, paper, printable), expected);
}

void PrintingTest::printsOneInchAtThreeHundredDots() {
    TestFolder folder;
    Workbench wb;
    // 300 pixels are to cover 300 dots, one inch, on a page rendered at 300 dots per inch.
    QVERIFY(wb.Open(writeBmp(folder, "flat.bmp", flatPicture(300, 300))) != nullptr);
    wb.print.sPdf = folder.Path("page.pdf");
    wb.Trigger("mnuFile(3)");
    // Checked before the page, so that a failure shows the message box text instead of just a
    // missing picture.
    QVERIFY2(wb.boxes.shown.empty(), qPrintable(wb.boxes.Texts()));
    QCOMPARE(wb.print.asked, std::vector<QString>{"print flat.bmp"});
    const QImage cPage = renderPage(wb.print.sPdf, 300);
    checkPage(cPage, centred(cPage, QSize(300, 300)));
}

void PrintingTest::previewPaintsTheSamePage() {
    TestFolder folder;
    Workbench wb;
    QVERIFY(wb.Open(writeBmp(folder, "flat.bmp", flatPicture(200, 120))) != nullptr);
    wb.print.sPdf = folder.Path("preview.pdf");
    wb.print.iDotsPerInch = 150;
    wb.Trigger("mnuFilePrintPreview");
    QCOMPARE(wb.print.asked, std::vector<QString>{"preview flat.bmp"});
    // Rendered at the resolution set above, so one dot of the printed page is one pixel here and
    // the picture should measure 200 by 120.
    const QImage cPage = renderPage(wb.print.sPdf, 150);
    checkPage(cPage, centred(cPage, QSize(200, 120)));
}

void PrintingTest::largePictureShrinksToFit() {
    TestFolder folder;
    Workbench wb;
    QVERIFY(wb.Open(writeBmp(folder, "wide.bmp", flatPicture(4000, 1000))) != nullptr);
    wb.print.sPdf = folder.Path("wide.pdf");
    wb.print.iDotsPerInch = 100;
    wb.Trigger("mnuFile(3)");
    QVERIFY2(wb.boxes.shown.empty(), qPrintable(wb.boxes.Texts()));
    const QImage cPage = renderPage(wb.print.sPdf, 100);
    QVERIFY(!cPage.isNull());
    // As wide as the printable area, a quarter of that high, centred.
    const QRect cInked = inkedRect(cPage);
    // The printable width is not known here, so it is only bounded: narrower than the page, but
    // over three quarters of it.
    QVERIFY2(cInked.width() < cPage.width() && cInked.width() > cPage.width() * 3 / 4, qPrintable(QString::number(cInked.width())));
    // The expected width is the measured one, so this call really tests the height, the centring
    // and the colours. An inked width of 800 would call for a height of 200.
    checkPage(cPage, centred(cPage, QSize(cInked.width(), cInked.width() / 4)));
}

void PrintingTest::cancelPrintsNothing() {
    TestFolder folder;
    Workbench wb;
    QVERIFY(wb.Open(writeBmp(folder, "flat.bmp", flatPicture(10, 10))) != nullptr);
    wb.Trigger("mnuFile(3)");
    wb.Trigger("mnuFilePrintPreview");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(wb.print.asked, (std::vector<QString>{"print flat.bmp", "preview flat.bmp"}));
    // Cancelling is no error, so no message may appear.
    QVERIFY(wb.boxes.shown.empty());
    QVERIFY(folder.FilesStartingWith("").filter(".pdf").isEmpty());
}

void PrintingTest::unwritablePrinterSaysSo() {
    TestFolder folder;
    Workbench wb;
    QVERIFY(wb.Open(writeBmp(folder, "flat.bmp", flatPicture(10, 10))) != nullptr);
    // The test never creates this folder, so the PDF cannot be written there.
    wb.print.sPdf = folder.Path("no-such-folder/page.pdf");
    wb.Trigger("mnuFile(3)");
    // Must come first: when it fails it leaves the test before shown[0] is read.
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QCOMPARE(wb.boxes.shown[0].sText, std::string("The picture could not be printed: the printer could not be started."));
    QCOMPARE(wb.boxes.shown[0].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
}

// Supplies main() with the application object. The moc file is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
