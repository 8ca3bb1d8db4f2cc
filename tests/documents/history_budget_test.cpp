// The memory budget the histories share, with stand-in histories: which steps go, and when.

#include <algorithm>
#include <deque>

#include <QSignalSpy>
#include <QTest>

#include "documents/DocumentHistory.h"
#include "documents/HistoryBudget.h"
#include "documents/SharedHistoryBudget.h"

using namespace tintorel;

namespace {

// A history that gives up its oldest step when asked, unless told to refuse.
class History : public HistoryBudget::Owner {
public:
    explicit History(HistoryBudget& cBudget) : m_cBudget(cBudget) {}
    // The id goes into steps before Fit() runs, because Fit() may call ReleaseOldestStep() on this
    // same history, which reads steps.front() and expects the deque to match the budget.
    void Take(std::size_t uBytes) {
        steps.push_back(m_cBudget.Add(*this, uBytes));
        m_cBudget.Fit();
    }
    // Called back by the budget when it needs room. True means one step is gone from both the
    // budget and the deque; false means nothing changed, and the budget turns to another history.
    bool ReleaseOldestStep() override {
        if (bRefuse || steps.empty()) return false;
        m_cBudget.Remove(steps.front());
        steps.pop_front();
        return true;
    }
    // Ids handed out by HistoryBudget::Add, oldest at the front, so push_back and pop_front keep
    // them in order of age.
    std::deque<std::uint64_t> steps;
    bool bRefuse = false;

private:
    // Held by reference, so the budget has to be declared before the histories that use it, as the
    // tests do.
    HistoryBudget& m_cBudget;
};

// A document's picture (2 x 2, every byte the same value) and its history.
struct Document {
    // The history reaches the picture only through this lambda, which swaps it with a stored one,
    // so undo and redo exchange pictures instead of copying them. The lambda captures this, so a
    // Document must stay where it was built.
    explicit Document(HistoryBudget& cBudget)
        : cHistory(cBudget, [this](cDIBSection& cOther) { std::swap(cPicture, cOther); }) {
        Fill(0);
    }
    void Fill(std::uint8_t uValue) {
        // The picture is created on the first call only, which is the one from the constructor.
        // Later calls overwrite the same pixels, so the size stays 2 x 2.
        if (!cPicture.HasPixels()) cPicture.Create(2, 2);
        std::fill_n(cPicture.DIBSectionBitsPtr(), cPicture.ByteSize(), uValue);
    }
    // An operation that makes the picture uValue.
    void Step(std::uint8_t uValue) {
        // Begin gets the picture before Fill changes it, and Commit closes the step afterwards. A
        // failing QVERIFY leaves Step only, not the test that called it.
        QVERIFY(cHistory.Begin(cPicture));
        Fill(uValue);
        // The step's name is the value it produced, so UndoText() and RedoText() show which step
        // is next in each direction.
        cHistory.Commit(QString::number(uValue));
    }
    // One byte speaks for the whole picture, since Fill gives all bytes the same value.
    int Value() const { return cPicture.DIBSectionBitsPtr()[0]; }
    cDIBSection cPicture;
    DocumentHistory cHistory;
};

}  // namespace

class HistoryBudgetTest : public QObject {
    Q_OBJECT
private slots:
    void oldestStepsGoFirstAcrossHistories();
    void eachHistoryKeepsItsNewestStep();
    void aRefusingHistoryIsPassedOver();
    void resizedAndRemovedStepsCount();
    void releasedStepKeepsTheRestOfTheHistory();
    void releasingTheOpenedStateLeavesTheDocumentChanged();
    void defaultLimit_data();
    void defaultLimit();
    void limitFromTheSetting_data();
    void limitFromTheSetting();
};

void HistoryBudgetTest::oldestStepsGoFirstAcrossHistories() {
    HistoryBudget cBudget(100);
    History a(cBudget), b(cBudget);
    a.Take(30);   // 1
    b.Take(30);   // 2
    a.Take(30);   // 3
    QCOMPARE(cBudget.Used(), std::size_t{90});
    // 90 + 30 = 120 is over 100. Step 1 is the oldest of both histories, and dropping its 30 bytes
    // is enough.
    b.Take(30);   // 4: a's step 1 goes
    QCOMPARE(cBudget.Used(), std::size_t{90});
    QCOMPARE(a.steps.size(), std::size_t{1});
    QCOMPARE(b.steps.size(), std::size_t{2});
    // 80 + 60 would not tell the order, so follow the sum: 90 + 50 = 140, without step 2 it is 110
    // and still over, without step 3 it is 80 and Fit() stops.
    a.Take(50);   // 5: b's step 2 goes, then a's step 3
    QCOMPARE(a.steps.size(), std::size_t{1});
    QCOMPARE(b.steps.size(), std::size_t{1});
    QCOMPARE(cBudget.Used(), std::size_t{80});
}

