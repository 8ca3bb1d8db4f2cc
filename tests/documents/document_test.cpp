// Image documents driven through the real main window: opening, saving, the change flag,
// the view and its scroll bars, the operations with their progress relay, copy and paste.

#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>

#include "StandIns.h"
#include "Workbench.h"
#include "documents/DocumentHost.h"
#include "documents/DocumentNames.h"
#include "documents/ImageView.h"
#include "documents/ProgressRelay.h"
#include "host/qt/QtMessageBoxes.h"
#include "pixel/picture_file.h"
#include "platform/ProgressBar.h"
#include "platform/cRegistry.h"
#include "shell/StatusStrip.h"
#include "support/pictures.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// The reason follows this text and depends on the file, so the test compares the beginning and
// then checks that something comes after it.
const QString kOpenError = "An error occured trying to open this file: ";

// Reads the file from disk into a new section without going through a document, so a comparison
// tells what was really written and not what a window still holds.
cDIBSection readBack(const QString& sPath) {
    cDIBSection c;
    OpenPictureFile(LocalPath(sPath), c);
    return c;
}

// A host that records what a relay tells it.
class RecordingHost : public DocumentHost {
public:
    std::int32_t NewImageIndex() override { return 1; }
    // The three parts are kept apart by bars, so a test sees which text went to which part. A #
    // leaves a part as it was: operationStatusAndBar finds the image name unchanged after a
    // Complete that passes # for it.
    void SetStatus(const QString& a, const QString& b, const QString& c) override { calls << "S:" + a + "|" + b + "|" + c; }
    void SetProgressMax(std::int32_t l) override { calls << "M" + QString::number(l); }
    void SetProgressValue(std::int32_t l) override { calls << "V" + QString::number(l); }
    void SetShowProgress(bool b) override { calls << (b ? "show" : "hide"); }
    int ProgressPixels() const override { return 100; }
    void AddMRUFile(const QString&) override {}
    frmImage* LoadedImage(std::int32_t) const override { return nullptr; }
    std::optional<std::int32_t> AskSaveQuality(std::int32_t lInitial) override { return lInitial; }
    QStringList calls;
};

// The time stands still until a test moves it, which makes the relay's waiting repeatable. It is
// shared by the tests that use fakeClock, so each sets its own start before building a relay.
std::uint32_t g_uNow = 0;
std::uint32_t fakeClock() { return g_uNow; }

}  // namespace

class DocumentTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareWorkbenchTests(); }
    void openFile_data();
    void openFile();
    void suggestedSaveName_data();
    void suggestedSaveName();
    void namesAndTitles();
    void saveWritesTheBitmapAndReopensTheSame();
    void failedSaveReportsAndKeepsTheDocument();
    void saveInTheChosenFormat_data();
    void saveInTheChosenFormat();
    void saveQualityStartsAtTheLastOneUsed();
    void addedExtensionAsksBeforeReplacing();
    void querySave_data();
    void querySave();
    void closingAChangedDocumentAsks_data();
    void closingAChangedDocumentAsks();
    void scrollLayout_data();
    void scrollLayout();
    void scrollBarsInTheWindow();
    void operationErrorLeavesTheDocumentAsItWas();
    void resample();
    void combineTakesTheTopLeftOfBothSources();
    void combineWithAClosedSourceMakesNoWindow();
    void copyAndPaste();
    void pasteWithoutAPictureLeavesNothing();
    void relayEvents();
    void progressPaintsAsPositionsArrive();
    void operationStatusAndBar();
    void dataIsShownAsPlainText();
};

// The kind picks the writer in openFile, and size is the text expected in the status strip. Rows
// that do not open leave size empty, as it is not looked at.
void DocumentTest::openFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("size");
    QTest::newRow("bitmap") << "bmp" << true << "7 x 5";
    QTest::newRow("JPEG") << "jpg" << true << "40 x 30";
    QTest::newRow("GIF") << "gif" << true << "3 x 2";
    QTest::newRow("not a picture") << "broken" << false << "";
    QTest::newRow("missing") << "missing" << false << "";
    QTest::newRow("empty file") << "empty" << false << "";
    QTest::newRow("bitmap header without pixels") << "short" << false << "";
}

