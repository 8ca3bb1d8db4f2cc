// The custom-filter editor: the grid and its colours, the key filter, the automatic weight,
// "Base On:", the kernel OK builds, the name box and the store, with a stand-in store for
// its answers and faults and the real one on the test's settings file.

#include <map>
#include <tuple>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/DialogCommon.h"
#include "filters/frmCustomFilter.h"
#include "host/core/Error.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// One SaveFilter call as the dialog made it. An empty lSelected means the filter is to be stored
// as a new one; lListed is the number of entries the dialog had listed.
struct SaveCall {
    std::string sName;
    CustomFilterTexts cTexts;
    std::optional<std::int32_t> lSelected;
    std::int32_t lListed = 0;
};

// Answers as the store would, from filters kept here; each operation can be made to fail.
class LibraryStandIn : public CustomFilterLibrary {
public:
    // The map is ordered by number, so entries come out in ascending number whatever order a test
    // stored them in.
    std::vector<CustomFilterEntry> ListFilters() override {
        // The message given here turns up at the end of the text the dialog shows, which
        // storeFaultsAreShown() compares word for word.
        if (bFailList) throw Error(-2147221504, "tintorel.cRegistry", "the settings file is locked");
        std::vector<CustomFilterEntry> entries;
        for (const auto& [lNumber, stored] : filters) entries.push_back({stored.first, lNumber});
        return entries;
    }
    // Throws or returns false before the grid is touched, so a failed load leaves the texts on the
    // grid as they were.
    bool LoadFilter(std::int32_t lNumber, CustomFilterGrid& cGrid) override {
        if (bFailLoad) throw Error(-2147221503, "tintorel.cRegistry", "the settings file is damaged");
        const auto it = filters.find(lNumber);
        if (it == filters.end()) return false;
        // The weight goes in before the cells. With Auto-calc checked, the sum of the cells has to
        // win: "Cross" stores weight 3 but ends with 5.
        cGrid.SetWeightText(it->second.second.sWeight);
        for (int i = 0; i < kFilterGridCells; ++i) cGrid.SetCellText(i, it->second.second.sCells[static_cast<std::size_t>(i)]);
        return true;
    }
    // Records the call and leaves the filters map alone, so a filter saved here cannot be loaded
    // back; realStoreRoundTrip() covers that path.
    std::int32_t SaveFilter(const std::string& sName, const CustomFilterTexts& cTexts,
                            std::optional<std::int32_t> lSelected, std::int32_t lListed) override {
        if (bFailSave) throw Error(-2147221502, "tintorel.cRegistry", "the disk is full");
        saves.push_back({sName, cTexts, lSelected, lListed});
        // A chosen number is kept, otherwise the next one is handed out: with three filters listed
        // and none selected the answer is 4.
        return lSelected.value_or(lListed + 1);
    }

    // Builds a full grid from the few cells that matter and fills the others with "0". The map is
    // taken by value because operator[] does not work on a const map; asking count() first keeps
    // it from inserting empty texts.
    static CustomFilterTexts Texts(const std::string& sWeight, std::map<int, std::string> cells) {
        CustomFilterTexts t;
        t.sWeight = sWeight;
        for (int i = 0; i < kFilterGridCells; ++i) t.sCells[static_cast<std::size_t>(i)] = cells.count(i) ? cells[i] : "0";
        return t;
    }

    // Keyed by the filter's number; the pair holds its name and its texts.
    std::map<std::int32_t, std::pair<std::string, CustomFilterTexts>> filters;
    // Each flag is read when its operation is called. bFailList has to be set before the dialog
    // opens, which is why Editor takes a set-up function.
    bool bFailList = false, bFailLoad = false, bFailSave = false;
    std::vector<SaveCall> saves;
};

// Cells run from 0 to 48 over a 7 x 7 grid. Kernel entry (x, y) stands in cell 7 * (x + 3) + (y +
// 3): (-3, 0) is cell 3, the centre is cell 24 and (0, 1) is cell 25.
QLineEdit* cell(QWidget& cDialog, int i) { return control<QLineEdit>(cDialog, qPrintable(QString("txtValue(%1)").arg(i))); }

// Picks entry iEntry of a list with the keyboard, from its first entry.
void pickByKeys(QComboBox* pList, int iEntry) {
    pList->setFocus();
    // Starting from the first entry makes iEntry an absolute index, whatever was selected before.
    QTest::keyClick(pList, Qt::Key_Home);
    for (int i = 0; i < iEntry; ++i) QTest::keyClick(pList, Qt::Key_Down);
}

