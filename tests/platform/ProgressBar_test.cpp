// The progress-bar control over QProgressBar: its own fields stay authoritative, the child
// shows them as the window system's control would.

#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

#include "platform/ProgressBar.h"

using namespace tintorel;

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row. Each test builds its own
// control, so no state passes from one to the next.
class ProgressBarTest : public QObject {
    Q_OBJECT
private slots:
    void newControlHasItsInitialFieldsAndNoChild();
    void statusStripBarLoadsSmoothWithMinimumOne();
    void equalValueDoesNothing_data();
    void equalValueDoesNothing();
    void positionWithoutChildIsShownWhenChildIsMade();
    void recreatingKeepsRangePositionBorderAndColours_data();
    void recreatingKeepsRangePositionBorderAndColours();
    void borderStyles_data();
    void borderStyles();
    void stepIt();
    void positionOutsideTheRangeIsClampedOnTheChildOnly();
    void maximumBelowMinimumKeepsTheFields();
    void writePropertiesSkipsDefaultsInTableOrder();
    void childFollowsTheControlsInnerSize();
};

// Before InitProperties or ReadProperties there is no child, and the getters answer from the
// fields alone. Position starts at 0 although Min is 1: the field is not held to the range.
void ProgressBarTest::newControlHasItsInitialFieldsAndNoChild() {
    ProgressBar bar;
    QCOMPARE(bar.hWnd(), nullptr);
    QCOMPARE(bar.Min(), 1);
    QCOMPARE(bar.Max(), 100);
    QCOMPARE(bar.Step(), 1);
    QCOMPARE(bar.Position(), 0);
    QCOMPARE(bar.BackColor(), 0u);
    QCOMPARE(bar.ForeColor(), 0x8000000Du);
    QVERIFY(!bar.Smooth());
    QCOMPARE(bar.Orientation(), 0);
    QCOMPARE(bar.BorderStyle(), 0);
}

// ReadProperties makes the child itself, with no InitProperties before it. Properties missing from
// the bag take their stored defaults, which can differ from a new control's fields: BorderStyle
// goes from 0 to 1 here.
void ProgressBarTest::statusStripBarLoadsSmoothWithMinimumOne() {
    QWidget container;
    // Owned by the container, which deletes it when the test ends.
    auto* pBar = new ProgressBar(&container);
    PropertyBag bag;
    // The last argument is the default, and a value equal to it would be left out of the bag.
    // Passing 0 makes sure the 1 is stored.
    bag.WriteProperty("Smooth", 1, 0);
    bag.WriteProperty("Min", 1, 0);
    pBar->ReadProperties(bag);
    QVERIFY(pBar->hWnd() != nullptr);
    QVERIFY(pBar->Smooth());
    QCOMPARE(pBar->hWnd()->orientation(), Qt::Horizontal);
    QCOMPARE(pBar->hWnd()->minimum(), 1);
    QCOMPARE(pBar->hWnd()->maximum(), 100);
    QCOMPARE(pBar->BorderStyle(), 1);
    QVERIFY(pBar->ChildHasEdge());
    QCOMPARE(pBar->frameStyle(), int(QFrame::NoFrame));
    QCOMPARE(pBar->BackColor(), ProgressBar::kDefaultBackColor);
    QCOMPARE(pBar->ChildBackColor(), TranslateColour(ProgressBar::kDefaultBackColor));
    // The stored Step equals the field's 1, so it was never sent: the child keeps its own.
    QCOMPARE(pBar->ChildStep(), ProgressBar::kChildDefaultStep);
    // The foreground equals the field's initial value and was not sent either.
    QCOMPARE(pBar->ChildBarColor(), -1);
}

// The row names must match the strings compared in the test below. A new row without its own
// branch there would call no setter and pass without testing anything.
void ProgressBarTest::equalValueDoesNothing_data() {
    QTest::addColumn<QString>("property");
    for (const char* s : {"Min", "Max", "Position", "Step", "Smooth", "Orientation", "BorderStyle", "ForeColor", "BackColor"})
        QTest::newRow(s) << QString(s);
}

