// The palette chooser: the palette beside the program, the swatch grid, a file that cannot
// be read, and the ways of closing it.

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/DialogCommon.h"
#include "dialogs/frmPalette.h"
#include "engine/cPalette.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// A palette file of n colours, colour i being (i, 2i, 3i) modulo 256.
QString writePalette(const QTemporaryDir& cDir, int n) {
    // The dialog looks for this name in the folder passed to its constructor, so the file must be
    // written before the dialog is loaded. It lasts as long as the caller's QTemporaryDir.
    QFile cFile(cDir.filePath(QStringLiteral("216ie.pal")));
    if (!cFile.open(QIODevice::WriteOnly)) qFatal("cannot write the palette");
    cFile.write("JASC-PAL\r\n0100\r\n" + QByteArray::number(n) + "\r\n");
    for (int i = 1; i <= n; ++i)
        cFile.write(QByteArray::number(i % 256) + ' ' + QByteArray::number(2 * i % 256) + ' ' +
                    QByteArray::number(3 * i % 256) + "\r\n");
    // Leaving the function closes the file and flushes it, so the dialog reads it complete.
    // Colours wrap at 256: colour 100 is (100, 200, 44) and colour 256 is black.
    return cFile.fileName();
}

// The colour of swatch i (from 1) in a grid of 16 a row, 18 pixels apart from (3, 3).
QPoint swatchCorner(int i) { return {3 + 18 * ((i - 1) % 16), 3 + 18 * ((i - 1) / 16)}; }

}  // namespace

// The folder given to the constructor decides what the dialog finds: the program's own folder for
// the real palette, a temporary one with a written file for known colours, or an empty one for a
// failed load.
class PaletteTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnThePaletteBesideTheProgram();
    void reportsEachPaletteChosen();
    void gridOfSwatches_data();
    void gridOfSwatches();
    void unreadableFileIsReportedAndStillChosen();
    void closing_data();
    void closing();
    void geometryFromTwips();
};

void PaletteTest::opensOnThePaletteBesideTheProgram() {
    MessageRecorder cMessages;
    const QString sFolder = QCoreApplication::applicationDirPath();
    frmPalette cDialog(sFolder);
    cDialog.Load();
    QVERIFY(cMessages.shown.empty());
    QCOMPARE(cDialog.windowTitle(), QString("Palette"));
    auto* pList = control<QComboBox>(cDialog, "cboPalette");
    QCOMPARE(pList->count(), 1);
    QCOMPARE(pList->currentText(), QString("Internet Explorer 256 Colour Palette"));
    QCOMPARE(pList->currentData().toInt(), 1);
    QCOMPARE(cDialog.FileName(), QDir::toNativeSeparators(sFolder + "/216ie.pal"));
    // The same file is loaded a second time, apart from the dialog, to give the colours that the
    // grid is compared with.
    cPalette cExpected;
    QVERIFY(cExpected.LoadFromFile(QFile::encodeName(cDialog.FileName()).toStdString()));
    const QImage& cGrid = control<SwatchBox>(cDialog, "picPalette")->Picture();
    QVERIFY(!cGrid.isNull());
    // Swatches 16 and 17 lie on either side of the first row break. Swatch 200 is in column 7 of
    // row 12, counted from 0, so its corner is (129, 219); adding (7, 7) reads near the middle of
    // the square. The palette must hold at least 200 colours.
    for (int i : {1, 2, 16, 17, 200, cExpected.Count()}) {
        const QPoint c = swatchCorner(i);
        QCOMPARE(QColor(cGrid.pixel(c + QPoint(7, 7))), QColor(cExpected.Red(i), cExpected.Green(i), cExpected.Blue(i)));
    }
}

// A file that names no known palette opens on the first; each choice is reported as the
// file's name, and OK gives the same.
void PaletteTest::reportsEachPaletteChosen() {
    QTemporaryDir cDir;
    const QString sFile = writePalette(cDir, 3);
    frmPalette cDialog(cDir.path());
    cDialog.SetValues(PaletteParams{"elsewhere.pal"});
    ChangeLog<PaletteParams> log(cDialog);
    QVERIFY(showActive(cDialog));
    auto* pList = control<QComboBox>(cDialog, "cboPalette");
    QCOMPARE(pList->currentIndex(), 0);
    QVERIFY(log.seen.empty());
    // Entry 0 is already the current one, so the index does not change. The report expected below
    // therefore has to come from the act of choosing, not from a change of index.
    pick(pList, 0);
    QCOMPARE(log.seen.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(log.seen[0].sFile), QDir::toNativeSeparators(sFile));
    closeAs(cDialog, "ok");
    QVERIFY(cDialog.Result() == log.seen[0]);
}