// "c3=5" types 5 into cell 3, "w=7" into the weight, "auto" clicks Auto-calc, "base=2" picks
// the third "Base On:" entry, "name=2" the third stored filter, "down" steps the name list
// with the arrow key, "type=Edge" types a name.
void perform(QWidget& cDialog, const QStringList& actions) {
    // Order matters: a cell typed before a filter is picked is overwritten by the load, one typed
    // after it stays.
    for (const QString& sAction : actions) {
        const QString sWhat = sAction.section(u'=', 0, 0);
        const QString sValue = sAction.section(u'=', 1);
        if (sWhat == u"auto")
            clickOption(control<QCheckBox>(cDialog, "chkAuto"));
        else if (sWhat == u"base")
            pickByKeys(control<QComboBox>(cDialog, "cboBaseOn"), sValue.toInt());
        else if (sWhat == u"name")
            pick(control<QComboBox>(cDialog, "cboName"), sValue.toInt());
        else if (sWhat == u"down") {
            // The key goes to whichever widget holds the focus after this call, as it would for a
            // user, and not straight to the combo box.
            control<QComboBox>(cDialog, "cboName")->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        } else if (sWhat == u"type")
            typeInto(control<QComboBox>(cDialog, "cboName")->lineEdit(), sValue);
        else if (sWhat == u"w")
            typeInto(control<QLineEdit>(cDialog, "txtWeight"), sValue);
        else
            typeInto(cell(cDialog, sWhat.mid(1).toInt()), sValue);
    }
}

QStringList cellTexts(QWidget& cDialog) {
    QStringList texts;
    for (int i = 0; i < kFilterGridCells; ++i) texts << cell(cDialog, i)->text();
    return texts;
}

// The kernel as (x, y, value) for its entries that are not 0.
QList<int> nonZeroEntries(const KernelParams& tFilter) {
    // x is the outer loop and y the inner one, so triples come out by ascending x and then y.
    // Expected lists in the test tables have to be written in that order.
    QList<int> entries;
    const int a = tFilter.cKernel.Half();
    for (int x = -a; x <= a; ++x)
        for (int y = -a; y <= a; ++y)
            if (tFilter.cKernel.At(x, y) != 0) entries << x << y << tFilter.cKernel.At(x, y);
    return entries;
}

struct Editor {
    explicit Editor(std::function<void(LibraryStandIn&)> fnSetUp = {}) {
        auto pOwned = std::make_unique<LibraryStandIn>();
        // The plain pointer is taken before ownership moves into the dialog; after the move pOwned
        // is empty.
        pLibrary = pOwned.get();
        if (fnSetUp) fnSetUp(*pLibrary);
        pDialog = std::make_unique<frmCustomFilter>(std::move(pOwned));
    }
    // Not owned here: it may be used only while pDialog is alive, as the checks on saves after
    // closing do.
    LibraryStandIn* pLibrary;
    std::unique_ptr<frmCustomFilter> pDialog;
};

void storeTwo(LibraryStandIn& cLibrary) {
    // The weight 1800 and the value -255 have more characters than the three that can be typed, so
    // they show whether loading cuts texts short.
    cLibrary.filters[1] = {"Edge", LibraryStandIn::Texts("1800", {{3, "-255"}, {24, "9"}, {45, "255"}})};
    // A plus sign of five ones. Its stored weight 3 differs from the sum 5, so a test can tell a
    // loaded weight from a calculated one.
    cLibrary.filters[2] = {"Cross", LibraryStandIn::Texts("3", {{17, "1"}, {23, "1"}, {24, "1"}, {25, "1"}, {31, "1"}})};
}

}  // namespace

// Nearly all tests build their own Editor and so start from a fresh store. realStoreRoundTrip() is
// the exception: it writes to the settings file, and what it saves is still there afterwards.
// Slots ending in _data supply the rows for the slot of the same name.
class CustomFilterTest : public QObject {
    Q_OBJECT
private slots:
    void opening();
    void opensWithItsKernelAndReportsChanges();
    void okBuildsTheKernel_data();
    void okBuildsTheKernel();
    void keyFilter_data();
    void keyFilter();
    void cellColours_data();
    void cellColours();
    void automaticWeight_data();
    void automaticWeight();
    void storedFiltersLoadUncut();
    void nameBoxDecidesTheNumber_data();
    void nameBoxDecidesTheNumber();
    void storeFaultsAreShown();
    void closingWithoutOk_data();
    void closingWithoutOk();
    void realStoreRoundTrip();
    void geometryFromTwips();
};

