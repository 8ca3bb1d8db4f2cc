// Files from the desktop: names on the command line (their bytes kept), --help and
// --version, and files, file: addresses and pictures dropped on the main window.

#include <cstdio>
#include <string>
#include <vector>

#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include "StandIns.h"
#include "Workbench.h"
#include "documents/FileNameBytes.h"
#include "documents/ImageView.h"
#include "shell/CommandLine.h"
#include "shell/DropTarget.h"
#include "shell/StartupFiles.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

using Action = CommandLine::Action;

// A w x h noise bitmap in the folder under the name sName, given as bytes; removed again at
// the end, as the folder's own clean-up can't name it.
struct OddFile {
    // The bitmap is first written under a plain name, since WriteBitmap is given its name as a
    // QString, and std::rename then moves it to the raw bytes. The rename also frees "made.bmp"
    // for another OddFile in the same folder. A failed rename ends the whole run through qFatal.
    OddFile(const TestFolder& folder, const std::string& sName, int w, int h)
        : sBytes(BytesOfName(folder.Path(QString())) + "/" + sName) {
        const QString sMade = folder.WriteBitmap("made.bmp", w, h, 7);
        if (std::rename(BytesOfName(sMade).c_str(), sBytes.c_str()) != 0) qFatal("cannot rename a test file");
    }
    // Declare an OddFile after its TestFolder: locals go in reverse order, so the odd file is
    // removed while the folder is still there.
    ~OddFile() { std::remove(sBytes.c_str()); }
    const std::string sBytes;
};

// Plays a drag and drop by sending the two events straight to the widget, and hands back whether
// each was accepted. The drop is sent even when the enter event was refused, so a test can check
// both answers separately. cData has to live until this returns.
void sendDrop(QWidget* pTarget, const QMimeData& cData, bool& bEnterAccepted, bool& bDropAccepted) {
    const QPoint cAt(pTarget->width() / 2, pTarget->height() / 2);
    QDragEnterEvent cEnter(cAt, Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pTarget, &cEnter);
    bEnterAccepted = cEnter.isAccepted();
    QDropEvent cDrop(QPointF(cAt), Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pTarget, &cDrop);
    bDropAccepted = cDrop.isAccepted();
    QCoreApplication::processEvents();   // what was dropped opens once the drop has ended
}

// Gives the names in the order of Documents(), so one comparison checks which files opened and in
// what order.
QStringList fileNamesOf(const Workbench& wb) {
    QStringList names;
    for (const frmImage* p : wb.main->Documents()) names << p->FileName();
    return names;
}

}  // namespace

// Each test builds its own folder and Workbench where it needs them. Qt Test runs the private
// slots in the order of their declaration, calling a test once for each row its _data slot makes.
class DesktopFilesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareWorkbenchTests(); }
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void parsesTheCommandLine_data();
    void parsesTheCommandLine();
    void helpAndVersionNeedNoDisplay_data();
    void helpAndVersionNeedNoDisplay();
    void unknownOptionIsRefused();
    void commandLineFilesOpenInOrder();
    void droppedFilesAndAddressesOpen();
    void droppedPictureOpensAsNewImage();
    void dropsWithNothingToOpenAreRefused();
};

// The names cover sound UTF-8 and several ways of breaking it, because a file name on disk is a
// run of bytes that need not be text. In these literals a hex escape swallows every hex digit
// after it, so a byte must not be followed directly by 0-9 or a-f.
void DesktopFilesTest::namesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");   // valid UTF-8: the text is the plain decoding
    QTest::newRow("plain") << QByteArray("/tmp/a.bmp") << true;
    QTest::newRow("accented") << QByteArray("/tmp/caf\xc3\xa9.bmp") << true;
    // Beyond the 16-bit range, so the QString holds this character as a surrogate pair that has to
    // be joined again on the way back.
    QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x96\xbc.png") << true;
    // 0xe9 opens a three-byte UTF-8 sequence, but a full stop follows it, so the name can't be
    // decoded.
    QTest::newRow("latin-1 byte") << QByteArray("/tmp/caf\xe9.bmp") << false;
    // 0xe2 calls for two continuation bytes and the name ends after one.
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x82") << false;
    // Two bytes for a value that fits in one (0x2f, the slash). UTF-8 forbids this, and a decoder
    // that took it would give back one byte in place of two.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80x") << false;
    // These bytes work out to 0x110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("stray continuation and 0xff") << QByteArray("\x80\xff") << false;
}

