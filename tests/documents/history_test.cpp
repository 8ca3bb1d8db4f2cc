// The history of the workbench's documents: undo, redo and repeat through the menus, the
// changed state and the caption's mark following the history, and the shared memory budget.

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "StandIns.h"
#include "Workbench.h"
#include "support/pictures.h"
#include "documents/DocumentNames.h"
#include "documents/PictureStep.h"
#include "documents/SharedHistoryBudget.h"
#include "engine/cPalette.h"
#include "shell/HistoryCommands.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {


// The caption as the user sees it: the title joined with the modified flag, so a changed document
// is expected to end in an asterisk.
QString shownTitle(const QWidget* pWindow) { return ShownWindowTitle(pWindow->windowTitle(), pWindow->isWindowModified()); }

// Every dialog answers, so that any command runs.
void answerEveryDialog(Workbench& wb) {
    wb.dialogs.noise = NoiseParams{50, true};
    wb.dialogs.hue = 1.5f;
    wb.dialogs.palette = QString(TINTOREL_PALETTE_FILE);
    // The weight 5 is the sum of the two entries set below, 1 and 4.
    KernelParams k{Kernel(3), 5};
    k.cKernel.At(0, 0) = 1;
    k.cKernel.At(1, 0) = 4;
    wb.dialogs.kernel = k;
    // Different from the 5 x 3 picture that everyOperationIsOneStep opens, so a resample there
    // really changes the dimensions.
    wb.dialogs.size = SizeParams{7, 4};
}

// Menu entries in order as plain strings, separators as "-", so a whole menu can be compared with
// one list.
QStringList itemsOf(const QMenu* pMenu) {
    QStringList items;
    for (const QAction* pAction : pMenu->actions()) items << (pAction->isSeparator() ? QStringLiteral("-") : pAction->text());
    return items;
}

// The budget's limit for one test, given back afterwards.
struct BudgetLimit {
    // The old limit is read before the new one is set. The budget is shared by the whole program,
    // so a limit left behind would affect the tests that follow.
    explicit BudgetLimit(std::size_t uLimit) : uSaved(SharedHistoryBudget().Limit()) { SharedHistoryBudget().SetLimit(uLimit); }
    // A destructor also runs when a failing QCOMPARE or QVERIFY returns early from the test.
    ~BudgetLimit() { SharedHistoryBudget().SetLimit(uSaved); }
    std::size_t uSaved;
};

}  // namespace

// The tests drive a whole Workbench through its menu actions, with dialogs, file choosers and
// message boxes answered in advance, and then look at the document, the menu texts and the
// caption.
class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once, before the first test.
    void initTestCase() { PrepareWorkbenchTests(); }
    void menuItems();
    void everyOperationIsOneStep_data();
    void everyOperationIsOneStep();
    void savingMarksTheStep();
    void aNewStepDropsTheUndoneOnes();
    void pastedDocumentsStayChanged();
    void failedOperationIsNoStep();
    void repeatRunsTheLastOperationWithoutAsking();
    void budgetDropsTheOldestSteps();
};