void CustomFilterTest::opening() {
    Editor e(storeTwo);
    frmCustomFilter& cDialog = *e.pDialog;
    // Filling the grid and both lists is part of Load(), so none of the checks here needs a
    // visible window.
    cDialog.Load();
    QCOMPARE(cDialog.windowTitle(), QString("Custom Filter"));
    for (int i = 0; i < kFilterGridCells; ++i) {
        QCOMPARE(cell(cDialog, i)->text(), QString(i == 24 ? "1" : "0"));
        // The colour follows the value: a cell holding 0 blends into the dialog's face, any other
        // number stands on the window colour. The centre opens with 1 and so is the one light
        // cell.
        QCOMPARE(cell(cDialog, i)->palette().color(QPalette::Base), i == 24 ? WindowBackgroundColour() : ButtonFaceColour());
    }
    QCOMPARE(control<QLineEdit>(cDialog, "txtWeight")->text(), QString("1"));
    QVERIFY(!control<QCheckBox>(cDialog, "chkAuto")->isChecked());
    QCOMPARE(control<QCheckBox>(cDialog, "chkAuto")->text(), QString("Auto-&calc"));
    auto* pBase = control<QComboBox>(cDialog, "cboBaseOn");
    QCOMPARE(pBase->currentText(), QString("<none>"));
    const QStringList kBase = {"<none>", "<reset>", "Blur", "Blur More", "Soften", "Soften More", "Sharpen", "Sharpen More"};
    // The item data drives the choice: negative numbers mark the two entries that are not filters,
    // 1 to 6 are the built-in filter types. List index and filter type therefore differ by one:
    // entry 2 is type 1.
    const QList<int> kNumbers = {-1, -2, 1, 2, 3, 4, 5, 6};
    QCOMPARE(pBase->count(), kBase.size());
    for (int i = 0; i < pBase->count(); ++i) {
        QCOMPARE(pBase->itemText(i), kBase[i]);
        QCOMPARE(pBase->itemData(i).toInt(), kNumbers[i]);
    }
    auto* pName = control<QComboBox>(cDialog, "cboName");
    // The stored filters are listed, but the box opens on its default text with nothing selected,
    // so OK would store a new filter.
    QCOMPARE(pName->currentText(), QString("New Filter"));
    QCOMPARE(pName->count(), 2);
    QCOMPARE(pName->itemText(1), QString("Cross"));
    QCOMPARE(pName->itemData(1).toInt(), 2);
    QVERIFY(!cDialog.SelectedFilter());
    QVERIFY(cDialog.Cancelled());
}

// The kernel given stands on the grid where FilterGridCell puts it; after each change the
// user makes the kernel OK would accept is reported, and nothing while the grid holds none.
void CustomFilterTest::opensWithItsKernelAndReportsChanges() {
    Editor e;
    KernelParams tGiven{Kernel(3), 5};
    // These two entries belong in cells 30 and 17.
    tGiven.cKernel.At(1, -1) = 4;
    tGiven.cKernel.At(-1, 0) = -2;
    e.pDialog->SetValues(tGiven);
    ChangeLog<KernelParams> log(*e.pDialog);
    QVERIFY(showActive(*e.pDialog));
    QCOMPARE(cell(*e.pDialog, FilterGridCell(1, -1))->text(), QString("4"));
    QCOMPARE(cell(*e.pDialog, FilterGridCell(-1, 0))->text(), QString("-2"));
    // The centre reads 0 and not the usual 1: the given kernel replaces the opening grid
    // completely.
    QCOMPARE(cell(*e.pDialog, FilterGridCell(0, 0))->text(), QString("0"));
    QCOMPARE(control<QLineEdit>(*e.pDialog, "txtWeight")->text(), QString("5"));
    QVERIFY(log.seen.empty());
    // Three edits in turn: the weight, then cell 17 and cell 30 set to 0. After the last one the
    // grid holds zeros alone, which OK would refuse, so two reports are expected.
    perform(*e.pDialog, {"w=3", "c" + QString::number(FilterGridCell(-1, 0)) + "=0",
                         "c" + QString::number(FilterGridCell(1, -1)) + "=0"});
    KernelParams tNoLeft = tGiven;
    tNoLeft.lWeight = 3;
    tNoLeft.cKernel.At(-1, 0) = 0;
    QCOMPARE(log.seen.size(), std::size_t{2});   // the grid of zeros is not reported
    KernelParams tWeighed = tGiven;
    tWeighed.lWeight = 3;
    QVERIFY(log.seen[0] == tWeighed);
    QVERIFY(log.seen[1] == tNoLeft);
    // Entry (2, 0) is cell 38. It lies two steps from the centre, so the reported kernel grows to
    // 2 * 2 + 1 = 5, with the weight 3 from the earlier edit.
    perform(*e.pDialog, {"c" + QString::number(FilterGridCell(2, 0)) + "=1"});
    KernelParams tWide{Kernel(5), 3};
    tWide.cKernel.At(2, 0) = 1;
    QVERIFY(log.seen.back() == tWide);
    // What OK hands over has to be the same kernel that was last reported.
    closeAs(*e.pDialog, "ok");
    QVERIFY(e.pDialog->Result() == tWide);
}

