// Operations running off the GUI thread: the events reach the main window in order, a
// command chosen meanwhile is refused, and a cancel puts the picture back exactly, with no
// step and no Complete.

#include <functional>

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "StandIns.h"
#include "Workbench.h"
#include "support/pictures.h"
#include "documents/BackgroundOperation.h"
#include "documents/DocumentHost.h"
#include "platform/ProgressBar.h"
#include "shell/StatusStrip.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {


// A host that records what reaches it and, when the bar is first given its range (the
// operation's first event, on the GUI thread), does what the test asks.
class HookedHost : public DocumentHost {
public:
    std::int32_t NewImageIndex() override { return ++lIndex; }
    void SetStatus(const QString& a, const QString&, const QString&) override { calls << "S:" + a; }
    void SetProgressMax(std::int32_t l) override {
        // Letters and numbers are joined into one string, so a test can compare a run of calls
        // against a plain list, such as M114 for a maximum of 114.
        calls << "M" + QString::number(l);
        // The hook is emptied before it is called, so it runs once; an operation started later on
        // the same host sets its range without setting it off again.
        if (fnOnFirstEvent) std::exchange(fnOnFirstEvent, nullptr)();
    }
    // Positions are left out of the record: how many get through depends on elapsed time, and
    // eventsArriveInOrder compares an exact number of calls.
    void SetProgressValue(std::int32_t) override {}
    void SetShowProgress(bool b) override { calls << (b ? "show" : "hide"); }
    void SetBusy(bool b) override { calls << (b ? "busy" : "idle"); }
    int ProgressPixels() const override { return 100; }
    void AddMRUFile(const QString&) override {}
    frmImage* LoadedImage(std::int32_t) const override { return nullptr; }
    std::optional<std::int32_t> AskSaveQuality(std::int32_t lInitial) override { return lInitial; }
    std::function<void()> fnOnFirstEvent;
    QStringList calls;
    std::int32_t lIndex = 0;
};

// Calls fn when the watched widget is shown.
class OnShow : public QObject {
public:
    // The filter works as long as this object lives, and Qt drops it when the object is destroyed.
    // Declare it before triggering the operation and keep it in scope until that returns.
    OnShow(QWidget* pWidget, std::function<void()> fn) : m_fn(std::move(fn)) { pWidget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* pEvent) override {
        // The function is moved out first, so a second show does nothing. This lets a test install
        // a second OnShow on the same widget without the first one acting again.
        if (pEvent->type() == QEvent::Show && m_fn) std::exchange(m_fn, nullptr)();
        // False passes the event on, so the widget is shown as usual after the function has run.
        return false;
    }

private:
    std::function<void()> m_fn;
};

bool anyStartsWith(const QStringList& calls, const QString& sPrefix) {
    for (const QString& s : calls)
        if (s.startsWith(sPrefix)) return true;
    return false;
}

}  // namespace

class BackgroundTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PrepareWorkbenchTests(); }
    void eventsArriveInOrder();
    void cancelPutsThePictureBack_data();
    void cancelPutsThePictureBack();
    void commandsWhileRunningAreRefused();
    void escCancelsFromTheMainWindow();
    void closingTheDocumentWhileRunning();
};

void BackgroundTest::eventsArriveInOrder() {
    TestFolder folder;
    HookedHost cHost;
    auto* pImage = new frmImage(cHost);
    QVERIFY(pImage->OpenFile(folder.WriteBitmap("e.bmp", 40, 20, 1), false));
    // Opening may have made calls of its own; they are dropped so that the positions below count
    // from the start of the operation.
    cHost.calls.clear();
    QVERIFY(pImage->RunOperation(*findOperation("soften")));
    QCOMPARE(cHost.calls.size(), 6);
    // Softening reports 3 for each column but two, so a width of 40 gives 3 * 38 = 114 and the
    // second entry is M114.
    QCOMPARE(cHost.calls.mid(0, 4), QStringList({"busy", "M" + QString::number(3 * (40 - 2)), "show", "hide"}));
    // The elapsed time differs from run to run, so the text is compared up to the number.
    QVERIFY(cHost.calls.at(4).startsWith("S:Complete.  Time = "));
    // After a normal finish idle comes last, behind the Complete status; a cancelled run ends in
    // another order, checked in cancelPutsThePictureBack.
    QCOMPARE(cHost.calls.at(5), QString("idle"));
    QVERIFY(BackgroundOperation::Current() == nullptr);
    pImage->CloseWithApplication();
    delete pImage;
}