void DocumentTest::openFile() {
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    QFETCH(QString, size);
    TestFolder folder;
    QString sPath;
    // The ampersand in the name is there because Qt can take one as a shortcut mark; the checks
    // below want the name shown unaltered.
    if (kind == "bmp") sPath = folder.WriteBitmap("pic & more.bmp", 7, 5, 1);
    if (kind == "jpg") sPath = folder.WriteJpeg("photo.jpg", 40, 30);
    if (kind == "gif") sPath = folder.WriteGif("anim.gif");
    if (kind == "broken") sPath = folder.WriteBytes("broken.jpg", "not a picture at all");
    if (kind == "missing") sPath = folder.Path("missing.bmp");
    if (kind == "empty") sPath = folder.WriteBytes("empty.bmp", QByteArray());
    if (kind == "short") {
        QFile f(folder.WriteBitmap("whole.bmp", 50, 50, 2));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The usual headers of a bitmap take 14 + 40 = 54 bytes, so 60 bytes hold complete headers
        // and next to none of the 50 x 50 pixels. The file looks valid until the pixels are read.
        sPath = folder.WriteBytes("short.bmp", f.read(60));
    }
    Workbench wb;
    // Taken before opening, since a file that fails to open must not be added to the recent files.
    const std::int32_t lMruBefore = wb.main->MRUFiles().FileCount();
    // A missing file cannot be chosen in the open dialog; a recent-files entry can name one.
    frmImage* pImage = nullptr;
    if (kind == "missing") {
        wb.main->OpenImageFile(sPath);
        if (!wb.main->Documents().isEmpty()) pImage = wb.main->Documents().back();
    } else {
        pImage = wb.Open(sPath);
    }
    // A failed open leaves no document, so the pointer stays null; this check comes first because
    // the branch below uses it.
    QCOMPARE(pImage != nullptr, opens);
    if (opens) {
        QVERIFY(wb.boxes.shown.empty());
        QCOMPARE(pImage->FileName(), sPath);
        QCOMPARE(pImage->FileTitle(), QFileInfo(sPath).fileName());
        QCOMPARE(pImage->windowTitle(), "Image: " + sPath);
        QCOMPARE(wb.StatusText(), " Opened " + sPath + ".");
        QCOMPARE(wb.ImageText(), " " + QFileInfo(sPath).fileName());
        QCOMPARE(wb.SizeText(), " " + size);
        QVERIFY(!pImage->Dirty());
        // The work buffer has to match the picture in size from the start, as operations use the
        // two together.
        QCOMPARE(pImage->WorkBuffer().Width(), pImage->ImageWidth());
        QCOMPARE(pImage->WorkBuffer().Height(), pImage->ImageHeight());
        // Recent files are counted from 1, and the file just opened comes first.
        QCOMPARE(QString::fromStdString(wb.main->MRUFiles().file(1)), sPath);
        QCOMPARE(wb.main->MdiArea()->subWindowList().size(), 1);
    } else {
        QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(wb.boxes.shown[0].sText).startsWith(kOpenError), qPrintable(wb.boxes.Texts()));
        QVERIFY(QString::fromStdString(wb.boxes.shown[0].sText).size() > kOpenError.size());   // says why
        QCOMPARE(wb.boxes.shown[0].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
        // The status is not rewritten on failure: it keeps the text set before the attempt, and
        // the reason is in the box.
        QCOMPARE(wb.StatusText(), " Opening " + sPath + "...");
        QCOMPARE(wb.main->MRUFiles().FileCount(), lMruBefore);
        QVERIFY(wb.main->Documents().isEmpty());
        QVERIFY(wb.main->MdiArea()->subWindowList().isEmpty());
    }
}

// The rows fix the rule: the last dot of the file name counts if at least two characters stand
// before it, and what follows is replaced by bmp. So ab.gif becomes ab.bmp, but a.b becomes
// a.b.bmp. A dot in a folder name does not count.
void DocumentTest::suggestedSaveName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("extension replaced") << "/home/u/a.jpg" << "/home/u/a.bmp";
    QTest::newRow("dot only in a folder") << "/home/u/my.pics/photo" << "/home/u/my.pics/photo.bmp";
    QTest::newRow("one character before the dot") << "a.b" << "a.b.bmp";
    QTest::newRow("hidden file") << "/home/u/.x" << "/home/u/.x.bmp";
    QTest::newRow("untitled") << "Image 3" << "Image 3.bmp";
    QTest::newRow("last dot counts") << "/p/cat.tar.gif" << "/p/cat.tar.bmp";
    QTest::newRow("two characters before the dot") << "ab.gif" << "ab.bmp";
}

void DocumentTest::suggestedSaveName() {
    QFETCH(QString, name);
    QFETCH(QString, suggested);
    QCOMPARE(SuggestedSaveName(name), suggested);
}

void DocumentTest::namesAndTitles() {
    QCOMPARE(FileTitleOf("/a/b.jpg"), QString("b.jpg"));
    // A path that ends in a slash has nothing after the last one, so its title is empty.
    QCOMPARE(FileTitleOf("/a/b/"), QString());
    QCOMPARE(FileTitleOf("Image 4"), QString("Image 4"));
    Workbench wb;
    TestFolder folder;
    frmImage* pImage = wb.Open(folder.WriteBitmap("odd[*]name.bmp", 4, 4, 3));
    QVERIFY(pImage != nullptr);
    // Qt reads [*] in a window title as the place for its change mark and shows a doubled one
    // literally. The title therefore holds the name with the marker doubled, and the replace folds
    // it back for the comparison.
    QCOMPARE(pImage->windowTitle().replace("[*][*]", "[*]"), "Image: " + folder.Path("odd[*]name.bmp"));
    QCOMPARE(pImage->windowTitle(), PlainWindowTitle("Image: " + folder.Path("odd[*]name.bmp")));
}

// The document starts as a JPEG, so the suggested name has to change its extension, and the save
// goes to a different file from the one opened.
void DocumentTest::saveWritesTheBitmapAndReopensTheSame() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteJpeg("holiday.jpg", 30, 20));
    QVERIFY(pImage != nullptr);
    // Makes the change flag true, so that the save has something to clear.
    wb.Trigger("op:soften");
    QVERIFY(pImage->Dirty());
    const QString sTarget = folder.Path("holiday.bmp");
    // Paths pushed here are the answers the file dialog will give, taken when the next dialog is
    // asked for. With none queued the dialog counts as cancelled.
    wb.chooser.paths.push_back(sTarget);
    wb.Trigger("mnuFile(1)");
    QCOMPARE(wb.chooser.requests.back().sFileName, folder.Path("holiday.bmp"));   // the suggestion
    QVERIFY(!pImage->Dirty());
    QCOMPARE(pImage->FileName(), sTarget);
    QCOMPARE(pImage->windowTitle(), "Image: " + sTarget);
    QCOMPARE(QString::fromStdString(wb.main->MRUFiles().file(1)), sTarget);
    // A bitmap loses nothing, so the file must match the picture pixel for pixel.
    QVERIFY(SamePixels(readBack(sTarget), pImage->Picture()));
    frmImage* pAgain = wb.Open(sTarget);
    QVERIFY(pAgain != nullptr);
    QVERIFY(SamePixels(pAgain->Picture(), pImage->Picture()));
    // Cancelling the dialog changes nothing.
    wb.Trigger("op:blur");
    wb.Trigger("mnuFile(1)");
    // The document opened last is the active one, so the blur and the save both went to pAgain. No
    // path was queued, so the dialog was cancelled and the change flag stays.
    QVERIFY(pAgain->Dirty());
}

