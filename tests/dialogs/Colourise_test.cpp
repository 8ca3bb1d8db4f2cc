// The hue chooser: the strip drawn from RGBFromHLS, selection by click and drag, the
// columns past the last hue, and the ways of closing it.

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/frmColourise.h"
#include "engine/mHLSRGB.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// Checks the hue strip of frmColourise by sending it mouse events and comparing the chosen hue and
// colour with what RGBFromHLS gives for the same hue at full saturation and half lightness. The
// tests share one mapping: column c stands for hue (c - 40) / 40, from -1 at column 0 to 5 at
// column 240. Events go straight to the strip widget, while results are read from the dialog, so
// the link between the two is tested as well. A ChangeLog gathers the hues reported while the
// dialog is open.
QColor expectedHue(float fHue) {
    std::int32_t r = 0, g = 0, b = 0;
    RGBFromHLS(fHue, 1.0f, 0.5f, r, g, b);
    return QColor(r, g, b);
}

// Builds the event itself so that a test can name the held buttons and use points outside the
// widget. eButton is the button that caused the event, which is none for a move; cHeld is the
// state after it, so it includes the button on a press and leaves it out on a release. sendEvent
// delivers at once, and the result can be read on return.
void sendMouse(QWidget* pTarget, QEvent::Type eType, QPoint cAt, Qt::MouseButton eButton, Qt::MouseButtons cHeld) {
    QMouseEvent cEvent(eType, QPointF(cAt), pTarget->mapToGlobal(QPointF(cAt)), eButton, cHeld, Qt::NoModifier);
    QApplication::sendEvent(pTarget, &cEvent);
}

}  // namespace

class ColouriseTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnMagentaWithTheStripDrawn();
    void opensOnItsHueAndReportsEachNewOne();
    void pointerSelects_data();
    void pointerSelects();
    void closing_data();
    void closing();
    void geometryFromTwips();
};

void ColouriseTest::opensOnMagentaWithTheStripDrawn() {
    frmColourise cDialog;
    cDialog.Load();
    QCOMPARE(cDialog.windowTitle(), QString("Choose Hue:"));
    QCOMPARE(control<QLabel>(cDialog, "lblInfo")->text(),
             QString("Click on the saturated hue box below to choose the colour:"));
    // Hue -1 is the strip's first column, which is the magenta checked next.
    QCOMPARE(cDialog.Hue(), -1.0f);
    QCOMPARE(cDialog.SelectedColour(), QColor(255, 0, 255));
    QVERIFY(cDialog.Cancelled());
    const QImage& cStrip = control<HueStrip>(cDialog, "picHue")->Picture();
    // Requires columns beyond 240, the last one with a hue of its own; the row "past column 240 is
    // hue 5" clicks on one of them.
    QVERIFY(cStrip.width() > 241);
    // Column c holds the hue (c - 40) / 40 over the strip's whole height.
    for (int iColumn : {0, 1, 40, 80, 119, 120, 160, 200, 239, 240})
        for (int y : {0, cStrip.height() - 1})
            QCOMPARE(QColor(cStrip.pixel(iColumn, y)), expectedHue(static_cast<float>(iColumn - 40) / 40.0f));
}

// The hue given selects its column; each press or drag that selects another hue is reported,
// one that keeps the hue or misses the strip is not.
void ColouriseTest::opensOnItsHueAndReportsEachNewOne() {
    frmColourise cDialog;
    cDialog.SetValues(HueParams{2.0f});
    ChangeLog<HueParams> log(cDialog);
    QVERIFY(showActive(cDialog));
    QCOMPARE(cDialog.Hue(), 2.0f);
    QCOMPARE(cDialog.SelectedColour(), expectedHue(2.0f));
    auto* pStrip = control<HueStrip>(cDialog, "picHue");
    sendMouse(pStrip, QEvent::MouseButtonPress, {40, 5}, Qt::LeftButton, Qt::LeftButton);
    // Still column 40, hence hue 0 again and no second report; only the move to column 80 adds
    // one.
    sendMouse(pStrip, QEvent::MouseMove, {40, 6}, Qt::NoButton, Qt::LeftButton);
    sendMouse(pStrip, QEvent::MouseMove, {80, 6}, Qt::NoButton, Qt::LeftButton);
    sendMouse(pStrip, QEvent::MouseButtonRelease, {80, 6}, Qt::LeftButton, Qt::NoButton);
    // Column 100 would mean hue 1.5, but y = 40 lies below the strip, so hue 1 stays and nothing
    // is reported.
    sendMouse(pStrip, QEvent::MouseButtonPress, {100, 40}, Qt::LeftButton, Qt::LeftButton);
    const std::vector<HueParams> expected = {{0.0f}, {1.0f}};
    QVERIFY(log.seen == expected);
    closeAs(cDialog, "ok");
    QVERIFY(cDialog.Result() == HueParams{1.0f});
}