// Each word is the name findOperation looks up. The rows take different kinds of operation through
// the same cancel.
void BackgroundTest::cancelPutsThePictureBack_data() {
    QTest::addColumn<QString>("word");
    QTest::newRow("kernel filter") << "soften";
    QTest::newRow("rank filter") << "median";
    QTest::newRow("dither") << "bw";
    QTest::newRow("custom") << "kernel";
}

void BackgroundTest::cancelPutsThePictureBack() {
    QFETCH(QString, word);
    TestFolder folder;
    HookedHost cHost;
    auto* pImage = new frmImage(cHost);
    QVERIFY(pImage->OpenFile(folder.WriteBitmap("c.bmp", 37, 23, 2), false));
    // With this step the picture in memory differs from the file, so a cancel that went back to
    // the file instead of the state before the operation would fail below. It also gives the
    // history a count of 1 to keep.
    QVERIFY(pImage->RunOperation(*findOperation("emboss")));   // one step before
    const cDIBSection cBefore = copyOf(pImage->Picture());
    OperationCall call(*findOperation(word.toStdString()));
    // get_if gives null for the rows whose parameters are of another type, and those run with what
    // findOperation supplied. The custom kernel gets its values here.
    if (auto* pKernel = std::get_if<KernelParams>(&call.Params())) {
        *pKernel = KernelParams{Kernel(3), 1};
        pKernel->cKernel.At(1, 1) = 1;
    }
    bool bAsked = false;
    // Runs on the GUI thread inside RunOperation, at the first event. A QVERIFY that fails in here
    // leaves the lambda alone, not the test, so bAsked is set last and checked again outside.
    cHost.fnOnFirstEvent = [&] {
        QVERIFY(BackgroundOperation::Current() != nullptr);
        BackgroundOperation::Current()->Cancel();
        bAsked = true;
    };
    cHost.calls.clear();
    // A cancelled operation makes RunOperation return false, as one that did not take place.
    QVERIFY(!pImage->RunOperation(call));
    QVERIFY(bAsked);
    QVERIFY(SamePixels(pImage->Picture(), cBefore));
    QCOMPARE(pImage->WorkBuffer().Width(), cBefore.Width());
    QCOMPARE(pImage->History().Count(), 1);   // no step from the cancelled operation
    QCOMPARE(pImage->History().UndoText(), QString("Emboss"));
    QVERIFY(!anyStartsWith(cHost.calls, "S:Complete"));
    // On a cancel the host goes idle and the bar is hidden before the status is written, so
    // Cancelled is the last text the user sees.
    QCOMPARE(cHost.calls.mid(cHost.calls.size() - 3), QStringList({"idle", "hide", "S:Cancelled."}));
    QVERIFY(BackgroundOperation::Current() == nullptr);
    // The document goes on as before: the next operation runs and is a step.
    QVERIFY(pImage->RunOperation(*findOperation("blur")));
    // Emboss and blur make 2. The hook was used up by the cancelled run, so nothing stops this
    // one.
    QCOMPARE(pImage->History().Count(), 2);
    pImage->CloseWithApplication();
    delete pImage;
}

