// The image-combination dialog: the sources by their place in the list of loaded windows,
// the output size, the Add fields' enabled state, OK's conversion of the four numbers, and
// the ways of closing it.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/frmCombination.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// The positions 1 and 3 leave a gap, so a list index taken for a position fails the checks.
// Neither picture is smaller in both directions: the smaller width is 60 and the smaller height
// 80, a size that belongs to neither source.
const std::vector<CombinationSource> kTwoSizes = {{1, "wide.bmp", 100, 80}, {3, "tall.bmp", 60, 120}};
// Two entries share a title but differ in position and size, so a lookup by title would find the
// wrong one. The third entry has position 5 at list index 2 and is smaller than the others in both
// directions.
const std::vector<CombinationSource> kThree = {{1, "a.bmp", 100, 80}, {2, "a.bmp", 50, 90}, {5, "c.gif", 30, 20}};

// These eight labels and boxes are enabled while optCombine(0) is chosen and disabled under the
// other two options.
const char* const kAddFields[] = {"lblOffset(0)", "txtOffset(0)", "lblMultiplier(0)", "txtMultiplier(0)",
                                  "lblOffset(1)", "txtOffset(1)", "lblMultiplier(1)", "txtMultiplier(1)"};

// "src1=2" picks the list item with the Down key from the first item; "opt=1" clicks an
// option; "off0=2.5" types into txtOffset(0), "mul1=3" into txtMultiplier(1).
void perform(frmCombination& cDialog, const QStringList& actions) {
    // Actions run in the order given, and later ones build on the state left by earlier ones.
    for (const QString& sAction : actions) {
        const QString sWhat = sAction.section(u'=', 0, 0);
        // Takes whatever follows the first equals sign; without one the value is empty and toInt()
        // gives 0.
        const QString sValue = sAction.section(u'=', 1);
        if (sWhat.startsWith(u"src")) {
            // The name is built inside the call because the pointer from qPrintable lasts only
            // until the end of the full expression.
            auto* pList = control<QComboBox>(cDialog, qPrintable("cboSource(" + sWhat.mid(3) + ")"));
            pList->setFocus();
            // Home makes the count absolute. The second list can open on its second item, so
            // without Home "src1=1" would step on from there instead of ending at index 1.
            QTest::keyClick(pList, Qt::Key_Home);
            for (int i = 0; i < sValue.toInt(); ++i) QTest::keyClick(pList, Qt::Key_Down);
        } else if (sWhat == u"opt") {
            clickOption(control<QRadioButton>(cDialog, qPrintable("optCombine(" + sValue + ")")));
        } else {
            // Whatever is not "src", "opt" or "off" ends up here as a multiplier, so a misspelt
            // action types into txtMultiplier or asks for a box that does not exist.
            const QString sBox = (sWhat.startsWith(u"off") ? "txtOffset(" : "txtMultiplier(") + sWhat.mid(3) + ")";
            typeInto(control<QLineEdit>(cDialog, qPrintable(sBox)), sValue);
        }
    }
}

}  // namespace

// Lets addColumn and QFETCH carry this vector through the test table. The macro has to stand at
// global scope, outside the unnamed namespace, and before the first use of the type.
Q_DECLARE_METATYPE(std::vector<tintorel::CombinationSource>)

class CombinationTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these by name: a slot ending in _data fills the table, and the slot of the
    // same name without the ending then runs once per row. A new test has to be declared in this
    // section to be run.
    void opening_data();
    void opening();
    void choosingSources_data();
    void choosingSources();
    void addFieldsFollowTheOption();
    void opensWithItsValuesAndReportsChanges();
    void ok_data();
    void ok();
    void closingWithoutOk_data();
    void closingWithoutOk();
    void geometryFromTwips();
};