// Rows with a message are refusals, and their size, weight and entries go unused. A builtIn number
// other than 0 takes the expected kernel from the image processor, so -1 there is a filler as
// well.
void CustomFilterTest::okBuildsTheKernel_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QList<int>>("entries");   // x, y, value of each entry that is not 0
    QTest::addColumn<int>("builtIn");          // compare with this built-in filter (0: no)
    const QString kBlack = "This filter would always cause the output image to be black.  Please enter a value.";
    const QString k3x3 = "Filters must be at least 3x3 in size.";
    const QString kRange = "Filter values must lie between -255 and 255.";
    // The opening grid has its single 1 in the centre, which would make a 1x1 kernel.
    QTest::newRow("centre only") << QStringList{} << k3x3 << 0 << 0 << QList<int>{} << 0;
    // An empty grid is also smaller than 3x3, so this row fixes the order of the checks: the
    // message about a black image comes first.
    QTest::newRow("all zero") << QStringList{"c24=0"} << kBlack << 0 << 0 << QList<int>{} << 0;
    QTest::newRow("a lone minus counts as 0") << QStringList{"c24=-"} << kBlack << 0 << 0 << QList<int>{} << 0;
    // Cell 3 is entry (-3, 0). The outermost value sets the size, 2 * 3 + 1 = 7, even when the
    // rest of that ring is 0.
    QTest::newRow("one cell in row 0 makes 7x7")
        << QStringList{"c24=0", "c3=5"} << "" << 7 << 1 << QList<int>{-3, 0, 5} << 0;
    // Cell 18 is 7 * 2 + 4, so x = 2 - 3 = -1 and y = 4 - 3 = 1. No cell lies further than one
    // step from the centre, which gives 3x3.
    QTest::newRow("rows and columns 2 to 4 make 3x3")
        << QStringList{"c16=1", "c18=-2", "c24=4", "c30=3", "w=6"} << "" << 3 << 6
        << QList<int>{-1, -1, 1, -1, 1, -2, 0, 0, 4, 1, -1, 3} << 0;
    // Cell 22 is entry (0, -2). The row distance is 0, yet the column distance of 2 is enough for
    // 5x5; the centre keeps its 1.
    QTest::newRow("a column out decides alone") << QStringList{"c22=2"} << "" << 5 << 1 << QList<int>{0, -2, 2, 0, 0, 1} << 0;
    // "base=2" is a list index and stands for filter type 1; "base=7" below is type 6 in the same
    // way.
    QTest::newRow("Blur as the base") << QStringList{"base=2"} << "" << -1 << -1 << QList<int>{} << 1;
    QTest::newRow("Sharpen More as the base") << QStringList{"base=7"} << "" << -1 << -1 << QList<int>{} << 6;
    // The built-in weight is expected here too, so the automatic sum must agree with it after the
    // base is applied.
    QTest::newRow("Blur, even with automatic weight") << QStringList{"auto", "base=2"} << "" << -1 << -1 << QList<int>{} << 1;
    // The centre's 1 and the -1 beside it add up to 0. A weight of 0 is accepted and passed on
    // unchanged.
    QTest::newRow("weight 0 from automatic weight") << QStringList{"c25=-1", "auto"} << "" << 3 << 0
                                                    << QList<int>{0, 0, 1, 0, 1, -1} << 0;
    QTest::newRow("a cell above 255 is refused") << QStringList{"c10=300"} << kRange << 0 << 0 << QList<int>{} << 0;
    // Three characters allow -99 to 999, so typing can break the upper limit but not the lower
    // one. The -99 is valid; the 999 causes the refusal.
    QTest::newRow("999, the most that can be typed, is refused") << QStringList{"c10=-99", "c11=999"} << kRange << 0 << 0
                                                                 << QList<int>{} << 0;
    // Shows that the upper limit itself is allowed.
    QTest::newRow("255 is kept") << QStringList{"c10=255", "c11=-99"} << "" << 5 << 1
                                 << QList<int>{-2, 0, 255, -2, 1, -99, 0, 0, 1} << 0;
}

void CustomFilterTest::okBuildsTheKernel() {
    QFETCH(QString, message);
    QFETCH(int, size);
    QFETCH(int, weight);
    QFETCH(QList<int>, entries);
    QFETCH(int, builtIn);
    MessageRecorder cMessages;
    Editor e;
    frmCustomFilter& cDialog = *e.pDialog;
    QVERIFY(showActive(cDialog));
    QFETCH(QStringList, actions);
    perform(cDialog, actions);
    // Taken just before the click, to show that a refusal leaves the user's texts untouched.
    const QStringList before = cellTexts(cDialog);
    QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    if (!message.isEmpty()) {
        QCOMPARE(cMessages.shown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(cMessages.shown[0].sText), message);
        QCOMPARE(cMessages.shown[0].sCaption, std::string("Corvantis Image Processor"));
        QCOMPARE(cMessages.shown[0].uType, host::MB_OK | host::MB_ICONINFORMATION);
        QVERIFY(cDialog.isVisible());
        QVERIFY(cDialog.Cancelled());
        QVERIFY(e.pLibrary->saves.empty());
        QCOMPARE(cellTexts(cDialog), before);
        // A refused filter is neither built nor saved, so the checks on the kernel and the store
        // are left out.
        return;
    }
    // On failure this prints the unexpected message. The conditional keeps shown[0] from being
    // read while the list is empty.
    QVERIFY2(cMessages.shown.empty(), cMessages.shown.empty() ? "" : cMessages.shown[0].sText.c_str());
    QVERIFY(!cDialog.isVisible());
    QVERIFY(!cDialog.Cancelled());
    const KernelParams& tFilter = cDialog.Filter();
    if (builtIn != 0) {
        // The expected values come from the processor itself, so this test needs no copy of the
        // built-in kernels.
        cImageProcessDIB cExpected;
        cExpected.SetFilterType(builtIn);
        QCOMPARE(tFilter.cKernel.Size(), cExpected.FilterArraySize());
        QCOMPARE(tFilter.lWeight, cExpected.FilterWeight());
        QCOMPARE(nonZeroEntries(tFilter), nonZeroEntries({cExpected.FilterKernel(), cExpected.FilterWeight()}));
        QCOMPARE(control<QLineEdit>(cDialog, "txtWeight")->text(), QString::number(cExpected.FilterWeight()));
    } else {
        QCOMPARE(tFilter.cKernel.Size(), size);
        QCOMPARE(tFilter.lWeight, weight);
        QCOMPARE(nonZeroEntries(tFilter), entries);
    }
    QCOMPARE(e.pLibrary->saves.size(), std::size_t{1});
    const SaveCall& save = e.pLibrary->saves[0];
    QCOMPARE(save.sName, std::string("New Filter"));
    // The store receives the texts as they stand in the boxes, not the converted numbers.
    QCOMPARE(save.cTexts.sWeight, control<QLineEdit>(cDialog, "txtWeight")->text().toStdString());
    for (int i = 0; i < kFilterGridCells; ++i)
        QCOMPARE(QString::fromStdString(save.cTexts.sCells[static_cast<std::size_t>(i)]), cell(cDialog, i)->text());
    // The default name was never picked from the list, so the save asks for a new number.
    QVERIFY(!save.lSelected);
}