void DocumentTest::failedSaveReportsAndKeepsTheDocument() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("a.bmp", 6, 6, 4));
    wb.Trigger("op:sharpen");
    // A folder of the same name makes the write fail without depending on file permissions or a
    // full disk.
    QVERIFY(QDir(folder.Path("")).mkdir("taken.bmp"));   // a folder stands where the file would go
    wb.chooser.paths.push_back(folder.Path("taken.bmp"));
    QVERIFY(!pImage->SaveFile());
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(wb.boxes.shown[0].sText).startsWith("An error occured trying to save this file: "));
    // The flag and the name may change after a successful write, not before. Otherwise closing
    // would not ask, and the change would be lost.
    QVERIFY(pImage->Dirty());
    QCOMPARE(pImage->FileName(), folder.Path("a.bmp"));
    QVERIFY(QFileInfo(folder.Path("taken.bmp")).isDir());
    // The search uses the target name with a dot after it, so the folder itself is not found,
    // while a leftover that starts with that name would be.
    QVERIFY(folder.FilesStartingWith("taken.bmp.").isEmpty());   // no temporary file left behind
}

// A known extension that was typed decides the format, whatever the type. Otherwise the chosen
// type adds its own, so pic.txt with type 3 becomes pic.txt.JPG. All Files keeps an unknown
// extension and writes a bitmap, and adds .BMP if there is none.
void DocumentTest::saveInTheChosenFormat_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");        // the Save dialog's entry, from 1
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("asksQuality");
    QTest::newRow("bitmap type, no extension") << "pic" << 1 << "pic.BMP" << QByteArray("BM") << false;
    QTest::newRow("PNG type, no extension") << "pic" << 2 << "pic.PNG" << QByteArray("\x89PNG") << false;
    QTest::newRow("typed .png wins over the bitmap type") << "pic.png" << 1 << "pic.png" << QByteArray("\x89PNG") << false;
    // The mark at the start of a little-endian TIFF has a zero byte next, where a QByteArray made
    // from a plain string would end, so three characters are compared.
    QTest::newRow("typed .TIFF") << "pic.TIFF" << 1 << "pic.TIFF" << QByteArray("II*") << false;
    QTest::newRow("JPEG type adds its extension to .txt") << "pic.txt" << 3 << "pic.txt.JPG" << QByteArray("\xFF\xD8\xFF") << true;
    QTest::newRow("typed .jpeg") << "pic.jpeg" << 1 << "pic.jpeg" << QByteArray("\xFF\xD8\xFF") << true;
    // RIFF also begins files that are not WebP, so the pixel comparison in saveInTheChosenFormat
    // is what shows that this one reads back as a picture.
    QTest::newRow("WebP type") << "pic" << 5 << "pic.WEBP" << QByteArray("RIFF") << true;
    QTest::newRow("All Files, unknown extension: a bitmap") << "pic.dat" << 6 << "pic.dat" << QByteArray("BM") << false;
    QTest::newRow("All Files, no extension: .BMP") << "pic" << 6 << "pic.BMP" << QByteArray("BM") << false;
}

void DocumentTest::saveInTheChosenFormat() {
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, written);
    QFETCH(QByteArray, signature);
    QFETCH(bool, asksQuality);
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("a.bmp", 9, 5, 6));
    QVERIFY(pImage != nullptr);
    wb.Trigger("op:soften");
    wb.chooser.paths.push_back(folder.Path(typed));
    // The entry the user leaves selected in the dialog, counted from 1 as in the type column.
    wb.chooser.iAnswerFilterIndex = type;
    // The WebP row is compared pixel for pixel below, and it is this quality that the comparison
    // is made at.
    wb.dialogs.quality = 100;
    QVERIFY(pImage->SaveFile());
    QVERIFY2(wb.boxes.shown.empty(), qPrintable(wb.boxes.Texts()));
    QCOMPARE(wb.chooser.requests.back().descriptions,
             QStringList({"Bitmap Files (*.BMP)", "PNG Files (*.PNG)", "JPEG Files (*.JPG;*.JPEG)", "TIFF Files (*.TIF;*.TIFF)",
                          "WebP Files (*.WEBP)", "All Files (*.*)"}));
    // The dialog opens on the first entry, the bitmap, whichever type is then chosen in it.
    QCOMPARE(wb.chooser.requests.back().iFilterIndex, 1);
    // Quality is asked once for the JPEG and WebP rows and not for the other formats.
    QCOMPARE(wb.dialogs.iShown, asksQuality ? 1 : 0);
    // The document takes the name with the added extension, not the one typed; opening that path
    // below also shows the file is there.
    QCOMPARE(pImage->FileName(), folder.Path(written));
    QVERIFY(!pImage->Dirty());
    QFile f(folder.Path(written));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().startsWith(signature));
    // The picture opened again is the one saved: exactly, but for JPEG (its pixels are
    // compared with the writer's tests).
    const cDIBSection cBack = readBack(folder.Path(written));
    // These two bytes begin a JPEG, whose pixels change when it is compressed, so only the size
    // can be compared exactly.
    if (signature.startsWith("\xFF\xD8")) {
        QCOMPARE(cBack.Width(), pImage->ImageWidth());
        QCOMPARE(cBack.Height(), pImage->ImageHeight());
    } else {
        QVERIFY(SamePixels(cBack, pImage->Picture()));
    }
}