void HistoryBudgetTest::eachHistoryKeepsItsNewestStep() {
    HistoryBudget cBudget(10);
    History a(cBudget), b(cBudget);
    a.Take(40);
    b.Take(40);
    // Over the limit, but each has only its newest step.
    QCOMPARE(cBudget.Used(), std::size_t{80});
    // Now a has two steps and 120 bytes are in use. Its older one goes, and the remaining 80 stay
    // although the limit is 10.
    a.Take(40);
    QCOMPARE(a.steps.size(), std::size_t{1});
    QCOMPARE(b.steps.size(), std::size_t{1});
    QCOMPARE(cBudget.StepCount(a), std::size_t{1});
}

void HistoryBudgetTest::aRefusingHistoryIsPassedOver() {
    HistoryBudget cBudget(100);
    History a(cBudget), b(cBudget);
    a.Take(30);
    a.Take(30);
    b.Take(30);
    a.bRefuse = true;
    // 120 bytes are in use. After a refuses, b gives up its first step and the sum is back at 90.
    b.Take(30);   // a's oldest may not go: b's oldest does
    QCOMPARE(a.steps.size(), std::size_t{2});
    QCOMPARE(b.steps.size(), std::size_t{1});
    b.bRefuse = true;
    b.Take(30);   // nothing may go: the limit stays exceeded
    QCOMPARE(cBudget.Used(), std::size_t{120});
    a.bRefuse = false;
    // The refusal is not remembered: once a agrees again, the next Fit() takes its oldest step,
    // and 120 becomes 90.
    cBudget.Fit();
    QCOMPARE(a.steps.size(), std::size_t{1});
    QCOMPARE(cBudget.Used(), std::size_t{90});
}

void HistoryBudgetTest::resizedAndRemovedStepsCount() {
    HistoryBudget cBudget(1000);
    History a(cBudget);
    a.Take(100);
    a.Take(100);
    // Resizing replaces the old size instead of adding to it: 100 + 700 = 800.
    cBudget.Resize(a.steps.back(), 700);
    QCOMPARE(cBudget.Used(), std::size_t{800});
    // This goes straight to the budget, so the deque keeps the id and the next line can pass the
    // same one again.
    cBudget.Remove(a.steps.back());
    cBudget.Remove(a.steps.back());   // a second time changes nothing
    QCOMPARE(cBudget.Used(), std::size_t{100});
    cBudget.SetLimit(50);
    cBudget.Fit();   // a single step stays
    QCOMPARE(cBudget.Used(), std::size_t{100});
}

void HistoryBudgetTest::releasedStepKeepsTheRestOfTheHistory() {
    HistoryBudget cBudget(std::size_t{1} << 20);
    Document d(cBudget);
    // Each step costs one picture's bytes, so limits below can be given as a number of steps.
    const std::size_t uStep = d.cPicture.ByteSize();
    d.Step(1);
    d.Step(2);
    d.cHistory.SetClean();   // saved at 2
    d.Step(3);
    d.Step(4);
    d.cHistory.Undo();       // at 3, with 4 to redo
    QVERIFY(d.cHistory.ReleaseOldestStep());   // step 1 goes
    // Four steps at index 3 become three at index 2. Index and count drop together, so the current
    // picture and the step waiting for redo are untouched.
    QCOMPARE(d.cHistory.Count(), 3);
    QCOMPARE(d.cHistory.Index(), 2);
    QCOMPARE(d.Value(), 3);
    // Three steps are still stored, the undone one included, so room for two forces exactly one
    // out.
    cBudget.SetLimit(2 * uStep);
    cBudget.Fit();   // step 2 goes too; 3 (done) and 4 (undone) stay
    QCOMPARE(d.cHistory.Count(), 2);
    QCOMPARE(d.cHistory.Index(), 1);
    QCOMPARE(d.Value(), 3);
    QCOMPARE(d.cHistory.UndoText(), QString("3"));
    QCOMPARE(d.cHistory.RedoText(), QString("4"));
    QVERIFY(!d.cHistory.IsClean());
    d.cHistory.Undo();
    // Undoing step 3 gives the picture as step 2 left it. Step 2 itself is gone, but its result
    // lives on in step 3.
    QCOMPARE(d.Value(), 2);
    QVERIFY(d.cHistory.IsClean());   // the saved state is still there
    QVERIFY(!d.cHistory.CanUndo());
    QVERIFY(!d.cHistory.ReleaseOldestStep());   // the picture depends on every step now
    d.cHistory.Redo();
    d.cHistory.Redo();
    QCOMPARE(d.Value(), 4);
    // Undo and redo swapped pictures of equal size, so the sum is still two steps.
    QCOMPARE(cBudget.Used(), 2 * uStep);
}

