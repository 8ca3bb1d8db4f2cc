// The new-size dialog: the proportional and percent rules as typed, the modes' colours, OK's
// check of its entries, and the ways of closing it.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "DialogTestSupport.h"
#include "dialogs/DialogCommon.h"
#include "dialogs/frmNewSize.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

// Runs a list of user actions: "keep" clicks Keep proportions, "free" and "percent" the
// options, "width=200" types 200 over the width box (likewise height and percent).
void perform(frmNewSize& cDialog, const QStringList& actions) {
    // Actions run in list order, and the order matters: "Percent=50" has no effect unless
    // "percent" came before it, because that box is read-only in free mode.
    for (const QString& sAction : actions) {
        if (sAction == u"keep") {
            clickOption(control<QCheckBox>(cDialog, "chkKeepProportion"));
        } else if (sAction == u"free") {
            clickOption(control<QRadioButton>(cDialog, "optStyle(0)"));
        } else if (sAction == u"percent") {
            clickOption(control<QRadioButton>(cDialog, "optStyle(1)"));
        } else {
            // The part before "=" completes the control's object name, so its case must match:
            // "Width=200" finds txtWidth. A name that matches nothing ends the run through qFatal
            // in control(). With nothing after "=", as in "Height=", typeInto empties the box.
            const QString sBox = QStringLiteral("txt") + sAction.section(u'=', 0, 0);
            typeInto(control<QLineEdit>(cDialog, sBox.toLatin1().constData()), sAction.section(u'=', 1));
        }
    }
}

}  // namespace

// QTest::qExec runs the private slots as tests. A slot whose name ends in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row with a
// new dialog.
class NewSizeTest : public QObject {
    Q_OBJECT
private slots:
    void rulesAsTyped_data();
    void rulesAsTyped();
    void opensWithTheOldSize();
    void reportsTheSizeAfterEachEdit();
    void modesSetReadOnlyAndColours();
    void okAcceptsTheBoxes_data();
    void okAcceptsTheBoxes();
    void okRefusesWhatIsNotANumber_data();
    void okRefusesWhatIsNotANumber();
    void closingWithoutOkStaysCancelled_data();
    void closingWithoutOkStaysCancelled();
    void showIsModalAndResultsOutliveIt();
    void geometryFromTwips();
};

// Column names and types have to match the QFETCH calls in rulesAsTyped. Width and height are kept
// as text because some rows leave a box holding something that is not a number.
void NewSizeTest::rulesAsTyped_data() {
    QTest::addColumn<int>("oldWidth");
    QTest::addColumn<int>("oldHeight");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::newRow("width 200 keeps 4:3") << 400 << 300 << QStringList{"keep", "Width=200"} << "200" << "150";
    // Typing 100 passes through the heights 1 and 10, which give the widths 1 and 13, before 100 *
    // 400 / 300 = 133.33 is cut to 133. The ratio has to come from the old size, not from the
    // boxes, or the cutting at each key would add up.
    QTest::newRow("then height 100 truncates the width")
        << 400 << 300 << QStringList{"keep", "Width=200", "Height=100"} << "133" << "100";
    QTest::newRow("unchecked: height stays") << 400 << 300 << QStringList{"Width=200"} << "200" << "300";
    QTest::newRow("letters recalculate nothing") << 400 << 300 << QStringList{"keep", "Width=abc"} << "abc" << "300";
    // Half of 101 is 50.5 and half of 51 is 25.5. Both are ties and go to the even neighbour, so
    // one goes down to 50 and the other up to 26.
    QTest::newRow("percent 50 of 101 x 51, halves to even")
        << 101 << 51 << QStringList{"percent", "Percent=50"} << "50" << "26";
    // Here the width ends at 51, not 50: the height of 26 written by the percent rule sets off the
    // proportional rule, and 26 * 101 / 51 = 51.49 is cut to 51.
    QTest::newRow("percent with Keep still checked sets off both rules")
        << 101 << 51 << QStringList{"keep", "percent", "Percent=50"} << "51" << "26";
    QTest::newRow("switching to percent applies nothing") << 101 << 51 << QStringList{"percent"} << "101" << "51";
    // The width tells the two readings apart: 50.5 percent of 101 would be 51.0, while a
    // percentage first made whole gives 50 as in the row above for 50.
    QTest::newRow("percent 50.5 is 50 percent") << 101 << 51 << QStringList{"percent", "Percent=50.5"} << "50" << "26";
    QTest::newRow("percent box is read-only in free mode") << 101 << 51 << QStringList{"Percent=50"} << "101" << "51";
    // The proportional rule divides by the old width here, so a zero must leave the other box as
    // it was. The next row does the same for the old height.
    QTest::newRow("old width 0 leaves the height") << 0 << 300 << QStringList{"keep", "Width=200"} << "200" << "300";
    QTest::newRow("old height 0 leaves the width") << 400 << 0 << QStringList{"keep", "Height=20"} << "400" << "20";
    // 2 * 2000000000 / 1 is 4000000000, above the 32-bit limit of 2147483647, so the height keeps
    // its old text.
    QTest::newRow("a height past 32 bits is not written")
        << 1 << 2000000000 << QStringList{"keep", "Width=2"} << "2" << "2000000000";
    // The product is about 2 * 10^18, which needs 64 bits although the result fits in 32. The
    // exact quotient is 999999999.5, so this row also shows that the proportional rule cuts where
    // the percent rule rounds.
    QTest::newRow("64-bit product of two large numbers")
        << 2000000000 << 1000000000 << QStringList{"keep", "Width=1999999999"} << "1999999999" << "999999999";
}

