// The file dialogs over QFileDialog, answered by a stand-in chooser, and the conversions
// between the callers' filter text ("desc|pattern|...") and Qt's name filters.

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include "StandIns.h"
#include "platform/GCommonDialog.h"
#include "platform/ScreenMetrics.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {
// Descriptions and patterns alternate, so this text holds five types, numbered from 1 in the tests
// below.
const QString kPictureFilter = QStringLiteral(
    "Picture Files (*.BMP;*.GIF;*.JPG;*.DIB)|*.BMP;*.GIF;*.JPG;*.DIB|Bitmap Files (*.BMP;*.DIB)|*.BMP;*.DIB|"
    "GIF Files (*.GIF)|*.GIF|JPEG Files (*.JPG)|*.JPG|All FIles (*.*)|*.*");
const QString kBitmapFilter = QStringLiteral("Bitmap Files (*.BMP)|*.BMP|All Files (*.*)|*.*");
// Kept as a QChar and joined with + because a zero inside a plain string literal would end the
// text when it is turned into a QString.
const QChar kZero(u'\0');

// The regular expressions are case-sensitive and must cover the whole name, so a match in another
// case can only come from what PatternsForQt wrote into the patterns. An empty pattern list
// matches nothing.
bool matches(const QString& sQtPatterns, const QString& sName) {
    for (const QString& s : sQtPatterns.split(u' ', Qt::SkipEmptyParts))
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(s)).match(sName).hasMatch()) return true;
    return false;
}
}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The FileChooserStandIn in a test is never passed to the dialog: it
// answers from its queued paths and records each request, so it has to exist before the Dlg
// function is called.
class GCommonDialogTest : public QObject {
    Q_OBJECT
private slots:
    void convertFilterAndEntries_data();
    void convertFilterAndEntries();
    void patternsMatchAnyCaseAndJpeg_data();
    void patternsMatchAnyCaseAndJpeg();
    void confirmedOpenGivesPathTitleFilterAndFlags();
    void cancelledDialogsClearTheirOutputs();
    void confirmedSaveGivesTheChosenEntry();
    void defaultExtensionIsAppendedToABareName();
    void missingFileIsRefusedWhenItMustExist();
    void openTakesAnExistingNameAsTyped_data();
    void openTakesAnExistingNameAsTyped();
    void qtDialogIsConfiguredFromTheRequest_data();
    void qtDialogIsConfiguredFromTheRequest();
    void chosenTypeGivesTheExtension();
    void unusedMembers();
};

void GCommonDialogTest::convertFilterAndEntries_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("entry");
    // An entry is the description, a zero and the patterns, without a closing zero.
    QTest::newRow("first of two") << kBitmapFilter << 1 << QString("Bitmap Files (*.BMP)") + kZero + "*.BMP";
    QTest::newRow("second of two") << kBitmapFilter << 2 << QString("All Files (*.*)") + kZero + "*.*";
    // Indexes count from 1, so both 3 in a list of two and 0 give an empty string instead of a
    // neighbouring entry.
    QTest::newRow("beyond the list") << kBitmapFilter << 3 << QString();
    QTest::newRow("index 0") << kBitmapFilter << 0 << QString();
    QTest::newRow("empty list") << QString() << 1 << QString();
    QTest::newRow("colon splits like a bar") << QString("Text:*.txt|Any|*") << 2 << QString("Any") + kZero + "*";
}

void GCommonDialogTest::convertFilterAndEntries() {
    QFETCH(QString, filter);
    QFETCH(int, index);
    QFETCH(QString, entry);
    QCOMPARE(GCommonDialog::FilterEntry(GCommonDialog::ConvertFilter(filter), index), entry);
    // In the converted list every part ends in a zero and one more zero closes the list. This
    // check and the StrZ ones do not depend on the row and simply repeat for each.
    QCOMPARE(GCommonDialog::ConvertFilter(kBitmapFilter),
             QString("Bitmap Files (*.BMP)") + kZero + "*.BMP" + kZero + "All Files (*.*)" + kZero + "*.*" + kZero + kZero);
    // StrZ cuts at the first zero and returns text without one unchanged.
    QCOMPARE(GCommonDialog::StrZ(QString("abc") + kZero + "def"), QString("abc"));
    QCOMPARE(GCommonDialog::StrZ("abc"), QString("abc"));
}

