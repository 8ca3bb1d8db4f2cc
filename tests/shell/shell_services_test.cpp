// The main window's services that reach outside the program: the shell's open verb and its
// error table, temporary files, the window arrangements, termination signals, and the text
// of a recent-file menu item.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "StandIns.h"
#include "Workbench.h"
#include "host/core/Error.h"
#include "host/qt/QtShell.h"
#include "shell/BrowserOpener.h"
#include "shell/ShellEx.h"
#include "shell/TempFiles.h"
#include "shell/TerminationWatcher.h"
#include "shell/WindowArrangement.h"
#include "shell/mfrmMain.h"

using namespace tintorel;
using namespace tintorel::test;

class ShellServicesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseTemporaryStores(); }
    void shellErrorTable_data();
    void shellErrorTable();
    void shellShowCommands_data();
    void shellShowCommands();
    void onlyWebAddressesReachTheShell_data();
    void onlyWebAddressesReachTheShell();
    void browserOpenerReportsFailureQuietly_data();
    void browserOpenerReportsFailureQuietly();
    void helpWithNoBrowserSaysSo();
    void tempFilesAreNewAndPrivate();
    void tempFileInAMissingFolderRaises();
    void tileRects_data();
    void tileRects();
    void iconsFillRowsFromTheBottom();
    void terminationSignalArrivesThroughTheEventLoop();
    void recentFileMenuTextShowsAmpersands_data();
    void recentFileMenuTextShowsAmpersands();
};

void ShellServicesTest::shellErrorTable_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    // Numbers without an entry of their own are the result added to a fixed base. The sum is made
    // unsigned because the base does not fit an int: 1 gives 0x80040419, which the cast turns into
    // a negative number.
    const auto base = [](int r) { return static_cast<int>(static_cast<std::uint32_t>(r) + 0x80040418u); };
    const QString kOther = "An error occurred occurred whilst trying to open or print the selected file.";
    QTest::newRow("0") << 0 << 7 << "Out of memory";
    QTest::newRow("1") << 1 << base(1) << kOther;
    QTest::newRow("2") << 2 << 53 << "File not found";
    QTest::newRow("3") << 3 << 76 << "Path not found";
    // The same sum as base(4), written out, so that the base itself is checked against a literal.
    QTest::newRow("4 has no row") << 4 << static_cast<int>(0x8004041Cu) << kOther;
    QTest::newRow("5") << 5 << 75 << "Path/file access error";
    QTest::newRow("8") << 8 << 7 << "Out of memory";
    // This is 0x80040418 + 11 = 0x80040423 as a signed number, here with a message of its own.
    QTest::newRow("11") << 11 << -2147220445 << "The executable file is invalid or corrupt";
    // Shares number 75 with result 5 but has a different message, so callers cannot tell the two
    // apart by number.
    QTest::newRow("26") << 26 << 75 << "A sharing violation occurred.";
    QTest::newRow("27") << 27 << base(27) << "This file type does not have a valid file association.";
    QTest::newRow("28") << 28 << 286
                        << "The file could not be opened due to time out. Please try again in a moment.";
    QTest::newRow("29") << 29 << 285
                        << "The file could not be opened because the DDE transaction failed. Please try again in a moment.";
    QTest::newRow("30") << 30 << 285
                        << "The file could not be opened because the target application is busy. Please try again in a moment.";
    QTest::newRow("31") << 31 << base(31) << "No application is associated with this file type.";
    // The highest result that counts as a failure; the loop in the test starts with 33.
    QTest::newRow("32") << 32 << 48 << "The specified dynamic-link library was not found.";
}

void ShellServicesTest::shellErrorTable() {
    QFETCH(int, result);
    QFETCH(int, number);
    QFETCH(QString, message);
    ShellStandIn shell;
    shell.lResult = result;
    ShellError error;
    QVERIFY(!ShellEx("https://example.org/", 10, "", "", "open", nullptr, &error));
    QCOMPARE(error.lNumber, number);
    QCOMPARE(QString::fromStdString(error.sDescription), message);
    QCOMPARE(QString::fromStdString(error.sSource), QString("tintorel.GShell"));
    // Above 32 and below 0 are successes.
    for (std::int32_t r : {33, 42, -1}) {
        shell.lResult = r;
        QVERIFY(ShellEx("https://example.org/", 10, "", "", "open", nullptr, &error));
    }
}