// Three saves in a row: a JPEG at 70, a WebP cancelled at the quality question, and a bitmap. The
// start value offered moves from 90 to 70.
void DocumentTest::saveQualityStartsAtTheLastOneUsed() {
    TestFolder folder;
    {
        // The braces end this registry object before the workbench is built and the program uses
        // the store itself.
        cRegistry cR;   // the store as a first run finds it
        cR.SetClassKey(HKEY_CURRENT_USER);
        cR.SetSectionKey(kProductKey);
        cR.SetValueKey("SaveQuality");
        // A value left by an earlier run would be offered instead of the default, and the check
        // for 90 below would fail.
        if (cR.KeyExists()) try { cR.DeleteValue(); } catch (const std::exception&) {}
    }
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("a.bmp", 9, 5, 6));
    wb.dialogs.quality = 70;
    wb.chooser.paths.push_back(folder.Path("one.jpg"));
    QVERIFY(pImage->SaveFile());
    // 90 is offered when nothing is stored.
    QCOMPARE(wb.dialogs.startQuality, 90);
    wb.dialogs.quality = std::nullopt;   // cancelled: nothing is written, the document stays as it was
    wb.chooser.paths.push_back(folder.Path("two.webp"));
    QVERIFY(!pImage->SaveFile());
    // The 70 used for the JPEG is now offered for a WebP, so the two formats share one stored
    // value.
    QCOMPARE(wb.dialogs.startQuality, 70);
    QVERIFY(!QFileInfo::exists(folder.Path("two.webp")));
    QCOMPARE(pImage->FileName(), folder.Path("one.jpg"));
    // A bitmap asks nothing.
    wb.chooser.paths.push_back(folder.Path("three.bmp"));
    QVERIFY(pImage->SaveFile());
    // The JPEG and the cancelled WebP make 2; a third would mean the bitmap had asked too.
    QCOMPARE(wb.dialogs.iShown, 2);
}

// The dialog was given pic.txt, but the file to be written is pic.txt.PNG. That name appears after
// the dialog has closed, so the program has to ask about replacing it itself.
void DocumentTest::addedExtensionAsksBeforeReplacing() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("a.bmp", 4, 4, 2));
    const QString sTaken = folder.WriteBytes("pic.txt.PNG", "keep me");
    wb.chooser.paths.push_back(folder.Path("pic.txt"));
    // Entry 2 is PNG; as .txt is not a picture extension, .PNG is added to the name.
    wb.chooser.iAnswerFilterIndex = 2;
    wb.boxes.answers.push_back(host::IDNO);
    // No ends the save with false, and the content of the existing file is checked to be
    // untouched.
    QVERIFY(!pImage->SaveFile());
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(wb.boxes.shown[0].sText), sTaken + " already exists.\nDo you want to replace it?");
    QFile f(sTaken);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep me"));
    wb.chooser.paths.push_back(folder.Path("pic.txt"));
    wb.boxes.answers.push_back(host::IDYES);
    QVERIFY(pImage->SaveFile());
    QCOMPARE(pImage->FileName(), sTaken);
}

// The result tells the caller whether it may go on. Yes counts only if the save went through, and
// No returns true though the document stays changed, because the user has given the change up.
void DocumentTest::querySave_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveChosen");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("dirtyAfter");
    QTest::newRow("Yes, saved") << host::IDYES << true << true << false;
    QTest::newRow("Yes, save dialog cancelled") << host::IDYES << false << false << true;
    QTest::newRow("No") << host::IDNO << false << true << true;
    QTest::newRow("Cancel") << host::IDCANCEL << false << false << true;
}

void DocumentTest::querySave() {
    QFETCH(int, answer);
    QFETCH(bool, saveChosen);
    QFETCH(bool, result);
    QFETCH(bool, dirtyAfter);
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("cat.bmp", 5, 5, 5));
    wb.Trigger("op:grayscale");
    wb.boxes.answers.push_back(answer);
    // Without a path the save dialog is cancelled, which turns the answer Yes into a false result.
    if (saveChosen) wb.chooser.paths.push_back(folder.Path("cat2.bmp"));
    QCOMPARE(pImage->QuerySave(), result);
    QCOMPARE(pImage->Dirty(), dirtyAfter);
    // The question names the file without its folder, unlike the window title.
    QCOMPARE(wb.boxes.shown.at(0).sText, std::string("The image 'cat.bmp' has been changed.\n\nDo you want to save it?"));
    QCOMPARE(wb.boxes.shown.at(0).uType, host::MB_YESNOCANCEL | host::MB_ICONQUESTION);
}

// An answer of -1 means no question is expected and none is queued. The keyboard rows close with
// Ctrl+F4, which must ask in the same way as the close box.
void DocumentTest::closingAChangedDocumentAsks_data() {
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("keyboard");
    QTest::newRow("unchanged: no question") << false << -1 << true << false;
    QTest::newRow("changed, No") << true << host::IDNO << true << false;
    QTest::newRow("changed, Cancel") << true << host::IDCANCEL << false << false;
    QTest::newRow("Ctrl+F4, Cancel") << true << host::IDCANCEL << false << true;
    QTest::newRow("Ctrl+F4, No") << true << host::IDNO << true << true;
}

