// The save-quality dialog: its starting value, the text box and the slider kept together,
// the range check, and the ways of closing it.

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/frmQuality.h"

using namespace tintorel;
using namespace tintorel::test;

// Drives frmQuality by typing, moving the slider and closing it in different ways, then checks
// what it reports. Each table row gets a fresh dialog: the start value is set, the dialog shown,
// text perhaps typed, and the dialog closed before its state and the recorded messages are
// compared. A separate test moves the slider and the box in turn within one dialog.
class QualityTest : public QObject {
    Q_OBJECT
private slots:
    void closeWith_data();
    void closeWith();
    void sliderAndBoxShowTheSameValue();
};

void QualityTest::closeWith_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("typed");   // empty: left alone
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("refused");
    QTest::newRow("OK at the start") << 75 << "" << "ok" << false << 75 << false;
    QTest::newRow("typed 40") << 90 << "40" << "enter" << false << 40 << false;
    QTest::newRow("1 and 100 are the ends") << 90 << "100" << "ok" << false << 100 << false;
    // A refused row expects cancelled to be true as well: OK with 0 typed leaves the dialog open
    // with one message recorded and no value accepted.
    QTest::newRow("0 refused") << 90 << "0" << "ok" << true << 90 << true;
    QTest::newRow("101 refused") << 90 << "101" << "ok" << true << 90 << true;
    QTest::newRow("letters refused") << 90 << "best" << "ok" << true << 90 << true;
    QTest::newRow("Cancel") << 90 << "40" << "cancel" << true << 90 << false;
    QTest::newRow("Esc") << 90 << "40" << "esc" << true << 90 << false;
}

void QualityTest::closeWith() {
    QFETCH(int, start);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, refused);
    MessageRecorder cMessages;
    frmQuality cDialog;
    cDialog.SetQuality(start);
    QVERIFY(showActive(cDialog));
    auto* pBox = control<QLineEdit>(cDialog, "txtQuality");
    QCOMPARE(pBox->text(), QString::number(start));
    if (!typed.isEmpty()) typeInto(pBox, typed);
    closeAs(cDialog, how, pBox);
    QFETCH(bool, cancelled);
    QCOMPARE(cDialog.Cancelled(), cancelled);
    QCOMPARE(cDialog.isVisible(), refused);
    // The quality column counts only for rows that end in acceptance; after a cancel or a refusal
    // its 90 is not compared.
    if (!cancelled) {
        QFETCH(int, quality);
        QCOMPARE(cDialog.Quality(), quality);
    }
    QCOMPARE(cMessages.shown.size(), std::size_t{refused ? 1u : 0u});
    // Reading entry 0 relies on the count check above, since a failed QCOMPARE returns from the
    // test function.
    if (refused) QCOMPARE(cMessages.shown[0].sText, std::string("Please enter a whole number from 1 to 100 for the quality."));
}

void QualityTest::sliderAndBoxShowTheSameValue() {
    frmQuality cDialog;
    cDialog.SetQuality(250);   // out of range: the nearest end
    QCOMPARE(cDialog.Quality(), 100);
    QVERIFY(showActive(cDialog));
    auto* pBox = control<QLineEdit>(cDialog, "txtQuality");
    auto* pSlider = control<QSlider>(cDialog, "sldQuality");
    // With the dialog showing, 33 set on the slider must reach the box as text, and 64 typed in
    // the box must then move the slider.
    pSlider->setValue(33);
    QCOMPARE(pBox->text(), QString("33"));
    typeInto(pBox, "64");
    QCOMPARE(pSlider->value(), 64);
    closeAs(cDialog, "ok", pBox);
    QCOMPARE(cDialog.Quality(), 64);
}

int RunQualityTests(int argc, char** argv) {
    QualityTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "Quality_test.moc"