// Sets a property to the value just read from it. Such a call must neither emit propertyChanged
// nor replace the child, which matters most for Smooth and Orientation, where a real change makes
// a new child.
void ProgressBarTest::equalValueDoesNothing() {
    QFETCH(QString, property);
    ProgressBar bar;
    bar.InitProperties();
    // A QPointer turns null when its object is destroyed, so a replaced child is noticed even if
    // the new one were to sit at the same address.
    QPointer<QProgressBar> pChild = bar.hWnd();
    QSignalSpy spy(&bar, &ProgressBar::propertyChanged);
    if (property == "Min") bar.SetMin(bar.Min());
    if (property == "Max") bar.SetMax(bar.Max());
    if (property == "Position") bar.SetPosition(bar.Position());
    if (property == "Step") bar.SetStep(bar.Step());
    if (property == "Smooth") bar.SetSmooth(bar.Smooth());
    if (property == "Orientation") bar.SetOrientation(bar.Orientation());
    if (property == "BorderStyle") bar.SetBorderStyle(bar.BorderStyle());
    if (property == "ForeColor") bar.SetForeColor(bar.ForeColor());
    if (property == "BackColor") bar.SetBackColor(bar.BackColor());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(bar.hWnd(), pChild.data());   // not recreated
}

// A setter called without a child still stores the value and emits one signal that carries the
// property's name. InitProperties then hands the stored 40 to the new child; it lies within the
// initial range 1 to 100, so no clamping blurs the result.
void ProgressBarTest::positionWithoutChildIsShownWhenChildIsMade() {
    ProgressBar bar;
    QSignalSpy spy(&bar, &ProgressBar::propertyChanged);
    bar.SetPosition(40);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("Position"));
    bar.InitProperties();
    QCOMPARE(bar.hWnd()->value(), 40);
}

void ProgressBarTest::recreatingKeepsRangePositionBorderAndColours_data() {
    QTest::addColumn<bool>("changeSmooth");
    QTest::newRow("Smooth") << true;
    QTest::newRow("Orientation") << false;
}

// Changing Smooth or Orientation replaces the child, and the new one has to be filled again from
// the fields. The values set here differ from the initial ones, so a property that was not carried
// over would show: a position of 123, for example, does not fit into the initial maximum of 100.
void ProgressBarTest::recreatingKeepsRangePositionBorderAndColours() {
    QFETCH(bool, changeSmooth);
    ProgressBar bar;
    bar.InitProperties();
    bar.SetMin(10);
    bar.SetMax(500);
    bar.SetPosition(123);
    bar.SetBorderStyle(1);
    // Colours hold red in the lowest byte, so 0x0000FF is red here, where Qt's own RGB order would
    // make it blue.
    bar.SetForeColor(0x0000FF);   // red
    bar.SetBackColor(0x00FF00);   // green
    QPointer<QProgressBar> pOld = bar.hWnd();
    if (changeSmooth) {
        bar.SetSmooth(true);
    } else {
        bar.SetOrientation(1);
    }
    // No event loop runs between the setter and this check, so the old child must be deleted
    // within the setter; deleteLater would leave the pointer set.
    QVERIFY(pOld.isNull());   // the old child is gone
    QVERIFY(bar.hWnd() != nullptr);
    QCOMPARE(bar.hWnd()->orientation(), changeSmooth ? Qt::Horizontal : Qt::Vertical);
    QCOMPARE(bar.hWnd()->minimum(), 10);
    QCOMPARE(bar.hWnd()->maximum(), 500);
    QCOMPARE(bar.hWnd()->value(), 123);
    QCOMPARE(bar.Position(), 123);
    QVERIFY(bar.ChildHasEdge());
    QCOMPARE(bar.ChildBarColor(), 0x0000FF);
    QCOMPARE(bar.ChildBackColor(), 0x00FF00);
}

// Style 1 puts the edge on the child, style 2 on the control's own frame, and the two do not occur
// together. A value outside 0 to 2 acts like 0.
void ProgressBarTest::borderStyles_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("controlEdge");
    QTest::addColumn<bool>("barEdge");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("thin edge around the bar") << 1 << false << true;
    QTest::newRow("sunken edge around the control") << 2 << true << false;
    QTest::newRow("any other value") << 7 << false << false;
}

// Goes through styles 2 and 1 before the tested one, so an edge left over from an earlier style is
// caught. In the row for style 1 the last call changes nothing, and the step from 2 to 1 is what
// is tested.
void ProgressBarTest::borderStyles() {
    QFETCH(int, style);
    QFETCH(bool, controlEdge);
    QFETCH(bool, barEdge);
    ProgressBar bar;
    bar.InitProperties();
    bar.SetBorderStyle(2);
    bar.SetBorderStyle(1);
    bar.SetBorderStyle(style);
    QCOMPARE(bar.frameShape() == QFrame::Panel && bar.frameShadow() == QFrame::Sunken, controlEdge);
    QCOMPARE(bar.ChildHasEdge(), barEdge);
}