void DocumentTest::closingAChangedDocumentAsks() {
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, keyboard);
    TestFolder folder;
    Workbench wb;
    // Becomes null when the window is deleted, so the same pointer tells afterwards whether the
    // document closed.
    QPointer<frmImage> pImage = wb.Open(folder.WriteBitmap("dog.bmp", 5, 5, 6));
    if (changed) wb.Trigger("op:lighten");
    if (answer >= 0) wb.boxes.answers.push_back(answer);
    if (keyboard) {
        wb.main->activateWindow();
        // The key has to reach an active window, so the test waits for activation before sending
        // it.
        QVERIFY(QTest::qWaitForWindowActive(wb.main.get()));
        QTest::keyClick(wb.main->MdiArea()->currentSubWindow()->widget(), Qt::Key_F4, Qt::ControlModifier);
    } else {
        pImage->close();   // its close box
    }
    // Closing deletes the window by a deferred event. Without this line the pointer would still be
    // set and the closing rows would fail.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(pImage.isNull(), closes);
    QCOMPARE(wb.boxes.shown.size(), std::size_t{changed ? 1u : 0u});
}

void DocumentTest::scrollLayout_data() {
    // W and H are the space, PW and PH the picture, V the width of the vertical bar and S the
    // height of the horizontal one.
    QTest::addColumn<QList<int>>("in");   // W, H, PW, PH, V, S
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<QRect>("hRect");
    QTest::addColumn<QRect>("vRect");
    QTest::newRow("fits") << QList<int>{300, 300, 200, 100, 13, 13} << false << false << 0 << 0 << QRect() << QRect();
    // The limit is W - V even with no vertical bar: 300 - 13 = 287 still fits, and a bar needs one
    // pixel more.
    QTest::newRow("exactly W - V wide") << QList<int>{300, 300, 287, 100, 13, 13} << false << false << 0 << 0 << QRect()
                                        << QRect();
    // 288 is over the limit of 287, so the bar appears. Its maximum is PW - W, and V is added only
    // when the vertical bar is there too: 288 - 300 = -12.
    QTest::newRow("one pixel wider, no vertical bar: maximum below zero")
        << QList<int>{300, 300, 288, 100, 13, 13} << true << false << -12 << 0 << QRect(0, 287, 300, 13) << QRect();
    // With both bars each maximum grows by the thickness of the other: 1000 - 300 + 13 = 713 and
    // 800 - 200 + 13 = 613. Each bar stops short of the corner, at 300 - 13 = 287 and 200 - 13 =
    // 187.
    QTest::newRow("both bars meet without overlap")
        << QList<int>{300, 200, 1000, 800, 13, 13} << true << true << 713 << 613 << QRect(0, 187, 287, 13)
        << QRect(287, 0, 13, 187);
    // One bar alone takes the full height of 200, and its maximum is 500 - 200 = 300 with nothing
    // added.
    QTest::newRow("tall only") << QList<int>{300, 200, 100, 500, 16, 16} << false << true << 0 << 300 << QRect()
                               << QRect(284, 0, 16, 200);
}

void DocumentTest::scrollLayout() {
    QFETCH(QList<int>, in);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(int, hMax);
    QFETCH(int, vMax);
    QFETCH(QRect, hRect);
    QFETCH(QRect, vRect);
    const ScrollLayout t = ComputeScrollLayout(in[0], in[1], in[2], in[3], in[4], in[5]);
    QCOMPARE(t.bHorizontal, horizontal);
    QCOMPARE(t.bVertical, vertical);
    // The maximum and rectangle are compared for a bar that is shown; for a hidden one the values
    // are not part of the rule.
    if (horizontal) {
        QCOMPARE(t.iHorizontalMax, hMax);
        QCOMPARE(t.horizontalRect, hRect);
    }
    if (vertical) {
        QCOMPARE(t.iVerticalMax, vMax);
        QCOMPARE(t.verticalRect, vRect);
    }
}

// The same arithmetic as in scrollLayout, now on real widgets, followed by what happens to the
// offset when the window changes size. The steps build on each other, so their order matters.
void DocumentTest::scrollBarsInTheWindow() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("big.bmp", 500, 400, 7));
    ImageView* pView = pImage->View();
    pImage->resize(300, 250);
    // Lets the pending resize and layout events through; the sizes read next would otherwise be
    // the old ones.
    QCoreApplication::processEvents();
    QWidget* pInner = pView->Inner();
    // Sizes are read from the widgets, as the frame and the bar thickness depend on the desktop
    // style.
    const int W = pInner->width(), H = pInner->height();
    const int V = pView->vscScroll()->width(), S = pView->hscScroll()->height();
    // isVisibleTo asks whether the bar would show if the document did, so the check does not
    // depend on the main window being on screen.
    QVERIFY(pView->hscScroll()->isVisibleTo(pImage));
    QVERIFY(pView->vscScroll()->isVisibleTo(pImage));
    // Maximum and page step add up to the picture's width. If W were 280 and V 16, the maximum
    // would be 236 and the page 264, together 500, so the last position ends at the picture's
    // edge.
    QCOMPARE(pView->hscScroll()->maximum(), 500 - W + V);
    QCOMPARE(pView->vscScroll()->maximum(), 400 - H + S);
    QCOMPARE(pView->hscScroll()->singleStep(), 32);
    // A click in the trough moves by the extent in view.
    QCOMPARE(pView->hscScroll()->pageStep(), W - V);
    QCOMPARE(pView->vscScroll()->pageStep(), H - S);
    // The frame keeps a 2-pixel margin inside the window.
    QCOMPARE(pView->geometry().topLeft(), QPoint(2, 2));
    // Scrolling moves the picture; enlarging until it fits hides the bar and keeps the offset.
    pView->hscScroll()->setValue(40);
    // The picture widget itself is moved, to minus the scroll value.
    QCOMPARE(pView->picImage()->x(), -40);
    pImage->resize(900, 250);
    QCoreApplication::processEvents();
    QVERIFY(!pView->hscScroll()->isVisibleTo(pImage));
    // Hiding the bar does not reset the position, so the picture stays shifted although it would
    // now fit.
    QCOMPARE(pView->picImage()->x(), -40);
    // A smaller maximum brings the value down with it, and the picture moves along.
    pView->vscScroll()->setValue(pView->vscScroll()->maximum());
    // Only the height grows, so the vertical maximum falls below the value just set.
    pImage->resize(900, 350);
    QCoreApplication::processEvents();
    QCOMPARE(pView->vscScroll()->value(), pView->vscScroll()->maximum());
    QCOMPARE(pView->picImage()->y(), -pView->vscScroll()->maximum());
    // Minimising changes nothing.
    const QRect before = pView->geometry();
    pImage->showMinimized();
    QCoreApplication::processEvents();
    // A minimised window has no useful size, and laying out for it would disturb the view that is
    // restored later.
    QCOMPARE(pView->geometry(), before);
}