// The values of a row are streamed in column order, and their types have to match both addColumn
// here and QFETCH in opening().
void CombinationTest::opening_data() {
    QTest::addColumn<std::vector<CombinationSource>>("sources");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("second");   // item selected in the second list
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("source1");
    QTest::addColumn<int>("source2");
    // With a single document both lists select index 0, and both sources report position 2.
    QTest::newRow("one document in both lists")
        << std::vector<CombinationSource>{{2, "only.bmp", 40, 30}} << QStringList{"only.bmp"} << 0
        << "Output image size: 40 x 30" << 2 << 2;
    // The second list starts on its second item. The output takes the smaller width and the
    // smaller height: min(100, 60) = 60 and min(80, 120) = 80.
    QTest::newRow("100 x 80 with 60 x 120") << kTwoSizes << QStringList{"wide.bmp", "tall.bmp"} << 1
                                            << "Output image size: 60 x 80" << 1 << 3;
    // The first two of the three are selected, giving min(100, 50) = 50 by min(80, 90) = 80; the
    // third plays no part in the size.
    QTest::newRow("equal titles are listed twice") << kThree << QStringList{"a.bmp", "a.bmp", "c.gif"} << 1
                                                   << "Output image size: 50 x 80" << 1 << 2;
}

void CombinationTest::opening() {
    QFETCH(std::vector<CombinationSource>, sources);
    QFETCH(QStringList, titles);
    frmCombination cDialog(sources);
    // Load() without showing the window is enough to fill the lists, the label and the options
    // checked below.
    cDialog.Load();
    QCOMPARE(cDialog.windowTitle(), QString("Image Combination"));
    for (const char* sList : {"cboSource(0)", "cboSource(1)"}) {
        auto* pList = control<QComboBox>(cDialog, sList);
        QCOMPARE(pList->count(), titles.size());
        for (int i = 0; i < pList->count(); ++i) {
            QCOMPARE(pList->itemText(i), titles[i]);
            // The position travels as item data, which keeps equal titles apart.
            QCOMPARE(pList->itemData(i).toInt(), sources[static_cast<std::size_t>(i)].lPosition);
        }
    }
    QCOMPARE(control<QComboBox>(cDialog, "cboSource(0)")->currentIndex(), 0);
    QFETCH(int, second);
    QCOMPARE(control<QComboBox>(cDialog, "cboSource(1)")->currentIndex(), second);
    QFETCH(QString, info);
    QCOMPARE(control<QLabel>(cDialog, "lblInfo")->text(), info);
    QFETCH(int, source1);
    QCOMPARE(cDialog.ImageSource(1), source1);
    QFETCH(int, source2);
    QCOMPARE(cDialog.ImageSource(2), source2);
    // The dialog counts as cancelled from the start, so closing it without OK needs no further
    // step to be reported as such.
    QVERIFY(cDialog.Cancelled());
    QVERIFY(control<QRadioButton>(cDialog, "optCombine(0)")->isChecked());
    for (const char* sField : kAddFields) QVERIFY(control<QWidget>(cDialog, sField)->isEnabled());
}

void CombinationTest::choosingSources_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("info");
    QTest::addColumn<int>("source1");
    QTest::addColumn<int>("source2");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The second list stays on its opening item, position 2 with 50 x 90, so the size is min(30,
    // 50) = 30 by min(20, 90) = 20.
    QTest::newRow("first list to the third") << QStringList{"src0=2"} << "Output image size: 30 x 20" << 5 << 2 << 30 << 20;
    // Both lists now name position 1, so the size is that picture's own.
    QTest::newRow("second list back to the first") << QStringList{"src1=0"} << "Output image size: 100 x 80" << 1 << 1
                                                   << 100 << 80;
    // Index 1 in both lists is the second "a.bmp". Resolving the title to its first match would
    // give position 1 and 100 x 80 instead.
    QTest::newRow("the twin title, told apart by position")
        << QStringList{"src0=1", "src1=1"} << "Output image size: 50 x 90" << 2 << 2 << 50 << 90;
}

void CombinationTest::choosingSources() {
    frmCombination cDialog(kThree);
    // The key presses and focus changes in perform() need a shown, active window.
    QVERIFY(showActive(cDialog));
    QFETCH(QStringList, actions);
    perform(cDialog, actions);
    QFETCH(QString, info);
    QCOMPARE(control<QLabel>(cDialog, "lblInfo")->text(), info);
    QFETCH(int, source1);
    QCOMPARE(cDialog.ImageSource(1), source1);
    QFETCH(int, source2);
    QCOMPARE(cDialog.ImageSource(2), source2);
    QFETCH(int, width);
    // Width and height are read without pressing OK: they follow the lists as soon as a choice
    // changes.
    QCOMPARE(cDialog.NewImageWidth(), width);
    QFETCH(int, height);
    QCOMPARE(cDialog.NewImageHeight(), height);
}

