// Crash recovery: the recovery file itself (exact pictures back, damage refused), the copies
// the workbench keeps of changed documents and when they go, the question at start-up, and
// the real program killed with SIGKILL and started again.

#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include "StandIns.h"
#include "Workbench.h"
#include "documents/DocumentNames.h"
#include "documents/EndedSessions.h"
#include "documents/FileNameBytes.h"
#include "documents/RecoveryFile.h"
#include "documents/RecoveryStore.h"
#include "host/core/Error.h"
#include "pixel/picture_file.h"
#include "shell/SessionRecovery.h"
#include "support/pictures.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// A session id that no running copy has: its files look like those of a crashed session.
const QString kEnded = QStringLiteral("00000000000e0ded");

// Qt's file classes take the QString while stat and the recovery functions take bytes, so paths
// given to the latter pass through here.
std::string bytesOfPath(const QString& s) { return BytesOfName(s); }

// Gives the permission bits alone, or -1 when stat fails. No masked mode can equal -1, so a
// missing file fails a mode check instead of passing as mode 0.
int modeOf(const QString& sPath) {
    struct stat st {};
    return ::stat(bytesOfPath(sPath).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Plants a recovery file without making a lock file for its session, which is what lets the
// session pass for an ended one. The folder must exist already; init() prepares it.
QString writeEnded(const QString& sFolder, int iDocument, const cDIBSection& cPicture, const RecoveryInfo& tInfo,
                   const QString& sSession = kEnded) {
    const QString sPath = sFolder + u'/' + RecoveryFileName(sSession, iDocument);
    WriteRecoveryFile(bytesOfPath(sPath), CopyPicture(cPicture), tInfo);
    return sPath;
}

// Hidden files count here, so an empty list also rules out leftover temporary files whose names
// start with a dot.
QStringList filesIn(const QString& sFolder) {
    return QDir(sFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Lists copies alone: lock files end differently, and without QDir::Hidden the dot-named temporary
// files stay out. A copy kept as "-2.damaged.bmp" still matches. The order is by name.
QStringList recoveryFilesIn(const QString& sFolder) {
    return QDir(sFolder).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contentsOf(const QString& sPath) {
    QFile f(sPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failure ends the whole run through qFatal, because a QVERIFY in a helper would return from the
// helper alone and let the test go on with the wrong file.
void writeContents(const QString& sPath, const QByteArray& bytes) {
    QFile f(sPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) qFatal("cannot write a test file");
}

// The recovery file's picture and information, or a failure saying why it could not be read.
struct ReadBack {
    cDIBSection cPicture;
    RecoveryInfo tInfo;
    QString sError;
};

// Turns an Error into text, so a test can print the reason, expect it, or call this repeatedly
// while it waits for a newer copy. Other exceptions pass through.
ReadBack readBack(const QString& sPath) {
    ReadBack r;
    try {
        r.tInfo = ReadRecoveryFile(bytesOfPath(sPath), r.cPicture);
    } catch (const Error& e) {
        r.sError = QString::fromStdString(e.what());
    }
    return r;
}

// The real program, with its own state folder, settings and temporary folder.
class Program {
public:
    // Starts the program at once. The answer, "yes" or "no", takes the place of a user at the
    // restore question, since nobody is there to click.
    Program(const QString& sRoot, const char* sAnswer) {
        QProcessEnvironment cEnv = QProcessEnvironment::systemEnvironment();
        cEnv.insert("QT_QPA_PLATFORM", "offscreen");
        // Must agree with the path built in init(), which continues from "state" under the same
        // root. Otherwise the program would look for recovery files in another folder than the one
        // the tests fill.
        cEnv.insert("XDG_STATE_HOME", sRoot + QStringLiteral("/state"));
        cEnv.insert("TINTOREL_SETTINGS", sRoot + QStringLiteral("/settings.sqlite"));
        cEnv.insert("TMPDIR", sRoot);
        cEnv.insert("XDG_RUNTIME_DIR", sRoot);
        cEnv.insert("TINTOREL_TEST_RESTORE_ANSWER", sAnswer);
        m_cProcess.setProcessEnvironment(cEnv);
        // The program's error output joins that of the test, so its messages can be seen when a
        // test fails.
        m_cProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_cProcess.start(TINTOREL_EXE, {});
        // Started means that the process exists, not that it has reached the question or restored
        // anything. The tests therefore watch the recovery folder to learn how far it is.
        if (!m_cProcess.waitForStarted(60000)) qFatal("the program did not start");
    }
    ~Program() {
        // A failed check returns from the test early, and this keeps the program from outliving
        // it. The state is tested first because a finished QProcess has process id 0, and kill()
        // with 0 would signal the test's own process group.
        if (m_cProcess.state() != QProcess::NotRunning) Stop(SIGKILL);
    }
    // Sends the signal and waits for the end; the exit code, or 128 + the signal.
    int Stop(int iSignal) {
        ::kill(static_cast<pid_t>(m_cProcess.processId()), iSignal);
        // Waiting here also lets QProcess collect the exit status that the next line reads.
        m_cProcess.waitForFinished(60000);
        // QProcess reports an end by signal as CrashExit, so SIGKILL gives 128 + 9 = 137. A
        // program that handles SIGTERM and leaves normally gives its own exit code instead.
        return m_cProcess.exitStatus() == QProcess::CrashExit ? 128 + iSignal : m_cProcess.exitCode();
    }
    // Reports what QProcess last learned. It notices the end of a process while events are
    // processed, so let the event loop run before relying on this.
    bool Running() const { return m_cProcess.state() == QProcess::Running; }

private:
    QProcess m_cProcess;
};

// The sessions that hold a lock in the folder.
QStringList sessionsIn(const QString& sFolder) {
    QStringList sessions;
    // Cutting the five characters of ".lock" leaves the session id. The names alone are read: a
    // lock file left by a killed program is listed like that of a running one.
    for (const QString& s : QDir(sFolder).entryList({QStringLiteral("*.lock")}, QDir::Files, QDir::Name))
        sessions << s.chopped(5);
    return sessions;
}

}  // namespace

// Most tests build a Workbench and a SessionRecovery in this process and look at the files between
// steps; the last two start the executable instead. Each test has a recovery folder of its own,
// made by init() and deleted by cleanup(), so the file lists can be compared exactly.
class RecoveryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareWorkbenchTests(); }
    void init();
    void cleanup();

    void fileGivesBackTheExactPicture_data();
    void fileGivesBackTheExactPicture();
    void damagedFileIsRefused_data();
    void damagedFileIsRefused();

    void changedDocumentIsKeptUntilSaved();
    void closedDocumentAndNormalExitLeaveNothing();
    void endWithoutAskingKeepsChangedFiles();
    void failedWriteIsSaidInTheStatusLine();

    void yesRestoresEachPictureChanged();
    void noDeletesTheFiles();
    void damagedFileIsSkippedAndKept();
    void runningSessionIsNotOffered();

    void killedProgramIsOfferedAgain();
    void secondRunningCopyIsNotOffered();

private:
    // Held by pointer so that init() can make a fresh folder for each test; destroying it deletes
    // the folder with its contents.
    std::unique_ptr<QTemporaryDir> m_pRoot;
    // Lies inside m_pRoot, so the path is good from init() until cleanup().
    QString m_sFolder;
};

void RecoveryTest::init() {
    m_pRoot = std::make_unique<QTemporaryDir>();
    // The part after "state" has to be the one the program itself adds to XDG_STATE_HOME, since
    // the tests that start it share this folder with it.
    m_sFolder = m_pRoot->filePath(QStringLiteral("state/Corvantis/Tintorel/recovery"));
    QString sProblem;
    // When this fails, Qt Test does not run the test function, and the problem text appears in the
    // log.
    QVERIFY2(PrepareRecoveryFolder(m_sFolder, sProblem), qPrintable(sProblem));
}

// Runs after a failed test too. By then the test's local objects are gone, including any Program,
// so nothing of the test is still writing into the folder.
void RecoveryTest::cleanup() { m_pRoot.reset(); }

void RecoveryTest::fileGivesBackTheExactPicture_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("hasFile");
    // One pixel is 3 bytes, padded to a row of 4.
    QTest::newRow("one pixel, untitled") << 1 << 1 << QByteArray("Image 12") << false;
    // A row has 5 × 3 = 15 bytes and one byte of padding, which brings it to 16.
    QTest::newRow("rows padded") << 5 << 3 << QByteArray("/home/u/a b.jpg") << true;
    // A row of 4 × 3 = 12 bytes needs no padding. The byte e9 followed by a space is not valid
    // UTF-8, so a plain conversion to QString and back would lose it.
    QTest::newRow("rows unpadded, name not UTF-8") << 4 << 7 << QByteArray("/tmp/caf\xe9 [*].bmp") << true;
    // The name holds a four-byte UTF-8 character, which takes two units in a QString. A row has
    // 301 × 3 = 903 bytes, padded to 904.
    QTest::newRow("wide") << 301 << 2 << QByteArray("/tmp/\xf0\x9f\x96\xbc.png") << true;
}

void RecoveryTest::fileGivesBackTheExactPicture() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, name);
    QFETCH(bool, hasFile);
    const cDIBSection cPicture = makeNoisePicture(width, height, 99);
    const QString sName = NameFromBytes(name.toStdString());
    const QString sPath = m_sFolder + QStringLiteral("/a.bmp");
    // A copy goes to the writer, so the original stays here for the comparisons below.
    WriteRecoveryFile(bytesOfPath(sPath), CopyPicture(cPicture), RecoveryInfo{sName, hasFile, true});
    QCOMPARE(modeOf(sPath), 0600);

    const ReadBack r = readBack(sPath);
    QVERIFY2(r.sError.isEmpty(), qPrintable(r.sError));
    QCOMPARE(bytesOf(r.cPicture), bytesOf(cPicture));   // padding included
    // Compared as bytes, because equal QStrings would not show that a name outside UTF-8 came back
    // unharmed.
    QCOMPARE(QByteArray::fromStdString(BytesOfName(r.tInfo.sName)), name);
    QCOMPARE(r.tInfo.bHasFile, hasFile);
    QVERIFY(r.tInfo.bChanged);
    // It is a plain bitmap as well, which the program opens like any other.
    cDIBSection cOpened;
    // The information sits between the headers and the pixels, so a reader that follows the pixel
    // offset in the header passes over it.
    QVERIFY(ReadPlainBitmapFile(bytesOfPath(sPath), cOpened));
    QCOMPARE(bytesOf(cOpened), bytesOf(cPicture));
}

void RecoveryTest::damagedFileIsRefused_data() {
    QTest::addColumn<QString>("damage");
    for (const char* s : {"empty", "not a bitmap", "cut in its information", "cut in its pixels", "one pixel changed",
                          "information garbled", "information of another kind", "information incomplete",
                          "width differs from the header", "pixel offset past the end", "bytes appended",
                          "name not base64"})
        QTest::newRow(s) << QString::fromLatin1(s);
}

// Makes one good file, builds a damaged version in memory, writes it over the good one and expects
// an error from the reader.
void RecoveryTest::damagedFileIsRefused() {
    QFETCH(QString, damage);
    const QString sPath = m_sFolder + QStringLiteral("/a.bmp");
    WriteRecoveryFile(bytesOfPath(sPath), CopyPicture(makeNoisePicture(6, 5, 3)), RecoveryInfo{"/tmp/x.bmp", true, true});
    const QByteArray good = contentsOf(sPath);
    // The bitmap's file header of 14 bytes and information header of 40 come first, so the
    // recovery information starts at 54.
    const qsizetype iInfo = 54;
    // The pixels are the last 100 bytes, so their start is counted from the end and does not
    // depend on the length of the information.
    const qsizetype iPixels = good.size() - 20 * 5;   // 6 pixels of 3 bytes a row, padded to 20
    // Guards the offsets used below: if the layout changed, the damage would land in another part
    // than its row says.
    QVERIFY(iPixels > iInfo && iPixels < good.size());
    // Changes the first occurrence in a copy of the good file. It stops the run when the text is
    // not there, because an unchanged file would say nothing about the damage meant.
    const auto replaced = [&good](const char* sFrom, const char* sTo) {
        QByteArray b = good;
        const qsizetype i = b.indexOf(sFrom);
        if (i < 0) qFatal("no %s in the file", sFrom);
        b.replace(i, static_cast<qsizetype>(qstrlen(sFrom)), sTo);
        return b;
    };
    // The names below must match the data rows exactly; a name that matches none leaves this
    // empty, the same as the "empty" row.
    QByteArray bad;
    if (damage == "empty") bad = QByteArray();
    if (damage == "not a bitmap") bad = QByteArray(200, 'x');
    if (damage == "cut in its information") bad = good.left(iInfo + 10);
    // Takes 7 bytes from the last stored row of 20, leaving the headers and the information whole.
    if (damage == "cut in its pixels") bad = good.left(good.size() - 7);
    // Flips one bit in the second pixel of the first stored row. Sizes and offsets all stay right,
    // so it takes a check of the pixel contents to notice it.
    if (damage == "one pixel changed") (bad = good)[iPixels + 4] = static_cast<char>(good[iPixels + 4] ^ 1);
    if (damage == "information garbled") (bad = good)[iInfo + 3] = '\x01';
    if (damage == "information of another kind") bad = replaced("tintorel recovery", "tintorel recoverx");
    if (damage == "information incomplete") bad = replaced("\"hasFile\"", "\"hasFilX\"");
    // Both texts have the same length, so nothing moves; the information says 7 while the bitmap
    // header still says 6.
    if (damage == "width differs from the header") bad = replaced("\"width\": 6", "\"width\": 7");
    // Bytes 10 to 13 of a bitmap file hold the pixel offset, lowest byte first. Setting the
    // highest to 7f makes it at least 2130706432, far past the end of this file.
    if (damage == "pixel offset past the end") (bad = good)[13] = '\x7f';
    // All the original bytes are still in place, so the file is refused for its length alone.
    if (damage == "bytes appended") bad = good + QByteArray(4, '\0');
    // The added "*" is no base64 character. It also makes the file one byte longer, so the pixels
    // begin one byte after the offset in the header.
    if (damage == "name not base64") bad = replaced("\"nameBytes\": \"", "\"nameBytes\": \"*");
    writeContents(sPath, bad);

    const ReadBack r = readBack(sPath);
    QVERIFY2(!r.sError.isEmpty(), "a damaged file was read as good");
    // The picture is an output argument, so a refusal must not leave a half-read one behind in it.
    QVERIFY(!r.cPicture.HasPixels());
}

void RecoveryTest::changedDocumentIsKeptUntilSaved() {
    Workbench wb;
    TestFolder folder;
    // Declared after the workbench so that it is destroyed first, while the main window it was
    // given still exists.
    SessionRecovery cRecovery(*wb.main, m_sFolder);
    QCOMPARE(modeOf(m_sFolder), 0700);
    const QString sSource = folder.WriteBitmap("cat.bmp", 7, 5, 21);
    frmImage* pImage = wb.Open(sSource);
    QVERIFY(pImage != nullptr);
    // The store names the file before there is one, which lets the test check both its absence and
    // its arrival.
    const QString sCopy = cRecovery.Store().FileOf(*pImage);
    QVERIFY(!sCopy.isEmpty());
    QVERIFY(!QFile::exists(sCopy));   // nothing to keep while unchanged

    wb.Trigger("op:negative");
    // The copy is written some time after the change, so this runs the event loop until the file
    // appears, for 20 seconds at most.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sCopy), 20000);
    QCOMPARE(modeOf(sCopy), 0600);
    ReadBack r = readBack(sCopy);
    QVERIFY2(r.sError.isEmpty(), qPrintable(r.sError));
    QVERIFY(SamePixels(r.cPicture, pImage->Picture()));
    QCOMPARE(r.tInfo.sName, sSource);
    QVERIFY(r.tInfo.bHasFile && r.tInfo.bChanged);

    // A later change replaces the copy with the newest picture.
    wb.Trigger("op:grayscale");
    // The file is there already from the first change, so its existence proves nothing; the pixels
    // are compared until the newer picture has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(SamePixels(readBack(sCopy).cPicture, pImage->Picture()), 20000);

    // Saved: the copy goes (a write still running puts it back only until it ends).
    wb.chooser.paths.push_back(folder.Path("saved.bmp"));
    QVERIFY(pImage->SaveFile());
    QTRY_COMPARE(recoveryFilesIn(m_sFolder), QStringList());
}

void RecoveryTest::closedDocumentAndNormalExitLeaveNothing() {
    TestFolder folder;
    {
        // The inner block destroys the workbench and its recovery before the folder is listed, so
        // the last check sees what a finished session leaves.
        Workbench wb;
        SessionRecovery cRecovery(*wb.main, m_sFolder);
        frmImage* pClosed = wb.Open(folder.WriteBitmap("a.bmp", 3, 3, 1));
        frmImage* pKept = wb.Open(folder.WriteBitmap("b.bmp", 3, 3, 2));
        for (frmImage* p : {pClosed, pKept}) {
            // The command works on the active document, so each one is activated before it is
            // changed.
            wb.main->MdiArea()->setActiveSubWindow(p);
            wb.Trigger("op:negative");
        }
        // Both paths are fetched while the documents are open, since a closed one can no longer be
        // asked for its file.
        const QString sClosed = cRecovery.Store().FileOf(*pClosed);
        const QString sKept = cRecovery.Store().FileOf(*pKept);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sClosed) && QFile::exists(sKept), 20000);

        // Closed without saving: its copy goes at once.
        wb.boxes.answers.push_back(host::IDNO);
        QVERIFY(pClosed->close());
        QTRY_VERIFY(!QFile::exists(sClosed));
        // Closing one document must not touch the copy of another that is still changed.
        QVERIFY(QFile::exists(sKept));

        // The program closes, the user declining to save: nothing is left.
        wb.boxes.answers.push_back(host::IDNO);
        QVERIFY(wb.main->close());
    }
    // Hidden files are included, so the session's lock must be gone as well as its copies.
    QCOMPARE(filesIn(m_sFolder), QStringList());
}