// No document is open here, so the items carry no step name and all three commands are disabled.
void HistoryTest::menuItems() {
    Workbench wb;
    const QMenu* pEdit = wb.main->findChild<QMenu*>("mnuEditTOP");
    QCOMPARE(itemsOf(pEdit), QStringList({"&Undo", "&Redo", "-", "&Copy", "&Paste"}));
    QCOMPARE(wb.Item("mnuEditUndo")->shortcut(), QKeySequence("Ctrl+Z"));
    QCOMPARE(wb.Item("mnuEditRedo")->shortcuts(), QList<QKeySequence>({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    QCOMPARE(wb.Item("mnuImageRepeat")->shortcut(), QKeySequence("Ctrl+F"));
    for (const char* sName : {"mnuEditUndo", "mnuEditRedo", "mnuImageRepeat"}) QVERIFY(!wb.Item(sName)->isEnabled());
}

void HistoryTest::everyOperationIsOneStep_data() {
    QTest::addColumn<QString>("word");
    // One row per operation that has a menu entry, so a new table entry is tested without touching
    // this file. Operations with CombineParams are left out; answerEveryDialog sets no answer of
    // that kind.
    for (const OperationInfo& op : operations())
        if (!op.menu.empty() && !std::holds_alternative<CombineParams>(op.defaults))
            QTest::newRow(std::string(op.batchName).c_str()) << QString::fromUtf8(op.batchName.data(), op.batchName.size());
}

void HistoryTest::everyOperationIsOneStep() {
    QFETCH(QString, word);
    // The word comes from the same table in the data function, so the lookup finds an entry and
    // may be dereferenced.
    const OperationInfo& op = *findOperation(word.toStdString());
    TestFolder folder;
    Workbench wb;
    answerEveryDialog(wb);
    frmImage* pImage = wb.Open(folder.WriteBitmap("h.bmp", 5, 3, 41));
    // A copy is needed, as the command changes the document's own picture.
    const cDIBSection cBefore = copyOf(pImage->Picture());
    // Watches from before the first command, so the counts further down cover the operation, one
    // undo and one redo.
    QSignalSpy changes(pImage, &frmImage::DirtyChanged);

    wb.Trigger("op:" + word);
    const cDIBSection cResult = copyOf(pImage->Picture());
    const QString sName = StepName(op);
    QVERIFY(pImage->Dirty());
    QCOMPARE(shownTitle(pImage), "Image: " + folder.Path("h.bmp") + "*");
    QCOMPARE(pImage->History().Count(), 1);
    QCOMPARE(wb.Item("mnuEditUndo")->text(), "&Undo " + sName);
    QVERIFY(wb.Item("mnuEditUndo")->isEnabled());
    QVERIFY(!wb.Item("mnuEditRedo")->isEnabled());
    // Repeat takes its name from the operation just run, the same name the undo item shows.
    QCOMPARE(wb.Item("mnuImageRepeat")->text(), "R&epeat " + sName);

    wb.Trigger("mnuEditUndo");
    QVERIFY(SamePixels(pImage->Picture(), cBefore));
    // The work buffer has to follow the picture's size. After a resample to 7 x 4, undo must bring
    // both back to 5 x 3, or the next operation would run with buffers that do not match.
    QCOMPARE(pImage->WorkBuffer().Width(), cBefore.Width());
    QCOMPARE(pImage->WorkBuffer().Height(), cBefore.Height());
    QVERIFY(!pImage->Dirty());
    QCOMPARE(shownTitle(pImage), "Image: " + folder.Path("h.bmp"));
    QVERIFY(!wb.Item("mnuEditUndo")->isEnabled());
    QCOMPARE(wb.Item("mnuEditRedo")->text(), "&Redo " + sName);
    QVERIFY(wb.Item("mnuEditRedo")->isEnabled());

    wb.Trigger("mnuEditRedo");   // the result as it was made (noise is random), not made again
    QVERIFY(SamePixels(pImage->Picture(), cResult));
    QCOMPARE(pImage->WorkBuffer().Width(), cResult.Width());
    QVERIFY(pImage->Dirty());
    // One signal for each flip of the state: changed by the operation, unchanged by undo, changed
    // again by redo.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes.at(0).at(0).toBool(), true);
    QCOMPARE(changes.at(1).at(0).toBool(), false);
    QCOMPARE(changes.at(2).at(0).toBool(), true);

    // Once more from the keys: undo and redo again change nothing else.
    wb.Trigger("mnuEditUndo");
    wb.Trigger("mnuEditUndo");   // disabled: nothing happens
    QVERIFY(SamePixels(pImage->Picture(), cBefore));
    wb.Trigger("mnuEditRedo");
    QVERIFY(SamePixels(pImage->Picture(), cResult));
}

void HistoryTest::savingMarksTheStep() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("s.bmp", 6, 4, 3));
    wb.Trigger("op:soften");
    wb.Trigger("op:negative");
    // The answer is queued first, because the save command asks for its path while it runs.
    wb.chooser.paths.push_back(folder.Path("saved.bmp"));
    wb.Trigger("mnuFile(1)");
    QVERIFY(!pImage->Dirty());
    // The caption takes the new path and loses its mark, although two steps are in the history.
    QCOMPARE(shownTitle(pImage), "Image: " + folder.Path("saved.bmp"));
    wb.Trigger("mnuEditUndo");
    QVERIFY(pImage->Dirty());
    wb.Trigger("mnuEditUndo");
    QVERIFY(pImage->Dirty());   // the opened picture is no longer the saved one
    // Two redos lead back to the position that was saved, and that position, not the number of
    // steps, decides whether the document is changed.
    wb.Trigger("mnuEditRedo");
    wb.Trigger("mnuEditRedo");
    QVERIFY(!pImage->Dirty());
    // Closing the saved state's document asks nothing.
    pImage->close();
    QCOMPARE(wb.boxes.shown.size(), std::size_t{0});
}

void HistoryTest::aNewStepDropsTheUndoneOnes() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("n.bmp", 4, 4, 8));
    wb.Trigger("op:blur");
    wb.Trigger("mnuEditUndo");
    wb.Trigger("op:sharpen");
    // Blur was undone when sharpen ran, so it is dropped for good: the count is 1, not 2, and redo
    // has nothing left.
    QCOMPARE(pImage->History().Count(), 1);
    QVERIFY(!wb.Item("mnuEditRedo")->isEnabled());
    QCOMPARE(wb.Item("mnuEditUndo")->text(), QString("&Undo Sharpen"));
    // The opened picture lies before the sharpen step, so one undo reaches it and the document
    // counts as unchanged.
    wb.Trigger("mnuEditUndo");
    QVERIFY(!pImage->Dirty());
}