void HistoryBudgetTest::releasingTheOpenedStateLeavesTheDocumentChanged() {
    HistoryBudget cBudget(std::size_t{1} << 20);
    Document d(cBudget);
    // The spy starts after the document is built and so counts only the changes made by the steps
    // below.
    QSignalSpy changes(&d.cHistory, &DocumentHistory::CleanChanged);
    d.Step(1);
    d.Step(2);
    QVERIFY(d.cHistory.ReleaseOldestStep());
    QCOMPARE(d.cHistory.Count(), 1);
    d.cHistory.Undo();
    // Step 1 was released, so undo ends at its result, 1, and the opened value 0 is out of reach.
    QCOMPARE(d.Value(), 1);
    QVERIFY(!d.cHistory.IsClean());   // the opened picture is gone
    QCOMPARE(changes.size(), 1);      // changed once, by the first step; never clean again
    QCOMPARE(cBudget.StepCount(d.cHistory), std::size_t{1});
}

void HistoryBudgetTest::defaultLimit_data() {
    QTest::addColumn<quint64>("physical");
    QTest::addColumn<quint64>("limit");
    // The shift is done in 64 bits, as 64 * kGiB is 2^36 and would not fit in 32.
    const quint64 kGiB = quint64{1} << 30;
    // The rows expect a quarter of physical memory, capped at 1 GiB: 2 GiB gives 512 MiB, 4 GiB
    // just meets the cap. Zero stands for an unknown size and gives the cap.
    QTest::newRow("unknown") << quint64{0} << kGiB;
    QTest::newRow("2 GiB") << 2 * kGiB << kGiB / 2;
    QTest::newRow("4 GiB") << 4 * kGiB << kGiB;
    QTest::newRow("64 GiB") << 64 * kGiB << kGiB;
}

void HistoryBudgetTest::defaultLimit() {
    QFETCH(quint64, physical);
    QFETCH(quint64, limit);
    QCOMPARE(quint64{DefaultHistoryLimit(physical)}, limit);
}

void HistoryBudgetTest::limitFromTheSetting_data() {
    QTest::addColumn<int>("kind");   // 0 integer, 1 text, 2 bytes
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("limit");   // -1: none
    // The setting counts in MiB and the result in bytes: 256 becomes 268435456.
    QTest::newRow("integer") << 0 << 256 << QString() << qint64{256} * 1024 * 1024;
    QTest::newRow("text") << 1 << 0 << "64" << qint64{64} * 1024 * 1024;
    QTest::newRow("zero") << 0 << 0 << QString() << qint64{-1};
    QTest::newRow("negative") << 0 << -5 << QString() << qint64{-1};
    QTest::newRow("too large") << 0 << 2'000'000 << QString() << qint64{-1};
    // The whole text has to be a number; leading digits followed by a unit are refused.
    QTest::newRow("not a number") << 1 << 0 << "64 MB" << qint64{-1};
    QTest::newRow("empty text") << 1 << 0 << "" << qint64{-1};
    QTest::newRow("bytes") << 2 << 0 << QString() << qint64{-1};
}

void HistoryBudgetTest::limitFromTheSetting() {
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(qint64, limit);
    const SettingValue v = kind == 0   ? SettingValue(std::int32_t{number})
                           : kind == 1 ? SettingValue(text.toStdString())
                                       : SettingValue(SettingValue::Bytes{1, 2});
    const std::optional<std::size_t> uLimit = HistoryLimitFromSetting(v);
    // An empty optional is turned into -1, so one column can hold both a limit and its absence.
    QCOMPARE(uLimit ? qint64(*uLimit) : qint64{-1}, limit);
}

QTEST_GUILESS_MAIN(HistoryBudgetTest)
#include "history_budget_test.moc"