void NewSizeTest::rulesAsTyped() {
    QFETCH(int, oldWidth);
    QFETCH(int, oldHeight);
    QFETCH(QStringList, actions);
    frmNewSize cDialog;
    // The old size goes in before the dialog is shown, and the window must be active before
    // perform() starts, since typing relies on focus.
    cDialog.SetSize(oldWidth, oldHeight);
    QVERIFY(showActive(cDialog));
    perform(cDialog, actions);
    QFETCH(QString, width);
    QCOMPARE(control<QLineEdit>(cDialog, "txtWidth")->text(), width);
    QFETCH(QString, height);
    QCOMPARE(control<QLineEdit>(cDialog, "txtHeight")->text(), height);
}

void NewSizeTest::opensWithTheOldSize() {
    frmNewSize cDialog;
    cDialog.SetSize(640, 480);
    // Load is enough to fill the controls, so the opening state can be checked without showing a
    // window.
    cDialog.Load();
    QCOMPARE(cDialog.windowTitle(), QString("Choose New Size"));
    QCOMPARE(control<QLabel>(cDialog, "lblOrigWidth")->text(), QString("640"));
    QCOMPARE(control<QLabel>(cDialog, "lblOrigHeight")->text(), QString("480"));
    QCOMPARE(control<QLineEdit>(cDialog, "txtWidth")->text(), QString("640"));
    QCOMPARE(control<QLineEdit>(cDialog, "txtHeight")->text(), QString("480"));
    QCOMPARE(control<QLineEdit>(cDialog, "txtPercent")->text(), QString("100"));
    QCOMPARE(control<QGroupBox>(cDialog, "Frame1")->title(), QString("Frame1"));
    QVERIFY(control<QRadioButton>(cDialog, "optStyle(0)")->isChecked());
    QVERIFY(!control<QCheckBox>(cDialog, "chkKeepProportion")->isChecked());
    QVERIFY(control<QPushButton>(cDialog, "cmdOK")->isDefault());
    // A dialog counts as cancelled until OK succeeds, and the result stays 0 rather than repeating
    // the old width of 640.
    QVERIFY(cDialog.Cancelled());
    QCOMPARE(cDialog.ImageWidth(), 0);
}

// The values given are the old size; after each edit the user makes the two boxes are
// reported, as the proportional rule left them, while both hold whole numbers.
void NewSizeTest::reportsTheSizeAfterEachEdit() {
    frmNewSize cDialog;
    cDialog.SetValues(SizeParams{40, 30});
    ChangeLog<SizeParams> log(cDialog);
    QVERIFY(showActive(cDialog));
    QCOMPARE(control<QLineEdit>(cDialog, "txtWidth")->text(), QString("40"));
    QCOMPARE(control<QLineEdit>(cDialog, "txtHeight")->text(), QString("30"));
    // Filling the boxes on opening is not an edit, so nothing may have been reported yet.
    QVERIFY(log.seen.empty());
    clickOption(control<QCheckBox>(cDialog, "chkKeepProportion"));
    typeInto(control<QLineEdit>(cDialog, "txtWidth"), "80");
    typeInto(control<QLineEdit>(cDialog, "txtHeight"), "");
    // One report per key, with both boxes already settled: "8" gives 8 * 30 / 40 = 6 and "80"
    // gives 60. A half-updated pair such as 8 x 30 must not appear, and neither ticking Keep nor
    // emptying the height adds an entry.
    const std::vector<SizeParams> expected = {{8, 6}, {80, 60}};
    QVERIFY(log.seen == expected);
    typeInto(control<QLineEdit>(cDialog, "txtHeight"), "3");
    // The width is worked out again from the old size, 3 * 40 / 30 = 4, so the emptied box has not
    // spoilt the ratio.
    QVERIFY(log.seen.back() == (SizeParams{4, 3}));
    closeAs(cDialog, "ok");
    QVERIFY(cDialog.Result() == (SizeParams{4, 3}));
}