void GCommonDialogTest::patternsMatchAnyCaseAndJpeg_data() {
    QTest::addColumn<QString>("patterns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");
    QTest::newRow("upper pattern, lower name") << "*.BMP" << "cat.bmp" << true;
    QTest::newRow("upper name") << "*.BMP" << "CAT.BMP" << true;
    QTest::newRow("mixed case") << "*.BMP" << "Cat.Bmp" << true;
    // A three-letter *.JPG pattern has to accept the four-letter extension as well, in either
    // case.
    QTest::newRow("jpeg for jpg") << "*.JPG" << "holiday.jpeg" << true;
    QTest::newRow("JPEG for jpg") << "*.JPG" << "HOLIDAY.JPEG" << true;
    QTest::newRow("other extension") << "*.BMP;*.GIF" << "notes.txt" << false;
    QTest::newRow("second pattern") << "*.BMP;*.GIF" << "anim.gif" << true;
    // Read as an ordinary wildcard, *.* would demand a dot; here it has to accept names without
    // one.
    QTest::newRow("all files, no dot") << "*.*" << "README" << true;
}

void GCommonDialogTest::patternsMatchAnyCaseAndJpeg() {
    QFETCH(QString, patterns);
    QFETCH(QString, name);
    QFETCH(bool, match);
    QCOMPARE(matches(GCommonDialog::PatternsForQt(patterns), name), match);
}

void GCommonDialogTest::confirmedOpenGivesPathTitleFilterAndFlags() {
    TestFolder folder;
    // The file is really written, because an open that demands an existing file refuses a path
    // that is not there.
    const QString sPath = folder.WriteGif("anim.gif");
    FileChooserStandIn chooser;
    chooser.paths.push_back(sPath);
    // Stands for a user who switches to the third type, while the call below asks for type 1.
    chooser.iAnswerFilterIndex = 3;
    QString sFileName, sFileTitle, sFilter = kPictureFilter;
    bool bReadOnly = false;
    std::int32_t lIndex = 1, lFlags = 0;
    GCommonDialog dlg;
    QVERIFY(dlg.DlgGetOpenFileName(sFileName, sFileTitle, true, false, bReadOnly, false, sFilter, lIndex, "", "",
                                   "BMP", nullptr, lFlags));
    QCOMPARE(sFileName, sPath);
    QCOMPARE(sFileTitle, QString("anim.gif"));
    QCOMPARE(lIndex, 3);
    // sFilter goes in as the whole bar-separated list and comes back as the chosen entry alone, so
    // a caller has to fill it again before the next call.
    QCOMPARE(sFilter, QString("GIF Files (*.GIF)") + kZero + "*.GIF");
    // 0x1000 is OFN_FILEMUSTEXIST; lFlags went in as 0, so the bit comes from the function's other
    // arguments.
    QCOMPARE(lFlags, 0x1000);
    QCOMPARE(dlg.APIReturn(), 1);
    QVERIFY(!bReadOnly);
    const FileDialogRequest& r = chooser.requests.at(0);
    QVERIFY(!r.bSave);
    QCOMPARE(r.descriptions, QStringList({"Picture Files (*.BMP;*.GIF;*.JPG;*.DIB)", "Bitmap Files (*.BMP;*.DIB)",
                                          "GIF Files (*.GIF)", "JPEG Files (*.JPG)", "All FIles (*.*)"}));
    // The request keeps the index that was asked for, although lIndex has meanwhile become 3.
    QCOMPARE(r.iFilterIndex, 1);
    QCOMPARE(r.sDefaultExt, QString("BMP"));
}