void RecoveryTest::endWithoutAskingKeepsChangedFiles() {
    TestFolder folder;
    const QString sSource = folder.WriteBitmap("a.bmp", 4, 2, 5);
    QString sCopy;
    cDIBSection cChanged;
    {
        Workbench wb;
        SessionRecovery cRecovery(*wb.main, m_sFolder);
        frmImage* pImage = wb.Open(sSource);
        frmImage* pUnchanged = wb.Open(folder.WriteBitmap("b.bmp", 2, 2, 6));
        // The file opened last is active, so without this line the command would change b.bmp
        // instead.
        wb.main->MdiArea()->setActiveSubWindow(pImage);
        wb.Trigger("op:negative");
        sCopy = cRecovery.Store().FileOf(*pImage);
        // The document is destroyed with the block, so its picture is copied for the comparison
        // after it.
        cChanged = copyOf(pImage->Picture());
        // The session ends before the copy was due: it is written there and then.
        QVERIFY(wb.main->EndSession(false));
        // Checked without waiting: the file has to be complete when EndSession returns, because no
        // event loop may run after it.
        QVERIFY(QFile::exists(sCopy));
        QVERIFY(!QFile::exists(cRecovery.Store().FileOf(*pUnchanged)));
        // No message box was shown, so the session ended without a question about saving.
        QVERIFY(wb.boxes.shown.empty());
    }
    QCOMPARE(recoveryFilesIn(m_sFolder), QStringList{QFileInfo(sCopy).fileName()});
    QCOMPARE(sessionsIn(m_sFolder), QStringList());   // the session is over: its copy is offered next time
    const ReadBack r = readBack(sCopy);
    QVERIFY(SamePixels(r.cPicture, cChanged));
    QCOMPARE(r.tInfo.sName, sSource);
}