void CombinationTest::addFieldsFollowTheOption() {
    frmCombination cDialog(kTwoSizes);
    QVERIFY(showActive(cDialog));
    // The dialog opens on option 0, so the sequence starts with a real change. It goes on through
    // 0 to 2 and then 2 to 1, where the fields have to stay disabled, and ends by enabling them
    // again.
    for (const auto& [sOption, bEnabled] :
         std::initializer_list<std::pair<const char*, bool>>{{"1", false}, {"0", true}, {"2", false}, {"1", false}, {"0", true}}) {
        perform(cDialog, {QString("opt=") + sOption});
        for (const char* sField : kAddFields) QCOMPARE(control<QWidget>(cDialog, sField)->isEnabled(), bEnabled);
        // The source lists are needed for every kind of combination, so the option must leave them
        // alone.
        QVERIFY(control<QWidget>(cDialog, "cboSource(0)")->isEnabled());
    }
}

// The values given choose the kind, the numbers and both sources; each change the user makes
// is reported while the four numbers convert.
void CombinationTest::opensWithItsValuesAndReportsChanges() {
    frmCombination cDialog(kTwoSizes);
    // The order is kind, first and second source, both offsets, both multipliers; width and height
    // are left at their defaults. Kinds count from 1 and options from 0, so kind 2 checks
    // optCombine(1).
    cDialog.SetValues(CombinationChoice{2, 3, 1, 5, 6, 7, 8});
    // Attached after SetValues and before the window is shown, so the empty log checked below
    // proves that opening reports nothing.
    ChangeLog<CombinationChoice> log(cDialog);
    QVERIFY(showActive(cDialog));
    QVERIFY(control<QRadioButton>(cDialog, "optCombine(1)")->isChecked());
    QCOMPARE(control<QComboBox>(cDialog, "cboSource(0)")->currentData().toInt(), 3);
    QCOMPARE(control<QComboBox>(cDialog, "cboSource(1)")->currentData().toInt(), 1);
    QCOMPARE(control<QLineEdit>(cDialog, "txtMultiplier(1)")->text(), QString("8"));
    QVERIFY(log.seen.empty());
    // Four actions give three reports: a lone minus does not convert to a number, so that step is
    // silent and the next report already carries 9.
    perform(cDialog, {"opt=0", "off1=-", "off1=9", "src1=1"});
    // The last step puts position 3 in both lists, so the height grows from min(120, 80) = 80 to
    // 120.
    const std::vector<CombinationChoice> expected = {{1, 3, 1, 5, 6, 7, 8, 60, 80},
                                                     {1, 3, 1, 5, 9, 7, 8, 60, 80},
                                                     {1, 3, 3, 5, 9, 7, 8, 60, 120}};
    QVERIFY(log.seen == expected);
    closeAs(cDialog, "ok");
    QVERIFY(cDialog.Result() == expected.back());
}

void CombinationTest::ok_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("numbers");   // Offset(1), Offset(2), Multiplier(1), Multiplier(2)
    QTest::addColumn<QString>("focus");        // the box refused, when it can take the focus
    QTest::newRow("defaults") << QStringList{} << true << 1 << QList<int>{0, 0, 1, 1} << "";
    // Halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and -1.5 becomes -2.
    QTest::newRow("halves to even") << QStringList{"off0=2.5", "off1=3.5", "mul0=-1.5", "mul1=7"} << true << 1
                                    << QList<int>{2, 4, -2, 7} << "";
    QTest::newRow("Darkest") << QStringList{"opt=1"} << true << 2 << QList<int>{0, 0, 1, 1} << "";
    QTest::newRow("Lightest") << QStringList{"opt=2"} << true << 3 << QList<int>{0, 0, 1, 1} << "";
    // The multipliers read 0 although their boxes show 1: conversion stops at the first box that
    // fails, and the numbers after it are never stored.
    QTest::newRow("letters in an offset") << QStringList{"off1=abc"} << false << 1 << QList<int>{0, 0, 0, 0}
                                          << "txtOffset(1)";
    // The focus column is empty because the refused box is disabled and cannot take the focus. The
    // kind still reads 3, so it is set even when OK is refused.
    QTest::newRow("letters, then Lightest: disabled fields are converted all the same")
        << QStringList{"off0=abc", "opt=2"} << false << 3 << QList<int>{0, 0, 0, 0} << "";
    // 9999999999 exceeds 2147483647, the largest 32-bit value. Both offsets were converted before
    // it and keep 5 and 6.
    QTest::newRow("a multiplier past 32 bits; those before it stay stored")
        << QStringList{"off0=5", "off1=6", "mul0=9999999999"} << false << 1 << QList<int>{5, 6, 0, 0} << "txtMultiplier(0)";
}