void CustomFilterTest::keyFilter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");   // set by the program
    QTest::addColumn<QString>("keys");    // typed at the end of the text
    QTest::addColumn<QString>("result");
    QTest::newRow("digits and minus pass") << "txtValue(0)" << "" << "-12" << "-12";
    QTest::newRow("letters and points are dropped") << "txtValue(0)" << "" << "1a.2 b" << "12";
    QTest::newRow("three characters typed at most") << "txtValue(0)" << "" << "12345" << "123";
    // Typing 1 and 2, deleting the 2 and typing 4 leaves "14". Backspace has to get past a filter
    // that otherwise lets through digits and the minus.
    QTest::newRow("backspace passes") << "txtValue(0)" << "" << "12\b4" << "14";
    QTest::newRow("the weight too") << "txtWeight" << "" << "9x99" << "999";
    // The limit of three applies to typing. A text set by the program may be longer; it is not
    // cut, but takes no further characters until it is short enough.
    QTest::newRow("a long program text takes no more digits") << "txtWeight" << "1800" << "5" << "1800";
    QTest::newRow("but can be shortened") << "txtWeight" << "1800" << "\b\b" << "18";
}

void CustomFilterTest::keyFilter() {
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(QString, keys);
    Editor e;
    QVERIFY(showActive(*e.pDialog));
    auto* pBox = control<QLineEdit>(*e.pDialog, qPrintable(box));
    // setText does not go through key presses, so it can place four characters in the box.
    pBox->setText(start);
    pBox->setFocus();
    // Moves the cursor to the end without selecting. With the text selected, the first key would
    // replace it instead of adding to it.
    pBox->end(false);
    for (const QChar c : keys) {
        // Backspace is sent as its own key code, because the edit box reacts to the key and not to
        // a typed character.
        if (c == u'\b')
            QTest::keyClick(pBox, Qt::Key_Backspace);
        else
            QTest::keyClicks(pBox, QString(c));
    }
    QFETCH(QString, result);
    QCOMPARE(pBox->text(), result);
    // Pasting would pass by the filter, so it is not offered.
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    // The clipboard holds letters, so a paste that got through would change the text at once.
    QTest::keyClick(pBox, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pBox->text(), result);
    // Without a context menu the mouse offers no Paste command either.
    QCOMPARE(pBox->contextMenuPolicy(), Qt::NoContextMenu);
}

// The grid opens with 0 in cell 5 and 1 in the centre, so the first rows change a colour and the
// later ones check when it has to stay or go back.
void CustomFilterTest::cellColours_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("colour");   // "window" or "face"
    QTest::newRow("a number") << QStringList{"c5=7"} << 5 << "window";
    QTest::newRow("a negative number") << QStringList{"c5=-7"} << 5 << "window";
    QTest::newRow("zero typed over a number") << QStringList{"c5=7", "c5=0"} << 5 << "face";
    QTest::newRow("the centre cleared to 0") << QStringList{"c24=0"} << 24 << "face";
    // The 7 first turns the cell light. A minus alone is not yet a number, so the colour remains
    // what the 7 made it, even though OK counts such a cell as 0.
    QTest::newRow("a lone minus keeps the window colour") << QStringList{"c5=7", "c5=-"} << 5 << "window";
    // Typing nothing empties a cell that held 0, and the face colour it had stays.
    QTest::newRow("an empty cell keeps the face colour") << QStringList{"c5="} << 5 << "face";
    // Entry 1 of the base list is "<reset>", which puts cell 5 back to 0 and its colour with it.
    QTest::newRow("reset by the base list") << QStringList{"c5=7", "base=1"} << 5 << "face";
    // Cell 16 is entry (-1, -1), a corner of the 3x3 block around the centre.
    QTest::newRow("Blur's block") << QStringList{"base=2"} << 16 << "window";
}