// Each row: a press (button) at a point, then optional moves with buttons held.
void ColouriseTest::pointerSelects_data() {
    QTest::addColumn<int>("button");      // Qt::MouseButton of the press
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("held");        // buttons held while moving
    QTest::addColumn<QList<int>>("moveXs");
    QTest::addColumn<float>("hue");
    const int L = Qt::LeftButton, R = Qt::RightButton;
    QTest::newRow("column 40 red") << L << 40 << 5 << L << QList<int>{} << 0.0f;
    QTest::newRow("column 80 yellow") << L << 80 << 0 << L << QList<int>{} << 1.0f;
    QTest::newRow("column 120 green") << L << 120 << 20 << L << QList<int>{} << 2.0f;
    QTest::newRow("column 160 cyan") << L << 160 << 10 << L << QList<int>{} << 3.0f;
    QTest::newRow("column 200 blue") << L << 200 << 10 << L << QList<int>{} << 4.0f;
    // (1 - 40) / 40 = -0.975, which shows that hues between the whole numbers are kept and not
    // rounded.
    QTest::newRow("column 1 is a 40th") << L << 1 << 10 << L << QList<int>{} << -0.975f;
    QTest::newRow("right button selects") << R << 120 << 10 << R << QList<int>{} << 2.0f;
    // The press at 120 picks hue 2, and the moves to 40 and 160 leave it there, because only the
    // left button drags.
    QTest::newRow("right-button drag does not") << R << 120 << 10 << R << QList<int>{40, 160} << 2.0f;
    QTest::newRow("left drag follows") << L << 40 << 10 << L << QList<int>{80, 160} << 3.0f;
    // The formula would give 202 / 40 = 5.05 here; the hue is held at 5 instead.
    QTest::newRow("past column 240 is hue 5") << L << 242 << 10 << L << QList<int>{} << 5.0f;
    // Column 230 gives 190 / 40 = 4.75. The points 400 and -3 are off the strip and are passed
    // over, not pulled to the nearest end.
    QTest::newRow("dragging off the end keeps the last") << L << 200 << 10 << L << QList<int>{230, 400, -3} << 4.75f;
    // The expected -1 is the opening hue, left untouched.
    QTest::newRow("a press outside is ignored") << L << -1 << 10 << L << QList<int>{} << -1.0f;
    // The strip is 21 pixels high at 96 dpi, with rows 0 to 20, so y = 21 is the first row outside
    // it.
    QTest::newRow("below the strip is ignored") << L << 100 << 21 << L << QList<int>{} << -1.0f;
}

void ColouriseTest::pointerSelects() {
    QFETCH(int, button);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, held);
    QFETCH(QList<int>, moveXs);
    frmColourise cDialog;
    QVERIFY(showActive(cDialog));
    auto* pStrip = control<HueStrip>(cDialog, "picHue");
    const auto eButton = static_cast<Qt::MouseButton>(button);
    sendMouse(pStrip, QEvent::MouseButtonPress, {x, y}, eButton, eButton);
    for (int iMoveX : moveXs)
        sendMouse(pStrip, QEvent::MouseMove, {iMoveX, y}, Qt::NoButton, static_cast<Qt::MouseButtons>(held));
    // The release comes at the point of the press, not of the last move. In the "left drag
    // follows" row that is column 40, yet hue 3 from column 160 must stay, so a release may not
    // select.
    sendMouse(pStrip, QEvent::MouseButtonRelease, {x, y}, eButton, Qt::NoButton);
    QFETCH(float, hue);
    QCOMPARE(cDialog.Hue(), hue);
    QCOMPARE(cDialog.SelectedColour(), expectedHue(hue));
}

// The shared rows supply the columns "how" and "cancelled" that closing() fetches.
void ColouriseTest::closing_data() { addClosingRows(); }

void ColouriseTest::closing() {
    QFETCH(QString, how);
    frmColourise cDialog;
    QVERIFY(showActive(cDialog));
    // Column 120 picks hue 2, which differs from the opening -1, so the last check can tell a kept
    // choice from a reset one.
    QTest::mouseClick(control<HueStrip>(cDialog, "picHue"), Qt::LeftButton, {}, QPoint(120, 5));
    closeAs(cDialog, how);
    QVERIFY(!cDialog.isVisible());
    QFETCH(bool, cancelled);
    QCOMPARE(cDialog.Cancelled(), cancelled);
    // The hue survives Cancel too, so only Cancelled tells a caller whether to use it.
    QCOMPARE(cDialog.Hue(), 2.0f);   // readable after closing, whichever way
}

void ColouriseTest::geometryFromTwips() {
    frmColourise cDialog;
    if (cDialog.TwipsX() != 15 || cDialog.TwipsY() != 15) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(control<QWidget>(cDialog, "lblInfo")->geometry(), QRect(8, 4, 245, 29));
    // A width of 244 gives columns 0 to 243, which leaves 241 to 243 past the last hue.
    QCOMPARE(control<QWidget>(cDialog, "picHue")->geometry(), QRect(8, 36, 244, 21));
    QCOMPARE(control<QWidget>(cDialog, "lblSelected")->geometry(), QRect(8, 64, 53, 13));
    QCOMPARE(control<QWidget>(cDialog, "picSelected")->geometry(), QRect(60, 64, 69, 21));
}

int RunColouriseTests(int argc, char** argv) {
    ColouriseTest cTest;
    return QTest::qExec(&cTest, argc, argv);
}

#include "Colourise_test.moc"