void HistoryTest::pastedDocumentsStayChanged() {
    TestFolder folder;
    Workbench wb;
    wb.Open(folder.WriteBitmap("p.bmp", 4, 3, 9));
    // Copies the opened picture; the next command pastes it as a new document, which is found at
    // the end of the list.
    wb.Trigger("mnuEdit(1)");
    wb.Trigger("mnuEdit(2)");
    frmImage* pPasted = wb.main->Documents().back();
    QVERIFY(pPasted->Dirty());
    QCOMPARE(shownTitle(pPasted), QString("Image: Image 1*"));
    wb.Trigger("op:soften");
    // Back at the picture as it was pasted, with no steps done, yet still changed.
    wb.Trigger("mnuEditUndo");
    QVERIFY(pPasted->Dirty());   // no state of it was ever saved
}

void HistoryTest::failedOperationIsNoStep() {
    TestFolder folder;
    Workbench wb;
    frmImage* pImage = wb.Open(folder.WriteBitmap("f.bmp", 4, 3, 10));
    const cDIBSection cBefore = copyOf(pImage->Picture());
    // A readable file whose content is not a palette, so the operation fails after the dialog has
    // been answered.
    wb.dialogs.palette = folder.WriteBytes("broken.pal", "not a palette");
    // The error message is modal, so its answer has to be waiting before the command starts.
    wb.boxes.answers.push_back(host::IDOK);
    wb.Trigger("op:palette");
    QVERIFY(!wb.boxes.shown.empty());
    QCOMPARE(pImage->History().Count(), 0);
    QVERIFY(!pImage->Dirty());
    QVERIFY(SamePixels(pImage->Picture(), cBefore));
    // A failed operation is not offered for repeat either.
    QVERIFY(!wb.Item("mnuImageRepeat")->isEnabled());
}