void GCommonDialogTest::cancelledDialogsClearTheirOutputs() {
    FileChooserStandIn chooser;   // nothing queued: every dialog is cancelled
    QString sFileName = "x", sFileTitle = "y", sFilter = kPictureFilter;
    bool bReadOnly = true;
    // All outputs start with non-empty or nonzero values, so that clearing them can be seen.
    std::int32_t lIndex = 2, lFlags = 0x10;
    GCommonDialog dlg;
    QVERIFY(!dlg.DlgGetOpenFileName(sFileName, sFileTitle, true, false, bReadOnly, false, sFilter, lIndex, "", "",
                                    "BMP", nullptr, lFlags));
    QCOMPARE(sFileName, QString());
    QCOMPARE(sFileTitle, QString());
    QCOMPARE(sFilter, QString());
    // A cancelled open sets the index to -1, whereas the cancelled save further down sets it to 0;
    // callers that test the index must not mix the two.
    QCOMPARE(lIndex, -1);
    QCOMPARE(lFlags, 0);
    QVERIFY(bReadOnly);   // keeps what was passed
    QCOMPARE(dlg.APIReturn(), 0);
    // No extended error is what separates a cancel from a refused file, which also returns false.
    QCOMPARE(dlg.ExtendedError(), 0);

    // The cancelled open has emptied these variables, so they are filled again before they serve
    // the save dialog. lFlags is 0 by now.
    sFileName = "photo.bmp";
    sFilter = kBitmapFilter;
    lIndex = 1;
    QVERIFY(!dlg.DlgGetSaveFileName(sFileName, sFileTitle, true, sFilter, lIndex, "", "", "BMP", nullptr, lFlags));
    QCOMPARE(sFileName, QString());
    QCOMPARE(lIndex, 0);
    // 0x6 is OFN_OVERWRITEPROMPT (0x2) with OFN_HIDEREADONLY (0x4), added by the save function to
    // the 0 passed in.
    QCOMPARE(chooser.requests.back().lFlags, 0x6);
}

void GCommonDialogTest::confirmedSaveGivesTheChosenEntry() {
    TestFolder folder;
    FileChooserStandIn chooser;
    chooser.paths.push_back(folder.Path("out.bmp"));
    chooser.iAnswerFilterIndex = 2;
    QString sFileName = folder.Path("in.bmp"), sFileTitle, sFilter = kBitmapFilter;
    // Both bits go in to show that the function strips them: hooks and templates belong to the
    // Windows dialog and have no use in Qt's.
    std::int32_t lIndex = 1, lFlags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    GCommonDialog dlg;
    QVERIFY(dlg.DlgGetSaveFileName(sFileName, sFileTitle, true, sFilter, lIndex, "", "", "BMP", nullptr, lFlags));
    QCOMPARE(sFileName, folder.Path("out.bmp"));
    QCOMPARE(sFileTitle, QString("out.bmp"));
    QCOMPARE(lIndex, 2);
    QCOMPARE(sFilter, QString("All Files (*.*)") + kZero + "*.*");
    QCOMPARE(lFlags, 0x6);   // hook and template bits are removed
    // The name passed in reaches the chooser as its suggestion, and the same variable then returns
    // the answer.
    QCOMPARE(chooser.requests.at(0).sFileName, folder.Path("in.bmp"));
    QVERIFY(chooser.requests.at(0).bSave);
}

void GCommonDialogTest::defaultExtensionIsAppendedToABareName() {
    TestFolder folder;
    FileChooserStandIn chooser;
    // The paths are used up in order, one for each turn of the loop. In ".hidden" the leading dot
    // does not count as the start of an extension, so the name still gets one.
    chooser.paths = {folder.Path("plain"), folder.Path("named.bmp"), folder.Path(".hidden")};
    // The extension is added in the case the caller gave, hence "plain.BMP", while an extension
    // already typed keeps its own case.
    const QStringList expected = {folder.Path("plain.BMP"), folder.Path("named.bmp"), folder.Path(".hidden.BMP")};
    for (const QString& sExpected : expected) {
        QString sFileName, sFileTitle, sFilter = kBitmapFilter;
        std::int32_t lIndex = 1, lFlags = 0;
        GCommonDialog dlg;
        QVERIFY(dlg.DlgGetSaveFileName(sFileName, sFileTitle, true, sFilter, lIndex, "", "", "BMP", nullptr, lFlags));
        QCOMPARE(sFileName, sExpected);
    }
}