// The commands are triggered from inside the show event of the progress bar, when the operation is
// known to be under way. Values are stored there and checked after the operation has ended.
void BackgroundTest::commandsWhileRunningAreRefused() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("r.bmp", 30, 20, 3));
    // This step gives Undo and Repeat something to act on; without it they would have no effect
    // even if they were let through.
    wb.Trigger("op:blur");
    bool bRunning = false, bCancelShown = false;
    // Starts at -1, a count no history has, so the check for 1 also fails if the hook did not run.
    int iSteps = -1;
    QString sStatus;
    OnShow hook(wb.main->Status()->prgMain(), [&] {
        bRunning = BackgroundOperation::Current() != nullptr;
        bCancelShown = wb.main->Status()->cmdCancel()->isVisible();
        wb.Trigger("op:soften");   // ignored, not queued
        wb.Trigger("mnuEditUndo");
        wb.Trigger("mnuImageRepeat");
        sStatus = wb.StatusText();
        iSteps = pImage->History().Count();
    });
    wb.Trigger("op:median");
    QVERIFY(bRunning);
    QVERIFY(bCancelShown);
    QCOMPARE(sStatus, QString(" Busy: press Esc to cancel."));
    QCOMPARE(iSteps, 1);
    // Blur and median make 2. A soften that had been queued rather than dropped would make it 3.
    QCOMPARE(pImage->History().Count(), 2);
    QCOMPARE(pImage->History().UndoText(), QString("Median Rank Filter"));
    QVERIFY(!wb.main->Status()->cmdCancel()->isVisible());
    QVERIFY(wb.boxes.shown.empty());
}

void BackgroundTest::escCancelsFromTheMainWindow() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("x.bmp", 30, 20, 4));
    const cDIBSection cBefore = copyOf(pImage->Picture());
    OnShow hook(wb.main->Status()->prgMain(), [&] { wb.Trigger("cancelOperation"); });
    wb.Trigger("op:sharpen");
    QVERIFY(SamePixels(pImage->Picture(), cBefore));
    // The document had no steps before, so after the cancel there is nothing to undo or repeat and
    // both menu items must be disabled again.
    QCOMPARE(pImage->History().Count(), 0);
    QVERIFY(!pImage->Dirty());
    QCOMPARE(wb.StatusText(), QString(" Cancelled."));
    QVERIFY(!wb.main->Status()->prgMain()->isVisible());
    QVERIFY(!wb.main->Status()->cmdCancel()->isVisible());
    QVERIFY(!wb.Item("mnuEditUndo")->isEnabled());
    QVERIFY(!wb.Item("mnuImageRepeat")->isEnabled());
    // The Cancel button does the same.
    OnShow hook2(wb.main->Status()->prgMain(), [&] { wb.main->Status()->cmdCancel()->click(); });
    // Both hooks now watch the bar, but the first has used up its function, so it is the button
    // click that cancels this run.
    wb.Trigger("op:blur");
    QVERIFY(SamePixels(pImage->Picture(), cBefore));
    QCOMPARE(wb.StatusText(), QString(" Cancelled."));
}

void BackgroundTest::closingTheDocumentWhileRunning() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("q.bmp", 30, 20, 5));
    // Turns null when the document is deleted, which makes the deletion visible without touching a
    // dangling pointer.
    QPointer<frmImage> pGuard(pImage);
    OnShow hook(wb.main->Status()->prgMain(), [&] { pImage->close(); });
    wb.Trigger("op:soften");
    QTest::qWait(0);
    // The test has no event loop running that would carry out deferred deletions, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(pGuard.isNull());
    QVERIFY(BackgroundOperation::Current() == nullptr);
    QVERIFY(wb.boxes.shown.empty());   // the picture was put back: nothing to ask
    // The program closes while one runs: it is cancelled first, and the walk asks about
    // the picture as it was before the operation.
    frmImage* pOther = wb.Open(folder.WriteBitmap("o.bmp", 30, 20, 6));
    OnShow hook2(wb.main->Status()->prgMain(), [&] { wb.main->close(); });
    wb.Trigger("op:soften");
    // The cancel comes before the change flag is looked at. In the other order the close would ask
    // about a change that no longer exists.
    QVERIFY(!pOther->Dirty());
    QVERIFY(wb.boxes.shown.empty());
}

QTEST_MAIN(BackgroundTest)
#include "background_test.moc"