void ShellServicesTest::shellShowCommands_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<int>("show");
    QTest::addColumn<int>("expected");
    // The caller asks for 10, but with neither parameters nor folder the shell is given 1.
    QTest::newRow("no parameters, no folder: normal") << "https://example.org/" << "" << 10 << 1;
    QTest::newRow("with parameters: as asked") << "https://example.org/" << "x" << 10 << 10;
    // The capital .EXE shows that the ending is matched without regard to case; the 1 asked for
    // becomes 0.
    QTest::newRow(".exe with parameters: hidden") << "https://example.org/setup.EXE" << "/q" << 1 << 0;
}

void ShellServicesTest::shellShowCommands() {
    QFETCH(QString, file);
    QFETCH(QString, parameters);
    QFETCH(int, show);
    QFETCH(int, expected);
    ShellStandIn shell;
    QVERIFY(ShellEx(file.toStdString(), show, parameters.toStdString(), "", "open", nullptr));
    QCOMPARE(shell.calls.size(), std::size_t{1});
    QCOMPARE(shell.calls[0].eShowCmd, expected);
    QCOMPARE(QString::fromStdString(shell.calls[0].sOperation), QString("open"));
}

void ShellServicesTest::onlyWebAddressesReachTheShell_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << "https://www.corvantis.example/tintorel/" << true;
    // The scheme may be written in any case.
    QTest::newRow("http, upper case") << "HTTP://example.org/a?b=c" << true;
    QTest::newRow("a program") << "/bin/sh" << false;
    QTest::newRow("file address") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // Three slashes leave the host empty, which is refused although the scheme is right.
    QTest::newRow("no host") << "https:///x" << false;
    // A space refuses the whole address even when scheme and host are good; it is not cut off or
    // escaped. The line break in the next row is treated alike.
    QTest::newRow("space") << "https://example.org/a b" << false;
    QTest::newRow("newline") << "https://example.org/\n--x" << false;
    QTest::newRow("empty") << "" << false;
}

void ShellServicesTest::onlyWebAddressesReachTheShell() {
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(hostqt::IsWebAddress(address.toStdString()), web);
    ShellStandIn shell;
    ShellError error;
    QCOMPARE(ShellEx(address.toStdString(), 10, "", "", "open", nullptr, &error), web);
    QCOMPARE(shell.calls.size(), web ? std::size_t{1} : std::size_t{0});
    // The refusal is reported with the text that belongs to result 5 in the error table, so
    // callers handle it like any other failure.
    if (!web) QCOMPARE(QString::fromStdString(error.sDescription), QString("Path/file access error"));
    // The desktop openers refuse such an address themselves too.
    if (!web) {
        // Called directly, without ShellEx in front, so its check cannot be what refuses the
        // address here.
        QCOMPARE(hostqt::QtShellOpener().Execute(nullptr, "open", address.toStdString(), "", "", 1),
                 hostqt::SE_ERR_ACCESSDENIED);
        QCOMPARE(BrowserOpener().Execute(nullptr, "open", address.toStdString(), "", "", 1),
                 hostqt::SE_ERR_ACCESSDENIED);
    }
}