// Without a child, StepIt adds the Step field to the Position field: 0 + 7 + 7 = 14. With a child,
// the child moves by its own step and Position stays behind, so after stepping only the child
// knows the value shown.
void ProgressBarTest::stepIt() {
    ProgressBar noChild;
    noChild.SetStep(7);
    noChild.StepIt();
    noChild.StepIt();
    QCOMPARE(noChild.Position(), 14);

    ProgressBar bar;
    bar.InitProperties();
    bar.SetMin(0);
    bar.SetMax(25);
    bar.StepIt();   // the child's own step: the platform's 10
    QCOMPARE(bar.hWnd()->value(), 10);
    QCOMPARE(bar.Position(), 0);   // the field is not changed
    // With a child present SetStep also sends the step to it, so the next call goes from 10 to 15.
    bar.SetStep(5);
    bar.StepIt();
    QCOMPARE(bar.hWnd()->value(), 15);
    // 15, 20, 25: landing exactly on the maximum is still shown. The next step would reach 30,
    // beyond 25, and goes back to the minimum.
    bar.StepIt();
    bar.StepIt();
    QCOMPARE(bar.hWnd()->value(), 25);
    bar.StepIt();   // past the maximum it starts over
    QCOMPARE(bar.hWnd()->value(), 0);
}

void ProgressBarTest::positionOutsideTheRangeIsClampedOnTheChildOnly() {
    ProgressBar bar;
    bar.InitProperties();
    bar.SetMin(1);
    bar.SetMax(300);
    // Moves both the field and the child away from their starting values. Position is 0 in a new
    // control, so without this line SetPosition(0) would be an equal value and do nothing.
    bar.SetPosition(150);
    bar.SetPosition(0);   // what every operation sets first, below the minimum 1
    QCOMPARE(bar.Position(), 0);
    QCOMPARE(bar.hWnd()->value(), 1);
    bar.SetPosition(301);
    QCOMPARE(bar.hWnd()->value(), 300);
}

// Max may lie below Min for a while, and neither field is corrected. The child cannot hold such a
// range, so its bounds drift from the fields; the later SetMax must therefore restore the minimum
// of 1 from the field as well as set 600.
void ProgressBarTest::maximumBelowMinimumKeepsTheFields() {
    ProgressBar bar;
    bar.InitProperties();
    bar.SetMin(1);
    bar.SetMax(0);   // a 1-pixel-wide picture reports a last position of 0
    QCOMPARE(bar.Min(), 1);
    QCOMPARE(bar.Max(), 0);
    bar.SetMax(600);
    bar.SetPosition(300);
    QCOMPARE(bar.hWnd()->minimum(), 1);   // QProgressBar alone would have kept its raised range
    QCOMPARE(bar.hWnd()->maximum(), 600);
    QCOMPARE(bar.hWnd()->value(), 300);
}

// No child is needed, since writing works from the fields. Entries come in a fixed order and not
// in the order of the setter calls: BorderStyle is first though it was never set, and Smooth
// precedes Min and Max.
void ProgressBarTest::writePropertiesSkipsDefaultsInTableOrder() {
    ProgressBar bar;
    bar.SetSmooth(true);
    // The field starts at 0, not at the stored default, so without this call BackColor would be
    // written too.
    bar.SetBackColor(ProgressBar::kDefaultBackColor);
    bar.SetMax(250);
    PropertyBag bag;
    bar.WriteProperties(bag);
    // BorderStyle 0 differs from its stored default 1; Min 1 differs from the stored default 0.
    QStringList names;
    for (const auto& e : bag.Entries()) names << e.first;
    QCOMPARE(names, QStringList({"BorderStyle", "Smooth", "Min", "Max"}));
    QCOMPARE(bag.ReadProperty("borderstyle", 1), 0);   // names without regard to case
    QCOMPARE(bag.ReadProperty("MAX", 100), 250);
    // Step was skipped, so the caller's default comes back. Reading and writing must use the same
    // default for a skipped property to keep its value.
    QCOMPARE(bag.ReadProperty("Step", 1), 1);
}

void ProgressBarTest::childFollowsTheControlsInnerSize() {
    ProgressBar bar;
    bar.InitProperties();
    // Qt holds back resize events while a widget is hidden, so the control has to be shown before
    // resize can reach the child.
    bar.show();
    bar.resize(200, 17);
    QCOMPARE(bar.hWnd()->geometry(), QRect(0, 0, 200, 17));
    // The frame takes space inside the control while its outer size stays the same, so the child
    // must be fitted again without a resize. The width check below proves that the frame really
    // took some space.
    bar.SetBorderStyle(2);
    QCOMPARE(bar.hWnd()->geometry(), bar.contentsRect());
    QVERIFY(bar.contentsRect().width() < 200);
}

// Supplies a main with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(ProgressBarTest)
#include "ProgressBar_test.moc"
