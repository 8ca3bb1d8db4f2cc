// The add-noise dialog: the kind of noise and the amount as accepted, the amount's check, and
// the ways of closing it.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/frmAddNoise.h"

using namespace tintorel;
using namespace tintorel::test;

// Types into, clicks and closes frmAddNoise as a user would, then reads what it holds. Two ways of
// getting values out are covered: the changes reported while the dialog is open, gathered by a
// ChangeLog, and the state after closing, read through Result, Cancelled, Random and Percentage.
// The table in closeWith_data pairs each way of closing with the expected state, and closeWith
// plays one row at a time. SetValues comes before the dialog is shown, and focus and key input
// need it shown and active.
class AddNoiseTest : public QObject {
    Q_OBJECT
private slots:
    void closeWith_data();
    void closeWith();
    void freshDialogStartsFromItsDefaults();
    void opensWithItsValuesAndReportsChanges();
    void geometryFromTwips();
};

// Each row: the options clicked in order, the amount typed (empty: left alone), how the dialog
// is closed, and what it then holds.
// The values given open the dialog; each choice and each whole number typed is reported, but
// nothing while the amount is no number (the choice made then included); OK gives the last
// values shown, Cancel nothing.
void AddNoiseTest::opensWithItsValuesAndReportsChanges() {
    frmAddNoise cDialog;
    cDialog.SetValues(NoiseParams{35, true});
    // Attached after SetValues and before the dialog is shown, so a report caused by showing the
    // opening values would turn up in the log.
    ChangeLog<NoiseParams> log(cDialog);
    QVERIFY(showActive(cDialog));
    auto* pAmount = control<QLineEdit>(cDialog, "txtAmount");
    QCOMPARE(pAmount->text(), QString("35"));
    QVERIFY(control<QRadioButton>(cDialog, "optType(1)")->isChecked());
    QVERIFY(log.seen.empty());
    // Typed key by key: "7" is a whole number and is reported with Random still chosen, while "7x"
    // is not and reports nothing.
    typeInto(pAmount, "7x");
    clickOption(control<QRadioButton>(cDialog, "optType(0)"));
    // The switch to Uniform went unreported while the field held "7x", and it first shows up here
    // with "1", then again with "12". That gives {1, false} and {12, false}.
    typeInto(pAmount, "12");
    const std::vector<NoiseParams> expected = {{7, true}, {1, false}, {12, false}};
    QVERIFY(log.seen == expected);
    closeAs(cDialog, "ok");
    QVERIFY(cDialog.Result() == (NoiseParams{12, false}));

    frmAddNoise cCancelled;
    QVERIFY(showActive(cCancelled));
    closeAs(cCancelled, "cancel");
    // An empty result is how a caller tells a cancelled dialog from one that was accepted.
    QVERIFY(!cCancelled.Result());
}

void AddNoiseTest::closeWith_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("how");   // ok, enter, cancel, esc, close
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("random");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<QString>("message");
    QTest::newRow("OK at once") << QStringList{} << "" << "ok" << true << false << false << 20 << "";
    QTest::newRow("Random") << QStringList{"1"} << "" << "ok" << true << false << true << 20 << "";
    QTest::newRow("Random then Uniform") << QStringList{"1", "0"} << "" << "enter" << true << false << false << 20 << "";
    // This row and the next fix the rounding of halves to the even neighbour: 12.5 goes down to 12
    // and 13.5 up to 14. Plain rounding up would give 13 for the first.
    QTest::newRow("12.5 is 12") << QStringList{} << "12.5" << "ok" << true << false << false << 12 << "";
    QTest::newRow("13.5 is 14") << QStringList{} << "13.5" << "enter" << true << false << false << 14 << "";
    QTest::newRow("no range: 250") << QStringList{} << "250" << "ok" << true << false << false << 250 << "";
    QTest::newRow("no range: -5") << QStringList{} << "-5" << "ok" << true << false << false << -5 << "";
    // A refusal leaves the dialog open with Cancelled still true and the percentage still 0, as
    // neither is set until an amount is accepted.
    QTest::newRow("letters refused") << QStringList{} << "lots" << "ok" << false << true << false << 0
                                     << "Please enter a whole number for the amount.";
    // An empty amount in a row means "do not type", so clearing the field needs the separate word
    // "clear-ok".
    QTest::newRow("empty refused") << QStringList{"1"} << "" << "clear-ok" << false << true << true << 0
                                   << "Please enter a whole number for the amount.";
    // The option button shows through in Random even after Cancel, but the typed 50 does not reach
    // Percentage. Callers must look at Cancelled before using either.
    QTest::newRow("Cancel closes") << QStringList{"1"} << "50" << "cancel" << true << true << true << 0 << "";
    QTest::newRow("Esc closes") << QStringList{} << "50" << "esc" << true << true << false << 0 << "";
    QTest::newRow("close box") << QStringList{} << "50" << "close" << true << true << false << 0 << "";
}