void RecoveryTest::failedWriteIsSaidInTheStatusLine() {
    Workbench wb;
    TestFolder folder;
    SessionRecovery cRecovery(*wb.main, m_sFolder);
    frmImage* pImage = wb.Open(folder.WriteBitmap("a.bmp", 3, 2, 4));
    // A folder where the copy should go: the write is refused, as on a full disk.
    const QString sCopy = cRecovery.Store().FileOf(*pImage);
    // A folder of the same name blocks the write for any user, whereas removing write permission
    // would not stop root.
    QVERIFY(QDir().mkdir(sCopy));
    wb.Trigger("op:negative");
    // The document appears by its bare file name, not its path, and the text starts with a space
    // like the other status texts here.
    QTRY_VERIFY_WITH_TIMEOUT(wb.StatusText().startsWith(QStringLiteral(" The unsaved changes of a.bmp cannot be kept for recovery: ")), 20000);
    QVERIFY2(wb.StatusText().endsWith(QStringLiteral("it is a folder.")), qPrintable(wb.StatusText()));
    QVERIFY(QFileInfo(sCopy).isDir());
    QVERIFY(wb.boxes.shown.empty());
    // Succeeds on an empty folder alone, so it also shows that the failed write put nothing
    // inside.
    QVERIFY(QDir().rmdir(sCopy));
}