void DesktopFilesTest::namesKeepTheirBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const QString sName = NameFromBytes(bytes.toStdString());
    // The round trip has to give back the very same bytes for every row, valid or not.
    QCOMPARE(QByteArray::fromStdString(BytesOfName(sName)), bytes);
    // fromUtf8 puts a replacement character where bytes are malformed, which loses them. So a
    // valid name must equal the plain decoding, and an invalid one must differ from it, or its
    // bytes could not have been kept.
    QCOMPARE(sName == QString::fromUtf8(bytes), valid);
}

void DesktopFilesTest::parsesTheCommandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("helpOnly");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("nothing") << QStringList() << false << int(Action::kOpen) << QStringList();
    QTest::newRow("files") << QStringList{"a.bmp", "b c.jpg"} << false << int(Action::kOpen) << QStringList{"a.bmp", "b c.jpg"};
    // Help is chosen although a file stands before it and an unknown option after it, and the file
    // list comes back empty.
    QTest::newRow("help wins") << QStringList{"a.bmp", "--help", "--bogus"} << false << int(Action::kHelp) << QStringList();
    QTest::newRow("-h") << QStringList{"-h"} << false << int(Action::kHelp) << QStringList();
    QTest::newRow("version") << QStringList{"--version", "a.bmp"} << false << int(Action::kVersion) << QStringList();
    // The first "--" ends the options: it is dropped itself, and what follows is taken as file
    // names, even "--help".
    QTest::newRow("after --") << QStringList{"--", "--help", "-x"} << false << int(Action::kOpen) << QStringList{"--help", "-x"};
    QTest::newRow("dash is a file") << QStringList{"-"} << false << int(Action::kOpen) << QStringList{"-"};
    // One unknown option spoils the whole line: the file before it isn't handed over either.
    QTest::newRow("unknown") << QStringList{"a.bmp", "--bogus"} << false << int(Action::kBadOption) << QStringList();
    // Before Qt has taken its options, only help and the version count.
    QTest::newRow("qt's options first") << QStringList{"-platform", "xcb", "a.bmp"} << true << int(Action::kOpen)
                                        << QStringList{"xcb", "a.bmp"};
}

void DesktopFilesTest::parsesTheCommandLine() {
    QFETCH(QStringList, args);
    QFETCH(bool, helpOnly);
    QFETCH(int, action);
    QFETCH(QStringList, files);
    // The first entry stands for the program's own name, which the parser has to leave out of the
    // files.
    std::vector<std::string> held{"tintorel"};
    for (const QString& s : args) held.push_back(s.toStdString());
    // The pointers are taken only once held is complete: a later push_back could move the strings
    // and leave them dangling. No null pointer closes the array, so the count alone bounds it.
    std::vector<const char*> argv;
    for (const std::string& s : held) argv.push_back(s.c_str());
    const CommandLine cLine = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), helpOnly);
    QCOMPARE(int(cLine.eAction), action);
    QStringList got;
    for (const std::string& s : cLine.files) got << QString::fromStdString(s);
    QCOMPARE(got, files);
    // Every row that expects kBadOption has to use --bogus, as the name is fixed here and not a
    // column.
    if (cLine.eAction == Action::kBadOption) QCOMPARE(cLine.sBadOption, std::string("--bogus"));
}

void DesktopFilesTest::helpAndVersionNeedNoDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("--help") << "--help" << QString::fromStdString(UsageText());
    QTest::newRow("--version") << "--version" << QString::fromStdString(VersionText());
}