void CombinationTest::ok() {
    QFETCH(bool, accepted);
    QFETCH(QList<int>, numbers);
    QFETCH(QString, focus);
    MessageRecorder cMessages;
    frmCombination cDialog(kTwoSizes);
    QVERIFY(showActive(cDialog));
    QFETCH(QStringList, actions);
    perform(cDialog, actions);
    QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    QCOMPARE(!cDialog.isVisible(), accepted);
    QCOMPARE(cDialog.Cancelled(), !accepted);
    QFETCH(int, type);
    QCOMPARE(cDialog.CombinationType(), type);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{cDialog.Offset(1), cDialog.Offset(2), cDialog.Multiplier(1), cDialog.Multiplier(2)}), numbers);
    if (accepted) {
        QVERIFY(cMessages.shown.empty());
        // No accepted row touches the source lists, so the size is the same 60 x 80 throughout.
        QCOMPARE(cDialog.NewImageWidth(), 60);
        QCOMPARE(cDialog.NewImageHeight(), 80);
    } else {
        QCOMPARE(cMessages.shown.size(), std::size_t{1});
        QCOMPARE(cMessages.shown[0].sText, std::string("Error in entries."));
        QCOMPARE(cMessages.shown[0].uType, host::MB_OK | host::MB_ICONINFORMATION);
        if (!focus.isEmpty()) QCOMPARE(QApplication::focusWidget(), control<QWidget>(cDialog, qPrintable(focus)));
    }
}

void CombinationTest::closingWithoutOk_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void CombinationTest::closingWithoutOk() {
    QFETCH(QString, how);
    frmCombination cDialog(kTwoSizes);
    QVERIFY(showActive(cDialog));
    // Leaves an edited value behind, so each way of closing has something to discard.
    perform(cDialog, {"off0=9"});
    if (how == u"cancel")
        QTest::mouseClick(control<QPushButton>(cDialog, "cmdCancel"), Qt::LeftButton);
    else if (how == u"esc")
        QTest::keyClick(control<QLineEdit>(cDialog, "txtOffset(0)"), Qt::Key_Escape);
    else
        cDialog.close();
    QVERIFY(!cDialog.isVisible());
    QVERIFY(cDialog.Cancelled());
}

void CombinationTest::geometryFromTwips() {
    frmCombination cDialog(kTwoSizes);
    // A twip is 1/1440 inch, so 96 dpi gives 1440 / 96 = 15 twips per pixel. The pixel numbers
    // below hold at that scale alone.
    if (cDialog.TwipsX() != 15 || cDialog.TwipsY() != 15) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(cDialog.size(), QSize(349, 241));
    QCOMPARE(control<QWidget>(cDialog, "cboSource(1)")->geometry(), QRect(180, 26, 161, 21));
    QCOMPARE(control<QWidget>(cDialog, "txtOffset(0)")->geometry(), QRect(84, 77, 69, 21));
    QCOMPARE(control<QWidget>(cDialog, "txtMultiplier(1)")->geometry(), QRect(256, 101, 69, 21));
    QCOMPARE(control<QWidget>(cDialog, "cmdCancel")->geometry(), QRect(268, 208, 73, 25));
}

// Takes the place of a main function, so a caller can run several test classes in one program. The
// result is 0 when nothing failed; a QApplication has to exist before the call.
int RunCombinationTests(int argc, char** argv) {
    CombinationTest cTest;
    return QTest::qExec(&cTest, argc, argv);
}

#include "Combination_test.moc"