void CustomFilterTest::cellColours() {
    Editor e;
    QVERIFY(showActive(*e.pDialog));
    QFETCH(QStringList, actions);
    perform(*e.pDialog, actions);
    QFETCH(int, index);
    QFETCH(QString, colour);
    QCOMPARE(cell(*e.pDialog, index)->palette().color(QPalette::Base),
             colour == u"window" ? WindowBackgroundColour() : ButtonFaceColour());
}

// The centre's opening 1 counts in each sum unless a stored filter replaces the grid.
void CustomFilterTest::automaticWeight_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("weight");
    // Without Auto-calc the weight keeps its opening 1 although the cells now add up to 6.
    QTest::newRow("unchecked leaves it") << QStringList{"c0=5"} << "1";
    QTest::newRow("checking sums the cells") << QStringList{"c0=5", "auto"} << "6";
    // 1 + 5 - 20 = -14: the sum is renewed after each edit and may be negative.
    QTest::newRow("then every cell change") << QStringList{"auto", "c0=5", "c48=-20"} << "-14";
    QTest::newRow("a lone minus adds nothing") << QStringList{"auto", "c0=5", "c1=-"} << "6";
    // The second "auto" unchecks the box. The 9 typed afterwards would make 15, so a result of 6
    // shows that the weight is no longer followed.
    QTest::newRow("unchecking keeps the last sum") << QStringList{"auto", "c0=5", "auto", "c1=9"} << "6";
    // "Cross" has five ones, so the sum 5 replaces its stored weight 3.
    QTest::newRow("a stored filter loads as its sum") << QStringList{"auto", "name=1"} << "5";
    // A reset leaves the centre's 1 alone on the grid, and the sum follows it.
    QTest::newRow("reset gives 1") << QStringList{"c0=5", "auto", "base=1"} << "1";
}

void CustomFilterTest::automaticWeight() {
    // The stored filters are there for the row that loads "Cross".
    Editor e(storeTwo);
    QVERIFY(showActive(*e.pDialog));
    QFETCH(QStringList, actions);
    perform(*e.pDialog, actions);
    QFETCH(QString, weight);
    QCOMPARE(control<QLineEdit>(*e.pDialog, "txtWeight")->text(), weight);
}

void CustomFilterTest::storedFiltersLoadUncut() {
    Editor e(storeTwo);
    frmCustomFilter& cDialog = *e.pDialog;
    QVERIFY(showActive(cDialog));
    perform(cDialog, {"name=0"});
    // The first list entry has index 0 but number 1; SelectedFilter() reports the number.
    QCOMPARE(cDialog.SelectedFilter(), std::optional<std::int32_t>(1));
    QCOMPARE(control<QComboBox>(cDialog, "cboName")->currentText(), QString("Edge"));
    // Four characters survive the load, although the key filter allows three to be typed.
    QCOMPARE(control<QLineEdit>(cDialog, "txtWeight")->text(), QString("1800"));
    QCOMPARE(cell(cDialog, 3)->text(), QString("-255"));
    QCOMPARE(cell(cDialog, 45)->text(), QString("255"));
    QCOMPARE(cell(cDialog, 24)->text(), QString("9"));
    QCOMPARE(cell(cDialog, 0)->text(), QString("0"));
    QCOMPARE(cell(cDialog, 3)->palette().color(QPalette::Base), WindowBackgroundColour());
    QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    QVERIFY(!cDialog.Cancelled());
    // The limit of 255 holds for the cells and not for the weight: 1800 is accepted, and -255 is
    // just inside the range.
    QCOMPARE(cDialog.Filter().lWeight, 1800);
    QCOMPARE(cDialog.Filter().cKernel.At(-3, 0), -255);
}

// The box's text alone never decides the number. A filter is overwritten only while an entry
// picked from the list is still selected; typing a name, even a listed one, makes a new filter.
void CustomFilterTest::nameBoxDecidesTheNumber_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("press");   // "ok" or "enter" (in the name box)
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("selected");    // 0: none, a new filter
    QTest::addColumn<QString>("centre");  // the centre cell when saved
    // The added cell value makes the kernel 3x3; with the centre alone OK would refuse and nothing
    // would be saved.
    QTest::newRow("the default name is new") << QStringList{"c25=2"} << "ok" << "New Filter" << 0 << "1";
    QTest::newRow("a listed entry is overwritten") << QStringList{"name=1"} << "ok" << "Cross" << 2 << "1";
    // Typing drops the selection made by the pick, while the cells that were loaded stay on the
    // grid.
    QTest::newRow("editing a listed name makes a new one") << QStringList{"name=1", "type=Cross 2"} << "ok" << "Cross 2"
                                                           << 0 << "1";
    // Loading "Edge" would set the centre to 9, so a saved centre of 3 proves that typing its name
    // loaded nothing.
    QTest::newRow("typing a listed name makes a new one") << QStringList{"c24=3", "c25=2", "type=Edge"} << "ok" << "Edge" << 0
                                                          << "3";
    QTest::newRow("Enter after typing a listed name presses OK, loads nothing")
        << QStringList{"c24=3", "c25=2", "type=Edge"} << "enter" << "Edge" << 0 << "3";
    QTest::newRow("Enter after picking an entry keeps it") << QStringList{"name=0"} << "enter" << "Edge" << 1 << "9";
    // Nothing is selected at first, so one press of Down reaches the first entry and loads it like
    // a pick.
    QTest::newRow("the arrow key chooses an entry") << QStringList{"down"} << "ok" << "Edge" << 1 << "9";
    // Number 3 carries this very name. The default text still does not select it, not even when
    // Enter is pressed in the box.
    QTest::newRow("the default name that a stored filter has is still new")
        << QStringList{"c25=2"} << "enter" << "New Filter" << 0 << "1";
}