void DocumentTest::operationErrorLeavesTheDocumentAsItWas() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("p.bmp", 9, 9, 8));
    const cDIBSection cBefore = copyOf(pImage->Picture());
    // The path leads to no file, so the operation fails when it needs the palette, after the
    // dialog has been answered.
    wb.dialogs.palette = folder.Path("no such palette.pal");
    wb.Trigger("op:palette");
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QCOMPARE(wb.boxes.shown[0].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
    QVERIFY(!wb.boxes.shown[0].sText.empty());
    QVERIFY(!pImage->Dirty());
    QVERIFY(SamePixels(pImage->Picture(), cBefore));
    // After an error the bar must not stay on screen, as no Complete will come to hide it.
    QVERIFY(!wb.main->Status()->prgMain()->isVisible());
    QVERIFY(wb.main->Documents().contains(pImage));
}

void DocumentTest::resample() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("r.bmp", 12, 8, 9));
    const cDIBSection cBefore = copyOf(pImage->Picture());
    // Asking for the present size succeeds and marks the document changed, though the pixels stay
    // the same.
    QVERIFY(pImage->Resample(12, 8));   // the same size: only the change flag
    QVERIFY(pImage->Dirty());
    QVERIFY(SamePixels(pImage->Picture(), cBefore));

    Workbench wb2;
    // The first document was not saved, so the file still holds the original pixels and cBefore
    // serves for this one too.
    frmImage* pOther = wb2.Open(folder.Path("r.bmp"));
    // This would be 10,000,000,000 pixels, far too many to allocate. The refusal must leave
    // picture, work buffer and flag untouched.
    QVERIFY(!pOther->Resample(100000, 100000));
    QCOMPARE(wb2.boxes.shown.size(), std::size_t{1});
    // An information box, where a failed operation shows an exclamation: the size is refused, and
    // the text repeats it.
    QCOMPARE(wb2.boxes.shown[0].uType, host::MB_OK | host::MB_ICONINFORMATION);
    QVERIFY(QString::fromStdString(wb2.boxes.shown[0].sText).contains("100000 x 100000"));
    QVERIFY(!pOther->Dirty());
    QVERIFY(SamePixels(pOther->Picture(), cBefore));
    QCOMPARE(pOther->WorkBuffer().Width(), 12);

    wb2.dialogs.size = SizeParams{30, 5};
    wb2.Trigger("op:resample");
    // The dialog starts with the present size of the picture, not with the last size used.
    QCOMPARE(wb2.dialogs.startSize, std::make_pair(12, 8));
    QCOMPARE(pOther->ImageWidth(), 30);
    QCOMPARE(pOther->ImageHeight(), 5);
    // The work buffer has to follow the new size, or the next operation would work with buffers
    // that do not match.
    QCOMPARE(pOther->WorkBuffer().Width(), 30);
    QCOMPARE(pOther->WorkBuffer().Height(), 5);
    QVERIFY(pOther->Dirty());
}

void DocumentTest::combineTakesTheTopLeftOfBothSources() {
    TestFolder folder;
    Workbench wb;
    frmImage* pA = wb.Open(folder.WriteBitmap("a.bmp", 100, 80, 10));
    frmImage* pB = wb.Open(folder.WriteBitmap("b.bmp", 60, 120, 11));
    // Positions count the loaded windows, the main window among them, so the two documents opened
    // last are found from the end.
    const int iA = wb.main->LoadedWindowCount() - 2, iB = wb.main->LoadedWindowCount() - 1;
    QCOMPARE(wb.main->LoadedWindow(iA), pA);
    QCOMPARE(wb.main->LoadedWindow(iB), pB);
    wb.dialogs.combination = CombinationAnswer{0, iA, iB};   // type 0: the first source alone
    wb.Trigger("op:combine");
    // Both open documents are offered, each with the position that the answer has to give back.
    QCOMPARE(wb.dialogs.offered.size(), std::size_t{2});
    QCOMPARE(wb.dialogs.offered[0].lPosition, iA);
    QCOMPARE(wb.dialogs.offered[1].sFileTitle, QString("b.bmp"));
    frmImage* pNew = wb.main->Documents().back();
    // The result takes the smaller size each way: the width from b, min(100, 60) = 60, and the
    // height from a, min(80, 120) = 80.
    QCOMPARE(pNew->ImageWidth(), 60);
    QCOMPARE(pNew->ImageHeight(), 80);
    // A combined picture has no file, so it gets a numbered name and starts as changed.
    QCOMPARE(pNew->FileName(), QString("Image 1"));
    QCOMPARE(pNew->windowTitle(), QString("Image: Image 1"));
    QVERIFY(pNew->Dirty());
    QCOMPARE(pNew->WorkBuffer().Width(), 60);
    // The top-left part as displayed: display row y is memory row Height - 1 - y.
    for (int y : {0, 79})
        for (int x : {0, 59})
            for (int c = 0; c < 3; ++c)
                QCOMPARE(at(pNew->Picture(), x, 79 - y, c), at(pA->Picture(), x, 79 - y, c));
    // The same document twice combines the picture with itself.
    wb.dialogs.combination = CombinationAnswer{3, iA, iA};
    wb.Trigger("op:combine");
    // With the same source twice both sizes are equal, so nothing is cut off, and this type gives
    // back the source pixels.
    QVERIFY(SamePixels(wb.main->Documents().back()->Picture(), pA->Picture()));
    QCOMPARE(wb.main->Documents().back()->FileName(), QString("Image 2"));
}