void NewSizeTest::modesSetReadOnlyAndColours() {
    frmNewSize cDialog;
    cDialog.SetSize(10, 10);
    QVERIFY(showActive(cDialog));
    auto* pWidth = control<QLineEdit>(cDialog, "txtWidth");
    auto* pHeight = control<QLineEdit>(cDialog, "txtHeight");
    auto* pPercent = control<QLineEdit>(cDialog, "txtPercent");
    auto* pKeep = control<QCheckBox>(cDialog, "chkKeepProportion");
    // Ties the three things a mode controls together: which boxes can be edited, whether Keep can
    // be clicked, and the background that shows a read-only box as button-coloured. The width and
    // height boxes are editable exactly when the percent box is not.
    const auto check = [&](bool bFree) {
        QCOMPARE(pWidth->isReadOnly(), !bFree);
        QCOMPARE(pHeight->isReadOnly(), !bFree);
        QCOMPARE(pPercent->isReadOnly(), bFree);
        QCOMPARE(pKeep->isEnabled(), bFree);
        for (QLineEdit* pBox : {pWidth, pHeight, pPercent})
            QCOMPARE(pBox->palette().color(QPalette::Base),
                     pBox->isReadOnly() ? ButtonFaceColour() : WindowBackgroundColour());
    };
    check(true);
    // Keep is ticked while free mode still has it enabled, so that the switch to percent can be
    // seen to disable it without clearing it.
    QTest::mouseClick(pKeep, Qt::LeftButton);
    perform(cDialog, {"percent"});
    check(false);
    QVERIFY(pKeep->isChecked());   // disabled, still checked
    perform(cDialog, {"free"});
    check(true);
    perform(cDialog, {"percent"});
    check(false);
}

void NewSizeTest::okAcceptsTheBoxes_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("press");   // "click" or "enter"
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("as opened") << QStringList{} << "click" << 400 << 300;
    // Fractions are accepted and rounded with ties to even: 12.5 becomes 12 and 13.5 becomes 14.
    // Keep is off in these rows, so the boxes do not affect each other.
    QTest::newRow("typed, Enter") << QStringList{"Width=12.5", "Height=13.5"} << "enter" << 12 << 14;
    // OK checks that the entries are numbers, not that they make a usable size, so callers can
    // receive zero or negative values.
    QTest::newRow("zero and negative pass") << QStringList{"Width=0", "Height=-7"} << "click" << 0 << -7;
    QTest::newRow("spaces and sign") << QStringList{"Width= +20 ", "Height=2.51"} << "click" << 20 << 3;
}

void NewSizeTest::okAcceptsTheBoxes() {
    QFETCH(QStringList, actions);
    // The recorder installs itself on construction. Declared before the dialog, it is also
    // destroyed after it, so it covers the dialog's whole life.
    MessageRecorder cMessages;
    frmNewSize cDialog;
    cDialog.SetSize(400, 300);
    QVERIFY(showActive(cDialog));
    perform(cDialog, actions);
    QFETCH(QString, press);
    // Return is sent to a text box, not to the button; it reaches OK because cmdOK is the dialog's
    // default button.
    if (press == u"enter")
        QTest::keyClick(control<QLineEdit>(cDialog, "txtHeight"), Qt::Key_Return);
    else
        QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    QVERIFY(cMessages.shown.empty());
    QVERIFY(!cDialog.isVisible());
    QCOMPARE(cDialog.result(), int(QDialog::Accepted));
    QVERIFY(!cDialog.Cancelled());
    QFETCH(int, width);
    QCOMPARE(cDialog.ImageWidth(), width);
    QFETCH(int, height);
    QCOMPARE(cDialog.ImageHeight(), height);
}

void NewSizeTest::okRefusesWhatIsNotANumber_data() {
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("wrongBox");
    QTest::addColumn<QString>("message");
    QTest::newRow("letters in the width") << QStringList{"Width=wide"} << "txtWidth"
                                          << "Please enter a whole number for the width.";
    QTest::newRow("empty height") << QStringList{"Height="} << "txtHeight"
                                  << "Please enter a whole number for the height.";
    // 2147483648 is one more than the largest signed 32-bit number, so it is refused with the same
    // message as letters.
    QTest::newRow("width past 32 bits") << QStringList{"Width=2147483648"} << "txtWidth"
                                        << "Please enter a whole number for the width.";
    QTest::newRow("a lone minus") << QStringList{"Height=-"} << "txtHeight"
                                  << "Please enter a whole number for the height.";
}