void CustomFilterTest::nameBoxDecidesTheNumber() {
    QFETCH(QString, press);
    MessageRecorder cMessages;
    // A third stored filter carries the name box's default text.
    Editor e([](LibraryStandIn& c) {
        storeTwo(c);
        // The 7 in cell 0 is a marker: the other two stored filters have 0 there, so a 7 in the
        // saved texts would reveal that this one was loaded.
        c.filters[3] = {"New Filter", LibraryStandIn::Texts("1", {{0, "7"}, {24, "1"}})};
    });
    frmCustomFilter& cDialog = *e.pDialog;
    QVERIFY(showActive(cDialog));
    QFETCH(QStringList, actions);
    perform(cDialog, actions);
    auto* pName = control<QComboBox>(cDialog, "cboName");
    if (press == u"enter") {
        pName->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    } else {
        QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    }
    QVERIFY(cMessages.shown.empty());
    QVERIFY(!cDialog.isVisible());
    // By default an editable combo box adds its text as an item when Enter is pressed; here the
    // list has to stay as it was.
    QCOMPARE(pName->count(), 3);   // nothing was inserted
    QCOMPARE(e.pLibrary->saves.size(), std::size_t{1});
    const SaveCall& save = e.pLibrary->saves[0];
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(save.sName), name);
    QFETCH(int, selected);
    QCOMPARE(save.lSelected, selected == 0 ? std::nullopt : std::optional<std::int32_t>(selected));
    // The dialog passes on how many filters it listed, whether or not one is selected.
    QCOMPARE(save.lListed, 3);
    if (selected == 0) QCOMPARE(QString::fromStdString(save.cTexts.sCells[0]), QString("0"));   // nothing loaded
    QFETCH(QString, centre);
    // The centre tells the cases apart: 9 comes from "Edge", 3 was typed, and 1 is the opening
    // value or that of "Cross".
    QCOMPARE(QString::fromStdString(save.cTexts.sCells[24]), centre);
}

void CustomFilterTest::storeFaultsAreShown() {
    // One recorder serves the three blocks below, so it is cleared between them for the count of
    // one message to hold.
    MessageRecorder cMessages;
    {
        // Listing fails: said so, and the editor works with an empty list.
        Editor e([](LibraryStandIn& c) {
            // The store does hold filters, so the empty list further down is the result of the
            // fault.
            storeTwo(c);
            c.bFailList = true;
        });
        QVERIFY(showActive(*e.pDialog));
        QCOMPARE(cMessages.shown.size(), std::size_t{1});
        QCOMPARE(cMessages.shown[0].sText, std::string("Error trying to read the stored filters: the settings file is locked"));
        QCOMPARE(cMessages.shown[0].uType, host::MB_OK | host::MB_ICONEXCLAMATION);
        QCOMPARE(control<QComboBox>(*e.pDialog, "cboName")->count(), 0);
        QCOMPARE(control<QComboBox>(*e.pDialog, "cboName")->currentText(), QString("New Filter"));
        // Gives the grid a second value, so OK passes the size check.
        perform(*e.pDialog, {"c25=2"});
        QTest::mouseClick(control<QPushButton>(*e.pDialog, "cmdOK"), Qt::LeftButton);
        QVERIFY(!e.pDialog->Cancelled());
    }
    cMessages.shown.clear();
    {
        // Loading fails: said so, the grid as it was.
        Editor e([](LibraryStandIn& c) {
            storeTwo(c);
            c.bFailLoad = true;
        });
        QVERIFY(showActive(*e.pDialog));
        // Cell 0 is changed first because "Edge" has 0 there: a load that got part of the way
        // would wipe out the 4.
        perform(*e.pDialog, {"c0=4", "name=0"});
        QCOMPARE(cMessages.shown.size(), std::size_t{1});
        QCOMPARE(cMessages.shown[0].sText, std::string("Error trying to load the filter: the settings file is damaged"));
        QCOMPARE(cell(*e.pDialog, 0)->text(), QString("4"));
        QCOMPARE(control<QLineEdit>(*e.pDialog, "txtWeight")->text(), QString("1"));
        QVERIFY(e.pDialog->isVisible());
    }
    cMessages.shown.clear();
    {
        // Saving fails: said so, and the accepted filter is still applied.
        Editor e([](LibraryStandIn& c) { c.bFailSave = true; });
        QVERIFY(showActive(*e.pDialog));
        perform(*e.pDialog, {"c23=2"});
        // The order seen here is accept first, save second: the filter is already valid when the
        // store fails, so the window closes as with a normal OK.
        QTest::mouseClick(control<QPushButton>(*e.pDialog, "cmdOK"), Qt::LeftButton);
        // A single message also shows that the failed save is not tried again.
        QCOMPARE(cMessages.shown.size(), std::size_t{1});
        QCOMPARE(cMessages.shown[0].sText, std::string("Error trying to save the filter: the disk is full"));
        QVERIFY(!e.pDialog->isVisible());
        QVERIFY(!e.pDialog->Cancelled());
        QCOMPARE(e.pDialog->Filter().cKernel.Size(), 3);
        // Cell 23 is entry (0, -1).
        QCOMPARE(e.pDialog->Filter().cKernel.At(0, -1), 2);
    }
}