void DocumentTest::combineWithAClosedSourceMakesNoWindow() {
    TestFolder folder;
    Workbench wb;
    wb.Open(folder.WriteBitmap("a.bmp", 10, 10, 12));
    // Position 0 holds no picture, so the sources cannot be fetched. This has to be found out
    // before a window for the result is made.
    wb.dialogs.combination = CombinationAnswer{1, 0, 1};   // position 0 is the main window
    wb.Trigger("op:combine");
    QCOMPARE(wb.main->Documents().size(), 1);
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QCOMPARE(wb.boxes.shown[0].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
}

void DocumentTest::copyAndPaste() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("c.bmp", 13, 7, 13));
    wb.Trigger("mnuEdit(1)");
    QVERIFY(wb.clipboard.bHasPicture);
    QCOMPARE(wb.clipboard.picture.lWidth, 13);
    QCOMPARE(wb.clipboard.picture.lHeight, 7);
    // The clipboard's rows are top-down: its first row is the picture's top (memory row 6).
    QCOMPARE(wb.clipboard.picture.bgr[0], at(pImage->Picture(), 0, 6, 0));
    // Pasting goes through a temporary file, which must not turn up among the recent files; the
    // count is compared after the paste.
    const std::int32_t lMru = wb.main->MRUFiles().FileCount();
    wb.Trigger("mnuEdit(2)");
    frmImage* pPasted = wb.main->Documents().back();
    QVERIFY(pPasted != pImage);
    QCOMPARE(pPasted->FileName(), QString("Image 1"));
    // Unlike a combined picture, a pasted one starts unchanged, so closing it asks nothing.
    QVERIFY(!pPasted->Dirty());
    // Copying turns the rows over and pasting has to turn them back; equal pixels show that the
    // two match.
    QVERIFY(SamePixels(pPasted->Picture(), pImage->Picture()));
    QCOMPARE(wb.main->MRUFiles().FileCount(), lMru);
    QCOMPARE(wb.StatusText(), QString(" Pasted as Image 1."));   // not the temporary file's name
    QVERIFY2(QDir(wb.main->TempDir()).entryList({"TNTR*"}, QDir::Files).isEmpty(), "the temporary file is deleted");
}

void DocumentTest::pasteWithoutAPictureLeavesNothing() {
    Workbench wb;
    wb.Trigger("mnuEdit(2)");
    QVERIFY(wb.main->Documents().isEmpty());
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(wb.boxes.shown[0].sText).startsWith("An error occured whilst trying to paste this image: "));
    QCOMPARE(wb.boxes.shown[0].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
    // The temporary file must be gone after a failure too, not just after a paste that worked.
    QVERIFY(QDir(wb.main->TempDir()).entryList({"TNTR*"}, QDir::Files).isEmpty());
}

// A position is passed on when two conditions hold together: the fill grows by at least one pixel,
// and the repaint interval has passed since the last one. The steps below break one condition at a
// time.
void DocumentTest::relayEvents() {
    RecordingHost cHost;
    g_uNow = 1000;
    ProgressRelay relay(cHost, &fakeClock);
    // 600 positions over 100 pixels make 6 positions for each pixel.
    relay.InitProgress(600);   // a 201-column picture; the bar is 100 pixels wide
    QCOMPARE(cHost.calls, QStringList({"M600", "V0", "show"}));
    cHost.calls.clear();
    relay.Progress(3);   // the fill stays at 0 pixels
    g_uNow += 100;
    // Enough time has passed, but 5 * 100 / 600 is still 0 whole pixels, so nothing is sent.
    relay.Progress(5);
    QVERIFY(cHost.calls.isEmpty());
    relay.Progress(6);   // one pixel, long enough after the last repaint
    QCOMPARE(cHost.calls, QStringList({"V6"}));
    // This would fill 50 pixels, but the clock has not moved since position 6 went out.
    relay.Progress(300);   // half way, but too soon after the last
    QCOMPARE(cHost.calls.size(), 1);
    g_uNow += ProgressRelay::kRepaintIntervalMs;
    // The position held back is not sent later; the next one that qualifies takes its place, so
    // 300 is missing from the record.
    relay.Progress(303);
    QCOMPARE(cHost.calls, QStringList({"V6", "V303"}));
    cHost.calls.clear();
    relay.Complete(250);
    // The bar is hidden before the status is written.
    QCOMPARE(cHost.calls, QStringList({"hide", "S:Complete.  Time = 250|#|#"}));
}

namespace {
// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* pWidget) { pWidget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* pEvent) override {
        if (pEvent->type() == QEvent::Paint) ++iPaints;
        // False lets the widget paint itself; the filter just counts.
        return false;
    }
    int iPaints = 0;
};
}  // namespace