void NewSizeTest::okRefusesWhatIsNotANumber() {
    QFETCH(QStringList, actions);
    QFETCH(QString, wrongBox);
    MessageRecorder cMessages;
    frmNewSize cDialog;
    cDialog.SetSize(400, 300);
    QVERIFY(showActive(cDialog));
    perform(cDialog, actions);
    QTest::mouseClick(control<QPushButton>(cDialog, "cmdOK"), Qt::LeftButton);
    QCOMPARE(cMessages.shown.size(), std::size_t{1});
    QFETCH(QString, message);
    QCOMPARE(QString::fromStdString(cMessages.shown[0].sText), message);
    QCOMPARE(cMessages.shown[0].sCaption, std::string("Corvantis Image Processor"));
    QCOMPARE(cMessages.shown[0].uType, host::MB_OK | host::MB_ICONINFORMATION);
    // A refusal leaves the dialog open and still cancelled, with the focus in the box to be
    // corrected.
    QVERIFY(cDialog.isVisible());
    QVERIFY(cDialog.Cancelled());
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(cDialog, wrongBox.toLatin1().constData()));
}

void NewSizeTest::closingWithoutOkStaysCancelled_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void NewSizeTest::closingWithoutOkStaysCancelled() {
    QFETCH(QString, how);
    frmNewSize cDialog;
    cDialog.SetSize(400, 300);
    QVERIFY(showActive(cDialog));
    // The edit makes the size differ from the old one, so the zeros checked below show that
    // neither the typed 100 nor the old 400 x 300 gets out as a result.
    perform(cDialog, {"Width=100"});
    if (how == u"cancel")
        QTest::mouseClick(control<QPushButton>(cDialog, "cmdCancel"), Qt::LeftButton);
    else if (how == u"esc")
        QTest::keyClick(control<QLineEdit>(cDialog, "txtWidth"), Qt::Key_Escape);
    else
        cDialog.close();
    QVERIFY(!cDialog.isVisible());
    QVERIFY(cDialog.Cancelled());
    QCOMPARE(cDialog.ImageWidth(), 0);
    QCOMPARE(cDialog.ImageHeight(), 0);
}

void NewSizeTest::showIsModalAndResultsOutliveIt() {
    QWidget cOwner;
    cOwner.show();
    auto pDialog = std::make_unique<frmNewSize>();
    NewSizeDialog& cInterface = *pDialog;
    cInterface.SetSize(80, 60);
    bool bWasModal = false;
    // Show does not return until the dialog closes, so the user's part has to be queued
    // beforehand. The timer fires inside Show's event loop, and its click on OK is what lets Show
    // return.
    QTimer::singleShot(0, pDialog.get(), [&] {
        bWasModal = QApplication::activeModalWidget() == pDialog.get() && pDialog->parentWidget() == &cOwner;
        typeInto(control<QLineEdit>(*pDialog, "txtWidth"), "81");
        QTest::mouseClick(control<QPushButton>(*pDialog, "cmdOK"), Qt::LeftButton);
    });
    cInterface.Show(&cOwner);
    QVERIFY(bWasModal);
    // During Show the owner is the dialog's parent, and a Qt parent deletes its children.
    // Afterwards the unique_ptr must be the sole owner, so that the results can still be read once
    // the owner is gone.
    QCOMPARE(pDialog->parentWidget(), nullptr);   // no longer the owner's to delete
    QVERIFY(!cInterface.Cancelled());
    QCOMPARE(cInterface.ImageWidth(), 81);
    QCOMPARE(cInterface.ImageHeight(), 60);
    QCOMPARE(cInterface.Window(), pDialog.get());
}

void NewSizeTest::geometryFromTwips() {
    frmNewSize cDialog;
    // An inch is 1440 twips, so 15 twips a pixel means 96 dpi. The pixel values below hold at that
    // scale alone: 285 pixels are 4275 twips.
    if (cDialog.TwipsX() != 15 || cDialog.TwipsY() != 15) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(cDialog.size(), QSize(285, 173));
    QCOMPARE(control<QWidget>(cDialog, "Frame1")->geometry(), QRect(4, 0, 193, 169));
    QCOMPARE(control<QWidget>(cDialog, "txtWidth")->geometry(), QRect(60, 37, 61, 21));
    QCOMPARE(control<QWidget>(cDialog, "chkKeepProportion")->geometry(), QRect(16, 88, 137, 17));
    QCOMPARE(control<QWidget>(cDialog, "cmdCancel")->geometry(), QRect(204, 34, 73, 25));
}

// qExec returns the number of failed tests, so 0 means success.
int RunNewSizeTests(int argc, char** argv) {
    NewSizeTest cTest;
    return QTest::qExec(&cTest, argc, argv);
}

#include "NewSize_test.moc"