void AddNoiseTest::closeWith() {
    QFETCH(QStringList, options);
    QFETCH(QString, amount);
    QFETCH(QString, how);
    QFETCH(QString, message);
    // Declared ahead of the dialog so that it is in place for messages raised during closing, and
    // outlives the dialog.
    MessageRecorder cMessages;
    frmAddNoise cDialog;
    QVERIFY(showActive(cDialog));
    for (const QString& sIndex : options)
        clickOption(control<QRadioButton>(cDialog, qPrintable("optType(" + sIndex + ")")));
    auto* pAmount = control<QLineEdit>(cDialog, "txtAmount");
    if (!amount.isEmpty() || how == u"clear-ok") typeInto(pAmount, amount);
    // closeAs does not get the table's own word "clear-ok"; by this point the field is already
    // empty and a plain OK remains to be done.
    closeAs(cDialog, how == u"clear-ok" ? QStringLiteral("ok") : how, pAmount);

    QFETCH(bool, closed);
    QCOMPARE(!cDialog.isVisible(), closed);
    QFETCH(bool, cancelled);
    QCOMPARE(cDialog.Cancelled(), cancelled);
    QFETCH(bool, random);
    QCOMPARE(cDialog.Random(), random);
    QFETCH(int, percentage);
    QCOMPARE(cDialog.Percentage(), percentage);
    if (message.isEmpty()) {
        QVERIFY(cMessages.shown.empty());
    } else {
        QCOMPARE(cMessages.shown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(cMessages.shown[0].sText), message);
        QCOMPARE(cMessages.shown[0].uType, host::MB_OK | host::MB_ICONINFORMATION);
        // After a refusal the cursor must be back in the amount field, ready for correction. The
        // application has a focus widget only while one of its windows is active.
        QCOMPARE(QApplication::focusWidget(), pAmount);
    }
}

void AddNoiseTest::freshDialogStartsFromItsDefaults() {
    {
        // The inner block accepts other values and destroys that dialog first. Any state kept
        // outside the object, such as a static, would then show up in the next one.
        frmAddNoise cUsed;
        QVERIFY(showActive(cUsed));
        typeInto(control<QLineEdit>(cUsed, "txtAmount"), "77");
        clickOption(control<QRadioButton>(cUsed, "optType(1)"));
        QTest::mouseClick(control<QPushButton>(cUsed, "cmdOK"), Qt::LeftButton);
    }
    frmAddNoise cDialog;
    cDialog.Load();
    QCOMPARE(cDialog.windowTitle(), QString("Add Noise"));
    QCOMPARE(control<QLineEdit>(cDialog, "txtAmount")->text(), QString("20"));
    QVERIFY(control<QRadioButton>(cDialog, "optType(0)")->isChecked());
    QCOMPARE(control<QRadioButton>(cDialog, "optType(1)")->text(), QString("&Random"));
    QVERIFY(control<QPushButton>(cDialog, "cmdOK")->isDefault());
    // Cancelled starts out true, so a dialog that is dropped without OK counts as cancelled.
    QVERIFY(cDialog.Cancelled());
    QVERIFY(!cDialog.Random());
}

void AddNoiseTest::geometryFromTwips() {
    frmAddNoise cDialog;
    if (cDialog.TwipsX() != 15 || cDialog.TwipsY() != 15) QSKIP("the screen is not at 96 dpi");
    // Neither Load nor a show call comes before this, so the layout must already be in place once
    // the dialog is constructed.
    QCOMPARE(cDialog.size(), QSize(213, 149));
    QCOMPARE(control<QWidget>(cDialog, "txtAmount")->geometry(), QRect(60, 51, 53, 21));
    // The separator runs from -4 to 220 and so reaches past both sides of a dialog 213 wide.
    QCOMPARE(control<QWidget>(cDialog, "fraSep")->geometry(), QRect(-4, 80, 224, 5));
    QCOMPARE(control<QWidget>(cDialog, "cmdOK")->geometry(), QRect(60, 92, 69, 25));
    QCOMPARE(control<QWidget>(cDialog, "chkPreview")->geometry(), QRect(8, 125, 97, 17));
}

int RunAddNoiseTests(int argc, char** argv) {
    AddNoiseTest cTest;
    // qExec returns the number of failed tests, so 0 means success to the caller.
    return QTest::qExec(&cTest, argc, argv);
}

#include "AddNoise_test.moc"