void CustomFilterTest::closingWithoutOk_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void CustomFilterTest::closingWithoutOk() {
    QFETCH(QString, how);
    Editor e;
    QVERIFY(showActive(*e.pDialog));
    // A 5 in cell 0 next to the centre's 1 makes a valid 7x7 filter. OK would save it, so an empty
    // list of saves below is due to the way of closing.
    perform(*e.pDialog, {"c0=5"});
    if (how == u"cancel")
        QTest::mouseClick(control<QPushButton>(*e.pDialog, "cmdCancel"), Qt::LeftButton);
    else if (how == u"esc")
        QTest::keyClick(cell(*e.pDialog, 0), Qt::Key_Escape);
    else
        e.pDialog->close();
    QVERIFY(!e.pDialog->isVisible());
    QVERIFY(e.pDialog->Cancelled());
    QVERIFY(e.pLibrary->saves.empty());
}

void CustomFilterTest::realStoreRoundTrip() {
    MessageRecorder cMessages;
    // The settings file may already hold filters, so the later check compares with this count and
    // not with a fixed number.
    const auto existing = CustomFilterStore().ListFilters().size();
    {
        // Built without a library argument, the dialog works on the real store. The block ends its
        // life before the second dialog reads the list.
        frmCustomFilter cDialog;
        QVERIFY(showActive(cDialog));
        perform(cDialog, {"type=Round trip", "c3=-5", "c24=7", "c45=255", "w=9"});
        QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
        QVERIFY(!cDialog.Cancelled());
    }
    QVERIFY(cMessages.shown.empty());
    frmCustomFilter cDialog;
    QVERIFY(showActive(cDialog));
    auto* pName = control<QComboBox>(cDialog, "cboName");
    // The typed name matched no selected entry, so the save adds one filter and the list shows it
    // last.
    QCOMPARE(static_cast<std::size_t>(pName->count()), existing + 1);
    QCOMPARE(pName->itemText(pName->count() - 1), QString("Round trip"));
    // Picks by the last index, since the number of earlier entries is not known.
    perform(cDialog, {QString("name=%1").arg(pName->count() - 1)});
    QCOMPARE(control<QLineEdit>(cDialog, "txtWeight")->text(), QString("9"));
    QCOMPARE(cell(cDialog, 3)->text(), QString("-5"));
    QCOMPARE(cell(cDialog, 24)->text(), QString("7"));
    QCOMPARE(cell(cDialog, 45)->text(), QString("255"));
    // A cell that was never typed into has to come back as 0, not empty.
    QCOMPARE(cell(cDialog, 44)->text(), QString("0"));
    QVERIFY(cMessages.shown.empty());
}

void CustomFilterTest::geometryFromTwips() {
    Editor e;
    frmCustomFilter& cDialog = *e.pDialog;
    // The rectangles below were worked out for 15 twips per pixel, the scale at 96 dpi.
    if (cDialog.TwipsX() != 15 || cDialog.TwipsY() != 15) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(cell(cDialog, 0)->geometry(), QRect(4, 32, 29, 21));
    // Neighbouring cells are 32 pixels apart across and 24 down. The centre is three steps from
    // cell 0 each way: 4 + 3 * 32 = 100 and 32 + 3 * 24 = 104.
    QCOMPARE(cell(cDialog, 24)->geometry(), QRect(100, 104, 29, 21));
    QCOMPARE(cell(cDialog, 48)->geometry(), QRect(196, 176, 29, 21));
    QCOMPARE(control<QWidget>(cDialog, "cmdOK")->geometry(), QRect(232, 4, 81, 25));
    QCOMPARE(control<QWidget>(cDialog, "cboBaseOn")->geometry(), QRect(56, 231, 169, 21));
}

// Lets a caller run this class alongside others in one program; the result is 0 when nothing
// failed. The widgets need a QApplication that already exists.
int RunCustomFilterTests(int argc, char** argv) {
    CustomFilterTest cTest;
    return QTest::qExec(&cTest, argc, argv);
}

#include "CustomFilter_test.moc"