void GCommonDialogTest::missingFileIsRefusedWhenItMustExist() {
    TestFolder folder;
    FileChooserStandIn chooser;
    // The folder exists but this file is never written, so the chooser confirms a path that leads
    // nowhere.
    chooser.paths.push_back(folder.Path("gone.bmp"));
    QString sFileName, sFileTitle, sFilter = kPictureFilter;
    bool bReadOnly = false;
    std::int32_t lIndex = 1, lFlags = 0;
    GCommonDialog dlg;
    QVERIFY(!dlg.DlgGetOpenFileName(sFileName, sFileTitle, true, false, bReadOnly, false, sFilter, lIndex, "", "",
                                    "BMP", nullptr, lFlags));
    QCOMPARE(sFileName, QString());
    // Here the call fails after a confirmed choice, and the error code lets the caller tell that
    // from a cancel, which leaves 0.
    QCOMPARE(dlg.ExtendedError(), FNERR_INVALIDFILENAME);
}

// Files in the folder: "photo", "scan.BMP", "both" and "both.BMP".
void GCommonDialogTest::openTakesAnExistingNameAsTyped_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");   // "" when the open dialog refuses it
    QTest::newRow("open: an existing bare name") << false << "photo" << "photo";
    // The extension is tried only when the bare name does not exist: "scan" is not in the folder,
    // "scan.BMP" is.
    QTest::newRow("open: only with the extension") << false << "scan" << "scan.BMP";
    // The name exactly as typed wins, even though "both.BMP" exists too.
    QTest::newRow("open: both exist") << false << "both" << "both";
    QTest::newRow("open: neither exists") << false << "gone" << "";
    // Saving does not look for the bare file first: "photo" exists and the answer is still
    // "photo.BMP".
    QTest::newRow("save: the extension all the same") << true << "photo" << "photo.BMP";
}

void GCommonDialogTest::openTakesAnExistingNameAsTyped() {
    QFETCH(bool, save);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    TestFolder folder;
    for (const char* sName : {"photo", "scan.BMP", "both", "both.BMP"}) folder.WriteBytes(sName, "x");

    // Through the functions, with the chooser answering the typed name.
    FileChooserStandIn chooser;
    chooser.paths.push_back(folder.Path(typed));
    QString sFileName, sFileTitle, sFilter = save ? kBitmapFilter : kPictureFilter;
    bool bReadOnly = false;
    std::int32_t lIndex = 1, lFlags = 0;
    GCommonDialog dlg;
    const bool bOk = save ? dlg.DlgGetSaveFileName(sFileName, sFileTitle, true, sFilter, lIndex, "", "", "BMP",
                                                   nullptr, lFlags)
                          : dlg.DlgGetOpenFileName(sFileName, sFileTitle, true, false, bReadOnly, false, sFilter,
                                                   lIndex, "", "", "BMP", nullptr, lFlags);
    // An empty expected name means the call must return false, and sFileName must then come back
    // empty as well.
    QCOMPARE(bOk, !chosen.isEmpty());
    QCOMPARE(sFileName, chosen.isEmpty() ? QString() : folder.Path(chosen));
    if (save) return;

    // Qt's dialog itself, the name typed into it.
    FileDialogRequest tRequest = chooser.requests.at(0);
    // The functions were given no folder, so the copied request is pointed at the test folder;
    // otherwise the typed bare names would be looked up elsewhere.
    tRequest.sInitDir = folder.Path("");
    CommonFileDialog qt(tRequest);
    // With a default suffix set, Qt would add it to a typed "photo" by itself and miss the
    // existing bare file.
    QCOMPARE(qt.defaultSuffix(), QString());
    qt.show();
    // Focus and key events need a window that is really on screen, so the test waits for it before
    // typing.
    QVERIFY(QTest::qWaitForWindowExposed(&qt));
    // fileNameEdit is the object name of the name box in Qt's own dialog. A native dialog would
    // not have this widget, so the search also shows that Qt's version is in use.
    auto* pName = qt.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(pName != nullptr);
    pName->setFocus();
    QTest::keyClicks(pName, typed);   // typed into the name box, which keeps the focus
    if (chosen.isEmpty()) return;     // Qt's own "File not found" box would stop the test
    // Should Qt refuse the name all the same, its message box is closed and the test fails.
    QTimer::singleShot(0, [] {
        // A message box would run its own event loop inside accept(), and the zero timer fires in
        // that loop and closes it. Without a box the cast gives null and nothing happens.
        if (auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) pBox->reject();
    });
    qt.accept();
    QCOMPARE(qt.result(), int(QDialog::Accepted));
    // The suffix is now settled by the dialog itself: typing "scan" has to select "scan.BMP", the
    // same answer the function gave above.
    QCOMPARE(qt.selectedFiles(), QStringList{folder.Path(chosen)});
}