// The counts sit at the edges of the layout: a single swatch, a row just filled, a row just begun,
// and the full grid.
void PaletteTest::gridOfSwatches_data() {
    QTest::addColumn<int>("colours");
    QTest::newRow("one") << 1;
    QTest::newRow("a row of 16") << 16;
    QTest::newRow("17: the 17th starts the second row") << 17;
    QTest::newRow("256: sixteen full rows") << 256;
}

void PaletteTest::gridOfSwatches() {
    QFETCH(int, colours);
    MessageRecorder cMessages;
    QTemporaryDir cDir;
    writePalette(cDir, colours);
    frmPalette cDialog(cDir.path());
    cDialog.Load();
    QVERIFY(cMessages.shown.empty());
    const QImage& cGrid = control<SwatchBox>(cDialog, "picPalette")->Picture();
    // Squares of 14 pixels set 18 apart leave gaps of 4, which must keep this background colour.
    const QColor cBackground = ButtonFaceColour();
    for (int i = 1; i <= colours; ++i) {
        const QPoint c = swatchCorner(i);
        const QColor cColour(i % 256, 2 * i % 256, 3 * i % 256);
        // A 14 x 14 square: its corners are filled, the pixels just past it are not.
        QCOMPARE(QColor(cGrid.pixel(c)), cColour);
        QCOMPARE(QColor(cGrid.pixel(c + QPoint(13, 13))), cColour);
        QCOMPARE(QColor(cGrid.pixel(c + QPoint(14, 6))), cBackground);
        QCOMPARE(QColor(cGrid.pixel(c + QPoint(6, 14))), cBackground);
    }
    // Checks the helper's own arithmetic: (17 - 1) % 16 is column 0 and (17 - 1) / 16 is row 1,
    // giving x = 3 and y = 3 + 18 = 21.
    if (colours == 17) QCOMPARE(swatchCorner(17), QPoint(3, 21));
    // Nothing beyond the last swatch.
    if (colours < 256) QCOMPARE(QColor(cGrid.pixel(swatchCorner(colours + 1) + QPoint(7, 7))), cBackground);
}

void PaletteTest::unreadableFileIsReportedAndStillChosen() {
    MessageRecorder cMessages;
    QTemporaryDir cDir;
    // The folder is empty, so loading fails for want of the file.
    frmPalette cDialog(cDir.path());
    cDialog.Load();
    QCOMPARE(cMessages.shown.size(), std::size_t{1});
    const QString sText = QString::fromStdString(cMessages.shown[0].sText);
    // The fixed opening is 29 characters long, so a longer text means that a reason follows it.
    QVERIFY2(sText.startsWith("Error trying to load palette:") && sText.size() > 29, qPrintable(sText));
    QCOMPARE(cMessages.shown[0].uType, host::MB_OK);
    QVERIFY(control<SwatchBox>(cDialog, "picPalette")->Picture().isNull());
    QCOMPARE(cDialog.FileName(), QDir::toNativeSeparators(cDir.filePath("216ie.pal")));
    QVERIFY(showActive(cDialog));
    QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    QVERIFY(!cDialog.Cancelled());
    // Still one message: neither showing the dialog after Load nor pressing OK reports the failure
    // again.
    QCOMPARE(cMessages.shown.size(), std::size_t{1});
}

void PaletteTest::closing_data() { addClosingRows(); }

void PaletteTest::closing() {
    QFETCH(QString, how);
    // Declared before the dialog, the folder is removed after the dialog is destroyed.
    QTemporaryDir cDir;
    const QString sFile = writePalette(cDir, 3);
    frmPalette cDialog(cDir.path());
    QVERIFY(showActive(cDialog));
    closeAs(cDialog, how);
    QVERIFY(!cDialog.isVisible());
    QFETCH(bool, cancelled);
    QCOMPARE(cDialog.Cancelled(), cancelled);
    // The file name is the same in the cancelled rows too, so a caller has to ask Cancelled before
    // using it.
    QCOMPARE(cDialog.FileName(), QDir::toNativeSeparators(sFile));
}

void PaletteTest::geometryFromTwips() {
    frmPalette cDialog(QCoreApplication::applicationDirPath());
    // The layout is checked without Load or showing, so the constructor alone must have placed the
    // controls. At 15 twips a pixel, the list's height of 21 pixels is 315 twips.
    if (cDialog.TwipsX() != 15 || cDialog.TwipsY() != 15) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(control<QWidget>(cDialog, "cboPalette")->geometry(), QRect(48, 4, 173, 21));
    QCOMPARE(control<QWidget>(cDialog, "picPalette")->geometry(), QRect(4, 32, 301, 301));
    QCOMPARE(control<QWidget>(cDialog, "cmdOK")->geometry(), QRect(312, 4, 85, 25));
    QCOMPARE(control<QWidget>(cDialog, "cmdCancel")->geometry(), QRect(312, 32, 85, 25));
}

int RunPaletteTests(int argc, char** argv) {
    PaletteTest cTest;
    return QTest::qExec(&cTest, argc, argv);
}

#include "Palette_test.moc"