// Runs the built program itself, with its environment stripped of what would lead Qt to a display.
// If the program set up its windows before answering, it could not be relied on to end with code
// 0.
void DesktopFilesTest::helpAndVersionNeedNoDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess cProcess;
    QProcessEnvironment cEnv = QProcessEnvironment::systemEnvironment();
    for (const char* s : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) cEnv.remove(s);
    cProcess.setProcessEnvironment(cEnv);
    cProcess.start(TINTOREL_EXE, {option});
    QVERIFY(cProcess.waitForFinished(60000));
    QCOMPARE(cProcess.exitCode(), 0);
    // Compares the whole of standard output, so an extra line would fail as well.
    QCOMPARE(QString::fromUtf8(cProcess.readAllStandardOutput()), expected);
    // The expected text comes from the program's own functions, so the comparison above would hold
    // for any wording. This pins how each text begins.
    QVERIFY(expected.startsWith(option == "--help" ? "Usage: tintorel [FILE ...]\n" : "tintorel 1."));
}

// A wrong option ends the program with code 2 and puts the message and the usage on standard
// error. The offscreen platform lets Qt start on a machine without a display.
void DesktopFilesTest::unknownOptionIsRefused() {
    QProcess cProcess;
    QProcessEnvironment cEnv = QProcessEnvironment::systemEnvironment();
    cEnv.insert("QT_QPA_PLATFORM", "offscreen");
    cProcess.setProcessEnvironment(cEnv);
    cProcess.start(TINTOREL_EXE, {"--bogus", "a.bmp"});
    QVERIFY(cProcess.waitForFinished(60000));
    QCOMPARE(cProcess.exitCode(), 2);
    const QString sErr = QString::fromUtf8(cProcess.readAllStandardError());
    // Looks for the message inside the output and not for equality, so other lines on standard
    // error do no harm.
    QVERIFY2(sErr.contains("tintorel: unknown option --bogus\nUsage: tintorel [FILE ...]"), qPrintable(sErr));
}

// The pictures have different sizes (5 x 3, 4 x 6 and 2 x 9), so a document can be told by its
// size as well as by its name.
void DesktopFilesTest::commandLineFilesOpenInOrder() {
    TestFolder folder;
    Workbench wb;
    const QString sFirst = folder.WriteBitmap("first.bmp", 5, 3, 1);
    const OddFile cOdd(folder, "caf\xe9 [1].bmp", 4, 6);
    const std::string& sOdd = cOdd.sBytes;
    const QString sLast = folder.WriteBitmap("last.bmp", 2, 9, 2);
    const std::string sMissing = BytesOfName(folder.Path("missing.bmp"));
    // Five names go in and three documents come out: the missing file gives one message, and the
    // empty name gives neither a document nor a message.
    OpenStartupFiles(*wb.main, {BytesOfName(sFirst), sMissing, sOdd, "", BytesOfName(sLast)});
    // The missing file says so; the others open, in order, the odd name under its own bytes.
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QVERIFY2(wb.boxes.shown[0].sText.starts_with("An error occured trying to open this file: "), wb.boxes.shown[0].sText.c_str());
    const QList<frmImage*> docs = wb.main->Documents();
    QCOMPARE(docs.size(), 3);
    QCOMPARE(BytesOfName(docs[1]->FileName()), sOdd);
    QCOMPARE(QSize(docs[1]->ImageWidth(), docs[1]->ImageHeight()), QSize(4, 6));
    QCOMPARE(fileNamesOf(wb), (QStringList{sFirst, NameFromBytes(sOdd), sLast}));
    // The file opened last is the active one.
    QCOMPARE(wb.Active(), docs[2]);
    // The recent-files list keeps the odd name's bytes too: its item opens the file again.
    QCOMPARE(wb.main->MRUFiles().file(2), sOdd);
    QVERIFY2(wb.main->MRUSlot(2)->text().endsWith(NameFromBytes("/caf\xe9 [1].bmp")), qPrintable(wb.main->MRUSlot(2)->text()));
    // mnuFile(6) is the item of the second recent file. The active document was last.bmp until
    // now, so finding the odd name active shows that the item worked.
    wb.Trigger("mnuFile(6)");
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QCOMPARE(BytesOfName(wb.Active()->FileName()), sOdd);
}