namespace {
// Writes an executable shell script into the folder and returns its path.
QString writeScript(const TestFolder& folder, const QString& sName, const QByteArray& body) {
    const QString sPath = folder.WriteBytes(sName, "#!/bin/sh\n" + body);
    // The owner's execute right lets the script be started directly, as a real opener would be.
    QFile::setPermissions(sPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return sPath;
}

// Sends what the program itself writes on stderr to a file while it lives.
class StderrCapture {
public:
    // Works on descriptor 2 itself, so it catches output from any library and from child processes
    // that inherit the descriptor. The old one is duplicated first so that it can be put back.
    explicit StderrCapture(const QString& sPath) : m_iSaved(::dup(2)) {
        const int fd = ::open(QFile::encodeName(sPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // Puts the old stderr back. Until then the test's own messages go to the file too, so read the
    // file after this object is gone.
    ~StderrCapture() {
        ::dup2(m_iSaved, 2);
        ::close(m_iSaved);
    }

private:
    // The duplicate of the original stderr, owned by this object and closed by its destructor.
    int m_iSaved;
};
}  // namespace

void ShellServicesTest::browserOpenerReportsFailureQuietly_data() {
    QTest::addColumn<QString>("script");   // "" for a program that does not exist
    QTest::addColumn<bool>("fails");
    QTest::newRow("cannot start") << "" << true;
    // Fails by its exit code, and writes on stderr so that the last check has something to catch.
    QTest::newRow("no browser found") << "echo 'no browser' >&2; exit 3" << true;
    // The script kills itself, so it ends by a signal and has no exit code to judge by.
    QTest::newRow("killed") << "echo dying; kill -9 $$" << true;
    QTest::newRow("opened") << "echo opened; exit 0" << false;
}

void ShellServicesTest::browserOpenerReportsFailureQuietly() {
    QFETCH(QString, script);
    QFETCH(bool, fails);
    TestFolder folder;
    BrowserOpener cOpener;
    cOpener.SetProgram(script.isEmpty() ? folder.Path("no-such-opener") : writeScript(folder, "opener", script.toUtf8()));
    // Connected before Execute, because a program that cannot start may be reported straight away.
    QSignalSpy failed(&cOpener, &BrowserOpener::Failed);
    const QString sErr = folder.Path("stderr.txt");
    {
        StderrCapture cCapture(sErr);
        // Execute reports success even when the program will fail: the outcome comes later,
        // through the Failed signal.
        QCOMPARE(cOpener.Execute(nullptr, "open", kDefaultWebAddress, "", "", 1), hostqt::kShellSuccess);
        if (fails) {
            // The count is tested first because wait() looks for a further signal and would time
            // out if the single one had already come.
            QVERIFY(failed.count() == 1 || failed.wait(5000));
        } else {
            // Success sends no signal, so the end is seen by the opener's child process object
            // disappearing.
            QTRY_VERIFY(cOpener.findChildren<QProcess*>().isEmpty());   // finished and gone
        }
    }
    // Checked after the wait, so a second report of the same failure would be noticed too.
    QCOMPARE(failed.count(), fails ? 1 : 0);
    QFile cErr(sErr);
    QVERIFY(cErr.open(QIODevice::ReadOnly));
    QCOMPARE(cErr.readAll(), QByteArray());   // nothing on the program's stderr
}

void ShellServicesTest::helpWithNoBrowserSaysSo() {
    TestFolder folder;
    Workbench wb;
    wb.main->Browser().SetProgram(folder.Path("no-such-opener"));
    // The menu command goes through the shared shell opener, which is pointed at this window's
    // browser for the test.
    hostqt::SetShellOpener(&wb.main->Browser());
    wb.Trigger("mnuHelp(0)");
    // The failure arrives after the command has returned, hence the waiting comparison.
    QTRY_COMPARE(wb.StatusText(), QString(" No web browser could be started."));
    QVERIFY(wb.boxes.shown.empty());
    // The opener belongs to the main window, so the shared pointer is cleared before the workbench
    // is destroyed.
    hostqt::SetShellOpener(nullptr);
}

void ShellServicesTest::tempFilesAreNewAndPrivate() {
    const std::string sDir = TempDir();
    // TMPDIR is expected without a slash at the end; TempDir adds it, so a file name can be
    // appended directly.
    QCOMPARE(QString::fromStdString(sDir), QString::fromLocal8Bit(qgetenv("TMPDIR")) + "/");
    const std::string sA = TempFileName("TNTR", "");
    const std::string sB = TempFileName("TNTR", "");
    // The names differ because the first call has already created its file, as the checks below
    // show.
    QVERIFY(sA != sB);
    for (const std::string& s : {sA, sB}) {
        const QFileInfo info(QString::fromStdString(s));
        QVERIFY(info.exists());
        QCOMPARE(info.size(), 0);
        QVERIFY(info.fileName().startsWith("TNTR"));
        QVERIFY(info.fileName().endsWith(".TMP"));
        // An empty folder argument means the temporary folder.
        QCOMPARE(info.absolutePath() + "/", QString::fromStdString(sDir));
        struct stat st {};
        QCOMPARE(::stat(s.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // The caller owns the file; it stays until someone removes it.
        QFile::remove(info.filePath());
    }
}

void ShellServicesTest::tempFileInAMissingFolderRaises() {
    TestFolder folder;
    // A folder that does not exist is neither created nor replaced by the default one: the call
    // throws.
    QVERIFY_THROWS_EXCEPTION(Error, TempFileName("TNTR", folder.Path("missing").toStdString()));
}

void ShellServicesTest::tileRects_data() {
    QTest::addColumn<bool>("horizontally");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QRect>>("rects");
    QTest::newRow("one fills the area") << true << 1 << QList<QRect>{QRect(0, 0, 300, 200)};
    // 200 / 3 gives 66 with 2 left over, and the last window takes the remainder: 200 - 132 = 68.
    QTest::newRow("horizontally: one above another")
        << true << 3 << QList<QRect>{QRect(0, 0, 300, 66), QRect(0, 66, 300, 66), QRect(0, 132, 300, 68)};
    QTest::newRow("vertically: side by side")
        << false << 2 << QList<QRect>{QRect(0, 0, 150, 200), QRect(150, 0, 150, 200)};
    // A count of zero gives an empty list and must not lead to a division by it.
    QTest::newRow("none") << false << 0 << QList<QRect>{};
}

void ShellServicesTest::tileRects() {
    QFETCH(bool, horizontally);
    QFETCH(int, count);
    QFETCH(QList<QRect>, rects);
    const std::vector<QRect> got = TileRects(QRect(0, 0, 300, 200), count, horizontally);
    QCOMPARE(QList<QRect>(got.begin(), got.end()), rects);
}

void ShellServicesTest::iconsFillRowsFromTheBottom() {
    // Two icons of 100 fit into the width of 250 and a third would end at 300. The bottom row
    // starts at 200 - 20 = 180, the one above at 160.
    const std::vector<QPoint> got = IconPositions(QRect(0, 0, 250, 200), {QSize(100, 20), QSize(100, 20), QSize(100, 20)});
    QCOMPARE(got.size(), std::size_t{3});
    QCOMPARE(got[0], QPoint(0, 180));
    QCOMPARE(got[1], QPoint(100, 180));
    QCOMPARE(got[2], QPoint(0, 160));   // the row is full: a new row above
}

void ShellServicesTest::terminationSignalArrivesThroughTheEventLoop() {
    // Has to exist before the signal is raised, because SIGTERM would otherwise end the test
    // program.
    TerminationWatcher watcher;
    QSignalSpy spy(&watcher, &TerminationWatcher::terminationRequested);
    ::raise(SIGTERM);
    // raise() returns after the handler has run, so a zero here shows that the handler leaves the
    // Qt signal for the event loop.
    QCOMPARE(spy.count(), 0);   // nothing happens inside the handler
    QVERIFY(spy.wait(5000));
    // The signal carries the number, so a receiver can tell which one arrived.
    QCOMPARE(spy.at(0).at(0).toInt(), SIGTERM);
}

void ShellServicesTest::recentFileMenuTextShowsAmpersands_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "&1)  /home/u/a.bmp" << "&1)  /home/u/a.bmp";
    // Qt takes a single ampersand in menu text as the mark of a shortcut key and shows a doubled
    // one as one. The leading one stays single, so the digit remains the key.
    QTest::newRow("ampersand in the path") << "&2)  /home/u/Tom & Jerry.bmp" << "&2)  /home/u/Tom && Jerry.bmp";
    // An ampersand without spaces around it is doubled as well.
    QTest::newRow("shortened") << "&3)  .../R&D/x.bmp" << "&3)  .../R&&D/x.bmp";
}

void ShellServicesTest::recentFileMenuTextShowsAmpersands() {
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QCOMPARE(MRUMenuText(caption.toStdString()), text);
}

QTEST_MAIN(ShellServicesTest)
#include "shell_services_test.moc"