// Plants two pictures, one with a file and one untitled, and answers yes. The document numbers 1
// and 2 decide the order in which they are expected back.
void RecoveryTest::yesRestoresEachPictureChanged() {
    const cDIBSection cFirst = makeNoisePicture(5, 4, 11), cSecond = makeNoisePicture(3, 6, 12);
    const QString sFirst = writeEnded(m_sFolder, 1, cFirst, RecoveryInfo{"/home/u/photo.jpg", true, true});
    const QString sSecond = writeEnded(m_sFolder, 2, cSecond, RecoveryInfo{"Image 4", false, true});
    // A write that the crash cut short leaves its temporary file, which is never restored.
    const QString sUnfinished = m_sFolder + QStringLiteral("/.") + RecoveryFileName(kEnded, 3) + QStringLiteral(".a1B2c3");
    writeContents(sUnfinished, QByteArray("BM"));
    Workbench wb;
    SessionRecovery cRecovery(*wb.main, m_sFolder);
    // The answer is queued first, because OfferRestore shows its question and goes on with the
    // reply before it returns.
    wb.boxes.answers.push_back(host::IDYES);
    cRecovery.OfferRestore();

    // One question covers both pictures.
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(wb.boxes.shown[0].sText),
             QStringLiteral("Tintorel did not close properly. Restore the unsaved pictures?"));
    QCOMPARE(wb.boxes.shown[0].uType, host::MB_YESNO | host::MB_ICONQUESTION);
    const QList<frmImage*> documents = wb.main->Documents();
    QCOMPARE(documents.size(), 2);
    QVERIFY(!QFile::exists(sUnfinished));
    QVERIFY(SamePixels(documents[0]->Picture(), cFirst));
    QCOMPARE(documents[0]->FileName(), QStringLiteral("/home/u/photo.jpg"));
    QCOMPARE(ShownWindowTitle(documents[0]->windowTitle(), documents[0]->isWindowModified()),
             QStringLiteral("Image: /home/u/photo.jpg*"));
    QVERIFY(documents[0]->HasFile());
    // Without a file the picture takes the next untitled number.
    QVERIFY(SamePixels(documents[1]->Picture(), cSecond));
    // The picture was "Image 4" in the ended session; this session has given out no number yet, so
    // it becomes "Image 1".
    QCOMPARE(documents[1]->FileName(), QStringLiteral("Image 1"));
    QCOMPARE(ShownWindowTitle(documents[1]->windowTitle(), documents[1]->isWindowModified()),
             QStringLiteral("Image: Image 1*"));
    QVERIFY(!documents[1]->HasFile());
    // Restored pictures count as changed although nobody has edited them here, since their
    // contents were never saved.
    for (const frmImage* p : documents) QVERIFY(p->Dirty());
    QCOMPARE(wb.StatusText(), QStringLiteral(" Restored 2 unsaved pictures."));

    // The ended session's files go once this session has its own copies.
    const QString sOwn = cRecovery.Store().FileOf(*documents[0]);
    // The old files must outlast the writing of the new ones; otherwise a crash in between would
    // lose the pictures.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(sFirst) && !QFile::exists(sSecond), 20000);
    // Read without waiting: once the old files are gone, the new copy must be there already.
    QVERIFY(SamePixels(readBack(sOwn).cPicture, cFirst));
    // Closing asks, as for any changed picture.
    wb.boxes.answers = {host::IDNO, host::IDNO};
    QVERIFY(wb.main->close());
    // The restore question and one save question for each of the two pictures make three.
    QCOMPARE(wb.boxes.shown.size(), std::size_t{3});
}