void GCommonDialogTest::qtDialogIsConfiguredFromTheRequest_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save") << true;
}

void GCommonDialogTest::qtDialogIsConfiguredFromTheRequest() {
    QFETCH(bool, save);
    TestFolder folder;
    FileChooserStandIn chooser;
    QString sFileName = save ? folder.Path("photo.bmp") : QString(), sFileTitle;
    QString sFilter = save ? kBitmapFilter : kPictureFilter;
    bool bReadOnly = false;
    std::int32_t lIndex = 1, lFlags = 0;
    GCommonDialog dlg;
    if (save) {
        // No path is queued, so both calls end as cancelled and their results are ignored; they
        // are made only for the request they leave behind.
        dlg.DlgGetSaveFileName(sFileName, sFileTitle, true, sFilter, lIndex, "", "", "BMP", nullptr, lFlags);
    } else {
        dlg.DlgGetOpenFileName(sFileName, sFileTitle, true, false, bReadOnly, false, sFilter, lIndex, "", "", "BMP",
                               nullptr, lFlags);
    }
    const FileDialogRequest& r = chooser.requests.at(0);
    CommonFileDialog qt(r);
    QCOMPARE(qt.acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(qt.fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Only saving asks before replacing a file, so the option that switches the question off must
    // be set for opening.
    QCOMPARE(qt.testOption(QFileDialog::DontConfirmOverwrite), !save);   // the overwrite prompt
    QCOMPARE(qt.defaultSuffix(), save ? QString("BMP") : QString());   // opening decides in ChosenPath
    QCOMPARE(qt.nameFilters(), r.nameFilters);
    QCOMPARE(qt.selectedNameFilter(), r.descriptions.at(0));   // the patterns stay behind the description
    // The initial folder was passed empty, so the directory can only come from the path in
    // sFileName.
    if (save) QCOMPARE(qt.directory().absolutePath(), QFileInfo(folder.Path("x")).absolutePath());
}

// Save types of their own: a bare name gets the chosen type's extension, and choosing another
// type in Qt's dialog changes a name that ends in a type's extension.
void GCommonDialogTest::chosenTypeGivesTheExtension() {
    TestFolder folder;
    FileChooserStandIn chooser;
    const QString sTypes = "Bitmap Files (*.BMP)|*.BMP|PNG Files (*.PNG)|*.PNG|All Files (*.*)|*.*";
    struct Answer { const char* sTyped; int iType; const char* sGiven; };
    // Type 3 has the pattern *.*, which names no extension, so "pic" falls back to the default
    // "BMP". "pic.txt" already has an extension and keeps it, whatever the type.
    for (const Answer& a : {Answer{"pic", 2, "pic.PNG"}, Answer{"pic", 1, "pic.BMP"}, Answer{"pic", 3, "pic.BMP"},
                            Answer{"pic.txt", 2, "pic.txt"}}) {
        chooser.paths.push_back(folder.Path(a.sTyped));
        chooser.iAnswerFilterIndex = a.iType;
        QString sFileName, sFileTitle, sFilter = sTypes;
        std::int32_t lIndex = 1, lFlags = 0;
        GCommonDialog dlg;
        QVERIFY(dlg.DlgGetSaveFileName(sFileName, sFileTitle, true, sFilter, lIndex, "", "", "BMP", nullptr, lFlags));
        QCOMPARE(sFileName, folder.Path(a.sGiven));
    }
    const FileDialogRequest& r = chooser.requests.back();
    // One extension for each type, in filter order; the third is the default standing in for *.*.
    QCOMPARE(r.extensions, QStringList({"BMP", "PNG", "BMP"}));
    QFileDialog qt;
    // Needed for the name box to exist as a widget that the test can find and fill.
    qt.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureFileDialog(qt, r);
    auto* pName = qt.findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(pName != nullptr);
    pName->setText("photo.bmp");
    qt.selectNameFilter(r.nameFilters.at(1));
    // selectNameFilter does not emit this signal itself, so the test emits it to play the user's
    // choice in the type list. The filter is selected first, as it would be in the real dialog.
    emit qt.filterSelected(r.nameFilters.at(1));
    QCOMPARE(qt.defaultSuffix(), QString("PNG"));
    // "bmp" is recognised as a type's extension despite its lower case, and is replaced by "PNG"
    // rather than followed by it.
    QCOMPARE(pName->text(), QString("photo.PNG"));
    qt.selectNameFilter(r.nameFilters.at(0));
    emit qt.filterSelected(r.descriptions.at(0));   // as the dialog's own list names it
    QCOMPARE(pName->text(), QString("photo.BMP"));
    emit qt.filterSelected(r.nameFilters.at(2));   // All Files: the name stays
    QCOMPARE(pName->text(), QString("photo.BMP"));
    // "txt" belongs to none of the types, so it counts as part of the user's own name and a change
    // of type leaves it alone.
    pName->setText("notes.txt");
    emit qt.filterSelected(r.nameFilters.at(0));
    QCOMPARE(pName->text(), QString("notes.txt"));
}

void GCommonDialogTest::unusedMembers() {
    GCommonDialog dlg;
    QCOMPARE(dlg.DlgGetFileTitle("/home/u/pics/cat.gif"), QString("cat.gif"));
    QCOMPARE(dlg.DlgGetFileTitle(""), QString());
    // Index 16 is past the last custom colour slot and gives -1 rather than a colour.
    QCOMPARE(dlg.CustomColor(16), -1);
    dlg.SetCustomColor(3, 0x123456);
    QCOMPARE(dlg.CustomColor(3), 0x123456);
    // This slot was never set, and it reports the system colour that has the same index.
    QCOMPARE(dlg.CustomColor(COLOR_BTNFACE), ColorRefFromQColor(*SystemColour(COLOR_BTNFACE)));

    FileChooserStandIn chooser;
    std::int32_t lColour = 0x0000FF;
    QVERIFY(!dlg.DlgChooseColor(lColour, true, false, false, nullptr, 0));
    // With no colour queued the dialog counts as cancelled, and the colour passed in is replaced
    // by -1.
    QCOMPARE(lColour, -1);
    chooser.colour = QColor(0x10, 0x20, 0x30);
    QVERIFY(dlg.DlgChooseColor(lColour, true, false, false, nullptr, 0));
    // The result holds red in the lowest byte and blue in the third, so red 0x10, green 0x20 and
    // blue 0x30 read as 0x302010.
    QCOMPARE(lColour, 0x302010);

    std::int32_t a = 1, b = 2, c = 3, d = 4;
    // Printing fails with the code for a missing default printer, so callers take the path they
    // would on a machine without one.
    QVERIFY(!dlg.DlgPrint(a, b, c, nullptr));
    QCOMPARE(dlg.ExtendedError(), PDERR_NODEFAULTPRN);
    QVERIFY(!dlg.DlgPageSetup(a, b, c, d, nullptr));
    QCOMPARE(QString(GCommonDialog::HookEventName(272, 0)), QString("InitDialog"));
    QCOMPARE(QString(GCommonDialog::HookEventName(0x4E, -606)), QString("ConfirmOK"));
    QCOMPARE(dlg.DialogHook(0, 272, 0, 0), 0);
}

QTEST_MAIN(GCommonDialogTest)
#include "GCommonDialog_test.moc"