// An operation runs with no event loop: each position the relay passes on is painted at once,
// on the bar and on the strip around it, and a position it holds back paints nothing.
void DocumentTest::progressPaintsAsPositionsArrive() {
    Workbench wb;
    wb.main->show();
    // Widgets that are not yet on screen get no paint events, so counting has to wait until the
    // window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(wb.main.get()));
    StatusStrip* pStrip = wb.main->Status();
    // The bar is a wrapper around a QProgressBar, and it is the inner widget that paints the fill.
    auto* pChild = pStrip->prgMain()->findChild<QProgressBar*>();
    QVERIFY(pChild != nullptr);
    PaintCounter bar(pChild), strip(pStrip);
    g_uNow = 5000;
    // The relay drives the real main window here, with the test's clock in place of the real one.
    ProgressRelay relay(*wb.main, &fakeClock);
    relay.InitProgress(3000);
    // No event loop has run since InitProgress, so a paint counted here was made directly and not
    // left in the queue.
    QVERIFY(bar.iPaints > 0);   // shown at once
    for (int i = 1; i <= 4; ++i) {
        // Counts are taken afresh for each round and compared as greater, since one position may
        // cause more than one paint.
        const int iBar = bar.iPaints, iStrip = strip.iPaints;
        // A full interval passes before each position, so all four, from 600 to 2400, get through.
        g_uNow += ProgressRelay::kRepaintIntervalMs;
        relay.Progress(600 * i);
        QCOMPARE(pChild->value(), 600 * i);
        QVERIFY(bar.iPaints > iBar);
        QVERIFY(strip.iPaints > iStrip);
    }
    const int iBar = bar.iPaints, iStrip = strip.iPaints;
    // The jump from 2400 is large enough to show, so it is the clock, left where it was, that
    // holds it back.
    relay.Progress(2900);   // too soon after the last: held back
    QCOMPARE(bar.iPaints, iBar);
    QCOMPARE(strip.iPaints, iStrip);
    relay.Complete(10);
    QVERIFY(!pStrip->prgMain()->isVisible());
}

void DocumentTest::operationStatusAndBar() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("s.bmp", 41, 30, 14));
    wb.Trigger("op:soften");
    QVERIFY2(QRegularExpression("^ Complete\\.  Time = \\d+$").match(wb.StatusText()).hasMatch(),
             qPrintable(wb.StatusText()));
    ProgressBar* pBar = wb.main->Status()->prgMain();
    QVERIFY(!pBar->isVisible());
    // The range of the bar is checked against the engine itself rather than a number written here,
    // so the test follows the engine if its way of counting changes.
    EventRecorder events;   // what the engine reports for the same filter
    cImageProcessDIB cEngine;
    cEngine.SetListener(&events);
    cEngine.SetFilterType(3);
    // The contents are noise unlike the document; the size has to match, because the range depends
    // on it. At 41 columns that is 3 * 39 = 117 by the count in the background test.
    cDIBSection cPicture = makeNoisePicture(41, 30, 1), cWork = makeNoisePicture(41, 30, 2);
    cEngine.ProcessImage(cPicture, cWork);
    std::string sInit("I");   // appended: GCC 12 warns falsely on "I" + std::to_string(...)
    sInit.append(std::to_string(pBar->Max()));
    QCOMPARE(sInit, events.events.front());
    QCOMPARE(pBar->Min(), 1);
    QCOMPARE(wb.ImageText(), QString(" s.bmp"));
    // Negative, resample and combine raise no Complete: the status stays as it was.
    wb.main->SetStatus("before", "#", "#");
    wb.Trigger("op:negative");
    wb.dialogs.size = SizeParams{20, 20};
    wb.Trigger("op:resample");
    QCOMPARE(wb.StatusText(), QString(" before"));
    QVERIFY(pImage->Dirty());
}

void DocumentTest::dataIsShownAsPlainText() {
    TestFolder folder;
    Workbench wb;
    // The name contains an entity and a tag. A label that guessed at rich text would show a
    // different name, partly in bold.
    wb.Open(folder.WriteBitmap("&lt;<b>bold.bmp", 4, 4, 15));
    QLabel* pLabel = wb.main->Status()->lblImage();
    QCOMPARE(pLabel->textFormat(), Qt::PlainText);
    QCOMPARE(pLabel->text(), QString(" &lt;<b>bold.bmp"));
    QCOMPARE(wb.main->Status()->lblStatus()->textFormat(), Qt::PlainText);

    // The desktop's message box shows its text as given, under the application's title.
    hostqt::QtMessageBoxes boxes;
    QString sTitle, sText;
    // Starts with a value other than the one expected, so the last check fails if the box was not
    // found.
    Qt::TextFormat eFormat = Qt::AutoText;
    // Show does not return until the box is answered, so the answer is queued beforehand and runs
    // in the event loop of the box.
    QTimer::singleShot(0, [&] {
        for (QWidget* p : QApplication::topLevelWidgets())
            if (auto* pBox = qobject_cast<QMessageBox*>(p); pBox && pBox->isVisible()) {
                // The properties are copied before the click, as the box may be gone once Show
                // returns.
                sTitle = pBox->windowTitle();
                sText = pBox->text();
                eFormat = pBox->textFormat();
                pBox->button(QMessageBox::Cancel)->click();
            }
    });
    QCOMPARE(boxes.Show("<i>x</i>", "", host::MB_YESNOCANCEL | host::MB_ICONQUESTION), host::IDCANCEL);
    QCOMPARE(sTitle, QString("Corvantis Image Processor"));
    QCOMPARE(sText, QString("<i>x</i>"));
    QCOMPARE(eFormat, Qt::PlainText);
}

QTEST_MAIN(DocumentTest)
#include "document_test.moc"