void HistoryTest::repeatRunsTheLastOperationWithoutAsking() {
    TestFolder folder;
    Workbench wb;
    frmImage* pA = wb.Open(folder.WriteBitmap("a.bmp", 6, 5, 11));
    frmImage* pB = wb.Open(folder.WriteBitmap("b.bmp", 5, 4, 12));
    // The expected result is made by the engine directly, from b's picture and the hue 2.0 that is
    // given in a's dialog below.
    cDIBSection cExpected = copyOf(pB->Picture());
    cImageProcessDIB().Colourise(cExpected, 2.0f, 0.5f);
    // Commands act on the active document, and b was opened last, so a has to be activated first.
    wb.main->MdiArea()->setActiveSubWindow(pA);
    wb.dialogs.hue = 2.0f;
    wb.Trigger("op:colourise");
    // The number of dialogs made so far. If it is the same after the repeat, no dialog was opened.
    const int iMade = wb.dialogs.iMade;
    wb.main->MdiArea()->setActiveSubWindow(pB);
    wb.dialogs.hue.reset();   // a dialog now would cancel
    wb.Trigger("mnuImageRepeat");
    QCOMPARE(wb.dialogs.iMade, iMade);
    QVERIFY(SamePixels(pB->Picture(), cExpected));
    QCOMPARE(wb.Item("mnuEditUndo")->text(), QString("&Undo Colourise"));

    // A resample repeats at the size it was given.
    wb.dialogs.size = SizeParams{3, 2};
    wb.Trigger("op:resample");
    wb.main->MdiArea()->setActiveSubWindow(pA);
    wb.Trigger("mnuImageRepeat");
    QCOMPARE(pA->ImageWidth(), 3);
    QCOMPARE(pA->ImageHeight(), 2);
    // The colourise from the start and the repeated resample: a repeat is a step of its own and
    // can be undone.
    QCOMPARE(pA->History().Count(), 2);
}

void HistoryTest::budgetDropsTheOldestSteps() {
    TestFolder folder;
    Workbench wb;
    // 4 x 3 pictures: 12 bytes a row, 36 a step; room for two steps.
    const BudgetLimit limit(80);
    frmImage* pA = wb.Open(folder.WriteBitmap("a.bmp", 4, 3, 13));
    const cDIBSection cOpened = copyOf(pA->Picture());
    wb.Trigger("op:soften");
    const cDIBSection cSoft = copyOf(pA->Picture());
    frmImage* pB = wb.Open(folder.WriteBitmap("b.bmp", 4, 3, 14));
    wb.Trigger("op:blur");
    // Two steps of 36 bytes take 72 of the 80, so both documents keep theirs.
    QCOMPARE(pA->History().Count(), 1);
    QCOMPARE(pB->History().Count(), 1);
    // A third step makes 108 bytes. A's soften is older than B's blur but is A's only one, so the
    // blur goes and 72 remain.
    wb.Trigger("op:negative");   // B's newest; A's single step stays, so B's oldest goes
    QCOMPARE(pA->History().Count(), 1);
    QCOMPARE(pB->History().Count(), 1);
    QCOMPARE(wb.Item("mnuEditUndo")->text(), QString("&Undo Negative Image"));
    wb.Trigger("mnuEditUndo");
    // Undo stops at the blurred picture, because the step that held the opened one was dropped.
    QVERIFY(!wb.Item("mnuEditUndo")->isEnabled());   // the blur cannot be undone any more
    QVERIFY(pB->Dirty());                            // and the opened picture cannot come back
    QVERIFY(wb.Item("mnuEditRedo")->isEnabled());

    wb.main->MdiArea()->setActiveSubWindow(pA);
    // A has two steps now and the sum is 108 again. B's only step, though undone, is kept, so
    // soften goes.
    wb.Trigger("op:sharpen");   // now A's soften is the oldest step that may go
    QCOMPARE(pA->History().Count(), 1);
    QCOMPARE(pB->History().Count(), 1);
    QVERIFY(SharedHistoryBudget().Used() <= 80);
    wb.Trigger("mnuEditUndo");
    // Undoing sharpen restores the softened picture, and there is no step left that leads to the
    // opened one.
    QVERIFY(SamePixels(pA->Picture(), cSoft));
    QVERIFY(pA->Dirty());
    QVERIFY(!SamePixels(pA->Picture(), cOpened));
}

// The tests open windows and menus, so they need the full application object that QTEST_MAIN sets
// up.
QTEST_MAIN(HistoryTest)
#include "history_test.moc"