void RecoveryTest::noDeletesTheFiles() {
    writeEnded(m_sFolder, 1, makeNoisePicture(2, 2, 1), RecoveryInfo{"Image 1", false, true});
    // The numbers 1 and 3 leave a gap, so the files must be found by listing the folder and not by
    // counting up.
    writeEnded(m_sFolder, 3, makeNoisePicture(2, 2, 2), RecoveryInfo{"/tmp/a.bmp", true, true});
    Workbench wb;
    SessionRecovery cRecovery(*wb.main, m_sFolder);
    wb.boxes.answers.push_back(host::IDNO);
    cRecovery.OfferRestore();
    QCOMPARE(wb.boxes.shown.size(), std::size_t{1});
    QVERIFY(wb.main->Documents().isEmpty());
    // There is no wait here: the files are deleted before OfferRestore returns.
    QCOMPARE(recoveryFilesIn(m_sFolder), QStringList());
}

void RecoveryTest::damagedFileIsSkippedAndKept() {
    const cDIBSection cGood = makeNoisePicture(4, 4, 8);
    writeEnded(m_sFolder, 1, cGood, RecoveryInfo{"/tmp/good.bmp", true, true});
    const QString sDamaged = writeEnded(m_sFolder, 2, makeNoisePicture(4, 4, 9), RecoveryInfo{"/tmp/bad.bmp", true, true});
    QByteArray bytes = contentsOf(sDamaged);
    // A row of 4 pixels has 12 bytes, so the last stored row loses 5 of them while the headers and
    // the information stay whole.
    bytes.chop(5);
    writeContents(sDamaged, bytes);
    const QString sKept = m_sFolder + u'/' + kEnded + QStringLiteral("-2.damaged.bmp");
    {
        Workbench wb;
        SessionRecovery cRecovery(*wb.main, m_sFolder);
        wb.boxes.answers.push_back(host::IDYES);
        cRecovery.OfferRestore();
        // The damaged file must not stop the restoring of the good one.
        QCOMPARE(wb.main->Documents().size(), 1);
        QVERIFY(SamePixels(wb.main->Documents()[0]->Picture(), cGood));
        // The first box is the restore question, the second the message about the damaged file.
        QCOMPARE(wb.boxes.shown.size(), std::size_t{2});
        const QString sMessage = QString::fromStdString(wb.boxes.shown[1].sText);
        QVERIFY2(sMessage.startsWith(QStringLiteral("The unsaved picture in ") + sDamaged + QStringLiteral(" cannot be restored: ")) &&
                     sMessage.endsWith(QStringLiteral(". The file is kept as ") + sKept + u'.'),
                 qPrintable(sMessage));
        QCOMPARE(wb.boxes.shown[1].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
        // The file is renamed and not rewritten: its damaged bytes are the same under the new
        // name.
        QCOMPARE(contentsOf(sKept), bytes);
    }
    // It is not offered again.
    Workbench wb;
    // A new session in the same folder stands for the next start. The name with ".damaged" is what
    // keeps it from asking again.
    SessionRecovery cRecovery(*wb.main, m_sFolder);
    cRecovery.OfferRestore();
    QVERIFY(wb.boxes.shown.empty());
    QCOMPARE(recoveryFilesIn(m_sFolder), QStringList{QFileInfo(sKept).fileName()});
}

// Two recoveries share one folder in this process. The first lives until the end of the test, so
// its session counts as running when the second looks for ended ones.
void RecoveryTest::runningSessionIsNotOffered() {
    Workbench wb;
    SessionRecovery cRunning(*wb.main, m_sFolder);
    // A copy of the running session, as its own store writes them.
    const QString sTheirs = m_sFolder + u'/' + RecoveryFileName(cRunning.Store().Session(), 1);
    // Written by hand because the first workbench has no document open that its store could keep.
    WriteRecoveryFile(bytesOfPath(sTheirs), CopyPicture(makeNoisePicture(2, 2, 1)), RecoveryInfo{"Image 1", false, true});
    Workbench other;
    SessionRecovery cOther(*other.main, m_sFolder);
    cOther.OfferRestore();
    QVERIFY(other.boxes.shown.empty());
    QVERIFY(QFile::exists(sTheirs));
    // No document stands behind this file, so the test that wrote it removes it.
    std::remove(bytesOfPath(sTheirs).c_str());
}

// The program restores a crashed session's picture, keeps it under its own session, is killed,
// and the next start restores it again: exactly, with its name and changed state.
void RecoveryTest::killedProgramIsOfferedAgain() {
    const cDIBSection cPicture = makeNoisePicture(9, 7, 31);
    // Planted before the program starts, because the question comes at start-up. The accented
    // letter takes the name through its conversion to bytes and back.
    const QString sPlanted = writeEnded(m_sFolder, 1, cPicture, RecoveryInfo{"/home/u/caf\u00e9.png", true, true});
    const QString sRoot = m_pRoot->path();
    QString sFirstCopy;
    {
        Program first(sRoot, "yes");
        // Restored, and written under the first program's session.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(sPlanted) && recoveryFilesIn(m_sFolder).size() == 1, 30000);
        sFirstCopy = m_sFolder + u'/' + recoveryFilesIn(m_sFolder)[0];
        // SIGKILL cannot be caught, so the program has no chance to delete its copy or its lock.
        QCOMPARE(first.Stop(SIGKILL), 128 + SIGKILL);
    }
    QVERIFY(QFile::exists(sFirstCopy));
    // The killed program's lock may still lie in the folder, so this start has to recognise that
    // its holder is gone.
    Program second(sRoot, "yes");
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(sFirstCopy) && recoveryFilesIn(m_sFolder).size() == 1, 30000);
    const QString sSecondCopy = m_sFolder + u'/' + recoveryFilesIn(m_sFolder)[0];
    // A termination signal ends the program without asking: the changed picture stays.
    QCOMPARE(second.Stop(SIGTERM), 0);
    const ReadBack r = readBack(sSecondCopy);
    QVERIFY2(r.sError.isEmpty(), qPrintable(r.sError));
    // The picture has been restored and written again by two programs in turn, and still no byte
    // may differ.
    QCOMPARE(bytesOf(r.cPicture), bytesOf(cPicture));
    QCOMPARE(r.tInfo.sName, QStringLiteral("/home/u/caf\u00e9.png"));
    QVERIFY(r.tInfo.bHasFile && r.tInfo.bChanged);
    QCOMPARE(sessionsIn(m_sFolder), QStringList());
}