void DesktopFilesTest::droppedFilesAndAddressesOpen() {
    TestFolder folder;
    Workbench wb;
    const QString sA = folder.WriteBitmap("a b.bmp", 3, 3, 3);
    const OddFile cOdd(folder, "\xff%.bmp", 7, 2);
    const std::string& sOdd = cOdd.sBytes;
    const QString sB = folder.WriteBitmap("b.bmp", 6, 1, 4);
    QMimeData cData;
    // Percent-encoding keeps the byte 0xff and the "%" of the odd name intact inside an address;
    // the slashes are left as they are. Of the six addresses, three name a file that opens: the
    // two local paths that exist and the one on "localhost".
    cData.setUrls({QUrl::fromLocalFile(sA),
                   QUrl::fromEncoded("file://" + QByteArray::fromStdString(sOdd).toPercentEncoding("/")),
                   QUrl::fromLocalFile(folder.Path("gone.bmp")), QUrl("https://example.org/c.bmp"),
                   QUrl("file://otherhost/tmp/d.bmp"), QUrl::fromEncoded("file://localhost" + sB.toUtf8())});
    bool bEnter = false, bDrop = false;
    sendDrop(wb.main.get(), cData, bEnter, bDrop);
    QVERIFY(bEnter);
    QVERIFY(bDrop);
    // The files open in the order of their addresses, and those that can't be opened don't stop
    // the ones after them.
    QCOMPARE(fileNamesOf(wb), (QStringList{sA, NameFromBytes(sOdd), sB}));
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});   // gone.bmp; the other addresses are left alone
    QVERIFY(wb.boxes.shown[0].sText.starts_with("An error occured trying to open this file: "));
}

void DesktopFilesTest::droppedPictureOpensAsNewImage() {
    TestFolder folder;
    Workbench wb;
    wb.Open(folder.WriteBitmap("x.bmp", 2, 2, 5));
    // Every pixel gets its own colour, so a shifted or flipped picture would show. The bottom row
    // has alpha 0 but keeps its colour values, so it comes out black only if the alpha is really
    // applied.
    QImage cPicture(5, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) cPicture.setPixel(x, y, qRgba(40 * x, 50 * y, 200, y == 3 ? 0 : 255));
    QMimeData cData;
    cData.setImageData(cPicture);
    bool bEnter = false, bDrop = false;
    sendDrop(wb.main.get(), cData, bEnter, bDrop);
    QVERIFY(bEnter && bDrop);
    QVERIFY2(wb.boxes.shown.empty(), qPrintable(wb.boxes.Texts()));
    QCOMPARE(wb.main->Documents().size(), 2);
    frmImage* pImage = wb.Active();
    // The file opened before doesn't count: numbering starts at 1 with the first picture that has
    // no file.
    QCOMPARE(pImage->FileName(), QString("Image 1"));
    QCOMPARE(wb.StatusText(), QString(" Pasted as Image 1."));
    const QImage cShown = DisplayImage(pImage->Picture());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)   // the transparent row comes out as over black
            QCOMPARE(cShown.pixel(x, y) & 0xFFFFFFu, y == 3 ? 0u : qRgb(40 * x, 50 * y, 200) & 0xFFFFFFu);
    // A picture and a file together: the file wins.
    cData.setUrls({QUrl::fromLocalFile(folder.WriteBitmap("y.bmp", 3, 2, 6))});
    // cData still holds the picture beside the new address. Just one more document may appear,
    // under the file's path.
    sendDrop(wb.main.get(), cData, bEnter, bDrop);
    QCOMPARE(wb.main->Documents().size(), 3);
    QCOMPARE(wb.Active()->FileName(), folder.Path("y.bmp"));
}

void DesktopFilesTest::dropsWithNothingToOpenAreRefused() {
    Workbench wb;
    QMimeData cText;
    cText.setText("just words");
    // Both start as true, so false afterwards shows that the window gave a refusal.
    bool bEnter = true, bDrop = true;
    sendDrop(wb.main.get(), cText, bEnter, bDrop);
    QVERIFY(!bEnter);
    QVERIFY(!bDrop);
    QMimeData cWeb;
    cWeb.setUrls({QUrl("https://example.org/a.bmp")});
    sendDrop(wb.main.get(), cWeb, bEnter, bDrop);
    QVERIFY(!bDrop);
    QVERIFY(wb.main->Documents().isEmpty());
    QVERIFY(wb.boxes.shown.empty());
}

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(DesktopFilesTest)
#include "desktop_files_test.moc"