void RecoveryTest::secondRunningCopyIsNotOffered() {
    writeEnded(m_sFolder, 1, makeNoisePicture(3, 3, 1), RecoveryInfo{"Image 2", false, true});
    const QString sRoot = m_pRoot->path();
    Program first(sRoot, "yes");
    // The restored picture gets a name with the first program's own session id, so waiting until
    // kEnded is gone from the name shows that the restore is complete.
    QTRY_VERIFY_WITH_TIMEOUT(recoveryFilesIn(m_sFolder).size() == 1 && !recoveryFilesIn(m_sFolder)[0].startsWith(kEnded),
                             30000);
    const QString sFirsts = m_sFolder + u'/' + recoveryFilesIn(m_sFolder)[0];
    // Another crashed session, which the second copy deletes when it is offered: once it is
    // gone, the second copy has made its choice.
    const QString sOther = writeEnded(m_sFolder, 5, makeNoisePicture(2, 2, 3), RecoveryInfo{"Image 1", false, true},
                                      QStringLiteral("00000000000e0dee"));
    Program second(sRoot, "no");
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(sOther), 30000);
    // The second program answered no, which deletes what it was offered; the first program's copy
    // survives because it was not part of the offer.
    QVERIFY(QFile::exists(sFirsts));
    QVERIFY(first.Running() && second.Running());
    QCOMPARE(second.Stop(SIGTERM), 0);
    QCOMPARE(first.Stop(SIGTERM), 0);
    // The first program's picture was still changed when SIGTERM came, so its copy stays for the
    // next start.
    QCOMPARE(recoveryFilesIn(m_sFolder), QStringList{QFileInfo(sFirsts).fileName()});
}

QTEST_MAIN(RecoveryTest)
#include "recovery_test.moc"
