// The about box: its texts, the fade and softening sequence through its step function, the
// timer's settings, and System Info with stand-in programs.

#include <cmath>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/Artwork.h"
#include "engine/cImageProcessDIB.h"
#include "shell/frmAbout.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

class ProgramsStandIn : public SystemInfoPrograms {
public:
    QString FindOnPath(const QString& sName) override {
        asked << sName;
        // A name that is not listed gives a null string, which stands for "not on the path".
        return onPath.contains(sName) ? "/opt/bin/" + sName : QString();
    }
    bool Start(const QString& sPath) override {
        // Logged before the outcome is returned, so a start that fails still appears in the list;
        // the "found but will not start" row relies on that.
        started << sPath;
        return bStarts;
    }
    QStringList onPath, asked, started;
    bool bStarts = true;
};

// The byte at (x, y) of a buffer, counting y from the top.
int byteAt(const cDIBSection& c, int x, int y, int iChannel) {
    // Rows lie bottom up, so y = 0 is the last scan line in memory: with a height of 48 it reads
    // row 47. BytesPerScanLine gives the row stride, and each pixel takes three bytes.
    return c.DIBSectionBitsPtr()[static_cast<std::size_t>(c.Height() - 1 - y) * c.BytesPerScanLine() + 3 * x + iChannel];
}

bool sameBytes(const cDIBSection& a, const cDIBSection& b) {
    // The sizes must match before any byte is read, because the loops use a's size to index b as
    // well.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int i = 0; i < 3; ++i)
                if (byteAt(a, x, y, i) != byteAt(b, x, y, i)) return false;
    return true;
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    void loadSetsTextsAndStartsTheTimer();
    void fadeRunsDownAndBackUp();
    void iconSoftensEveryThirdStep();
    void sysInfo_data();
    void sysInfo();
    void okEnterEscAndCloseBoxStopTheTimer_data();
    void okEnterEscAndCloseBoxStopTheTimer();
    void geometryFromTwips();
    void versionIsEtched();
};

void AboutTest::loadSetsTextsAndStartsTheTimer() {
    frmAbout cAbout;
    cAbout.Load();
    QCOMPARE(cAbout.windowTitle(), QString("About Corvantis Image Processor"));
    QCOMPARE(control<QLabel>(cAbout, "lblTitle")->text(), QString("Corvantis Image Processor"));
    QCOMPARE(control<QLabel>(cAbout, "lblVersion")->text(), QString("Version 1.2.0"));
    QCOMPARE(control<QLabel>(cAbout, "lblDescription(0)")->text(),
             QString("Welcome to the Corvantis simple image processing demonstration."));
    QCOMPARE(control<QPushButton>(cAbout, "cmdSysInfo")->text(), QString("&System Info..."));
    QVERIFY(control<QPushButton>(cAbout, "cmdOK")->isDefault());
    QCOMPARE(control<QLabel>(cAbout, "lblTitle")->font().pointSizeF(), 20.25);
    QVERIFY(control<QLabel>(cAbout, "lblTitle")->font().bold());
    QCOMPARE(control<QLabel>(cAbout, "lblVersion")->font().pointSizeF(), 14.25);
    // Load alone starts the timer, without the box being shown. No event loop runs between Load
    // and these checks, so no tick can have changed the starting values below.
    QVERIFY(cAbout.AnimationTimer().isActive());
    QCOMPARE(cAbout.AnimationTimer().interval(), 50);
    QCOMPARE(cAbout.FadeLevel(), 255);
    QCOMPARE(cAbout.FadeStep(), -4);
    QCOMPARE(cAbout.TickCounter(), 0);
    QCOMPARE(cAbout.LogoShown().Width(), kLogoWidth);
    QCOMPARE(cAbout.LogoShown().Height(), kLogoHeight);
    QCOMPARE(cAbout.IconShown().Width(), kIconSize);
}

void AboutTest::fadeRunsDownAndBackUp() {
    frmAbout cAbout;
    cAbout.Load();
    // Written out: 251, 247, ..., 3, then 0, then 4, 8, ..., 252, then 255, then 251 again.
    QList<int> expected;
    // The fade moves by 4 and is cut off at both ends: 3 - 4 would be -1 and becomes 0, 252 + 4
    // would be 256 and becomes 255. Each end turns the direction, and counting goes on from the
    // cut value, so the way up holds multiples of 4 and the way down does not.
    for (int i = 251; i >= 3; i -= 4) expected << i;
    expected << 0;
    for (int i = 4; i <= 252; i += 4) expected << i;
    expected << 255 << 251 << 247;
    // 251 down to 3 makes 63 values, at indexes 0 to 62, so the zero stands at index 63.
    QCOMPARE(expected[63], 0);   // the 64th step
    cDIBSection cLogo;
    BufferFromImage(CorvantisLogo(), cLogo);
    for (int iStep = 0; iStep < expected.size(); ++iStep) {
        cAbout.AnimateStep();
        QCOMPARE(cAbout.FadeLevel(), expected[iStep]);
        if (expected[iStep] == 0) {
            // At level 0 the logo is black all over.
            for (int x = 0; x < kLogoWidth; x += 7)
                for (int y = 0; y < kLogoHeight; y += 5) QCOMPARE(byteAt(cAbout.LogoShown(), x, y, 2), 0);
        }
        // Coming back to 255 must restore the logo exactly, with no rounding loss left over from
        // the darker levels.
        if (expected[iStep] == 255) QVERIFY(sameBytes(cAbout.LogoShown(), cLogo));
    }
    QCOMPARE(cAbout.FadeStep(), -4);
    // The work copy is always the logo faded afresh, never faded twice.
    cDIBSection cExpected;
    BufferFromImage(CorvantisLogo(), cExpected);
    cImageProcessDIB cEngine;
    // 247 is the last level in the list, applied here once to a fresh logo. Fading the already
    // faded copy again would give darker bytes and fail the comparison.
    cEngine.Fade(cExpected, 247);
    QVERIFY(sameBytes(cAbout.LogoShown(), cExpected));
}

void AboutTest::iconSoftensEveryThirdStep() {
    frmAbout cAbout;
    cAbout.Load();
    cDIBSection cExpected, cWork;
    BufferFromImage(TintorelIconImage(), cExpected);
    QVERIFY(cWork.Create(cExpected.Width(), cExpected.Height()));
    cImageProcessDIB cEngine;
    // The filter type has to be the one the dialog uses, since the results are compared byte for
    // byte.
    cEngine.SetFilterType(3);
    for (int iStep = 1; iStep <= 9; ++iStep) {
        cAbout.AnimateStep();
        // Runs at steps 3, 6 and 9, each time on the result of the pass before, so the icon ends
        // up softened three times. cWork is the second buffer of the pass and was created at the
        // same size.
        if (iStep % 3 == 0) cEngine.ProcessImage(cExpected, cWork);   // cumulative
        QCOMPARE(cAbout.TickCounter(), iStep % 3);
        QVERIFY2(sameBytes(cAbout.IconShown(), cExpected), qPrintable(QString("step %1").arg(iStep)));
    }
    cDIBSection cSharp;
    BufferFromImage(TintorelIconImage(), cSharp);
    // Makes sure the passes changed something; a filter that did nothing would satisfy the
    // comparisons in the loop.
    QVERIFY(!sameBytes(cAbout.IconShown(), cSharp));
    // A new box starts sharp again.
    frmAbout cAgain;
    cAgain.Load();
    QVERIFY(sameBytes(cAgain.IconShown(), cSharp));
}

void AboutTest::sysInfo_data() {
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("message");
    QTest::newRow("none found") << QStringList{} << true << QStringList{} << true;
    // The names are listed here in the opposite order to the expected choice, which shows that the
    // dialog's own list decides and not the order of onPath.
    QTest::newRow("the first known one wins") << QStringList{"hardinfo", "kinfocenter"} << true
                                              << QStringList{"/opt/bin/kinfocenter"} << false;
    QTest::newRow("a later one when the first is missing") << QStringList{"hardinfo"} << true
                                                           << QStringList{"/opt/bin/hardinfo"} << false;
    QTest::newRow("found but will not start") << QStringList{"kinfocenter"} << false
                                              << QStringList{"/opt/bin/kinfocenter"} << true;
}

void AboutTest::sysInfo() {
    QFETCH(bool, message);
    MessageRecorder cMessages;
    auto pPrograms = std::make_unique<ProgramsStandIn>();
    // Taken before the move, as pPrograms is empty afterwards. The pointer can be used only while
    // the dialog keeps the object alive.
    ProgramsStandIn* pStandIn = pPrograms.get();
    QFETCH(QStringList, onPath);
    pStandIn->onPath = onPath;
    QFETCH(bool, starts);
    pStandIn->bStarts = starts;
    frmAbout cAbout(std::move(pPrograms));
    QVERIFY(showActive(cAbout));
    QTest::mouseClick(control<QPushButton>(cAbout, "cmdSysInfo"), Qt::LeftButton);
    QFETCH(QStringList, started);
    QCOMPARE(pStandIn->started, started);
    // Guards the names asked for as well as the one started: a lookup outside the known list fails
    // even if nothing came of it.
    for (const QString& sAsked : pStandIn->asked)
        QVERIFY(std::find(KnownSystemInfoPrograms().begin(), KnownSystemInfoPrograms().end(), sAsked) !=
                KnownSystemInfoPrograms().end());
    // A failed QCOMPARE leaves the function, so shown[0] below is read only when one message is
    // there.
    QCOMPARE(cMessages.shown.size(), std::size_t{message ? 1u : 0u});
    if (message) {
        QCOMPARE(cMessages.shown[0].sText, std::string("System Information Is Unavailable At This Time"));
        QCOMPARE(cMessages.shown[0].uType, host::MB_OK);
    }
    QVERIFY(cAbout.isVisible());
}

void AboutTest::okEnterEscAndCloseBoxStopTheTimer_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void AboutTest::okEnterEscAndCloseBoxStopTheTimer() {
    QFETCH(QString, how);
    frmAbout cAbout;
    QVERIFY(showActive(cAbout));
    QVERIFY(cAbout.AnimationTimer().isActive());
    closeAs(cAbout, how);
    QVERIFY(!cAbout.isVisible());
    QVERIFY(!cAbout.AnimationTimer().isActive());
}

void AboutTest::geometryFromTwips() {
    frmAbout cAbout;
    // There are 1440 twips to the inch, so 15 per pixel means 96 dpi. The pixel figures below hold
    // only at that scale. geometry() is relative to each control's parent.
    if (cAbout.TwipsX() != 15 || cAbout.TwipsY() != 15) QSKIP("the screen is not at 96 dpi");
    QCOMPARE(control<QWidget>(cAbout, "picIcon")->geometry(), QRect(4, 4, 325, 48));
    QCOMPARE(control<QWidget>(cAbout, "imgIcon")->geometry(), QRect(170, 0, 44, 44));
    QCOMPARE(control<QWidget>(cAbout, "lblTitle")->geometry(), QRect(64, 48, 259, 72));
    QCOMPARE(control<QWidget>(cAbout, "cmdOK")->geometry(), QRect(240, 220, 92, 27));
    QCOMPARE(control<QWidget>(cAbout, "cmdSysInfo")->geometry(), QRect(240, 252, 91, 27));
}

int RunAboutTests(int argc, char** argv) {
    AboutTest cTest;
    return QTest::qExec(&cTest, argc, argv);
}

#include "About_test.moc"

namespace {
// The contrast ratio of two colours by their relative luminance, from 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Turns an sRGB channel from 0 to 1 into linear light, with a straight piece near black
        // and a power curve above it. The three weights below add up to 1, so white has luminance
        // 1.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Taking the larger value on top makes the order of the arguments irrelevant. White against
    // black gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

// The version keeps the highlight colour and is legible by a shadow copy one pixel down and
// to the right.
void AboutTest::versionIsEtched() {
    frmAbout cAbout;
    cAbout.Load();
    auto* pVersion = control<QLabel>(cAbout, "lblVersion");
    const QColor cLight = pVersion->palette().color(QPalette::WindowText);
    const QColor cShadow = pVersion->palette().color(QPalette::Shadow);
    QCOMPARE(cLight, cAbout.palette().color(QPalette::Light));
    QVERIFY2(contrast(cShadow, cAbout.palette().color(QPalette::Window)) >= 3.0,
             qPrintable(cShadow.name() + " on " + cAbout.palette().color(QPalette::Window).name()));
    const QImage cShot = pVersion->grab().toImage();
    // The top left pixel serves as the background colour, so the text must not reach that corner.
    const QColor cFace = cShot.pixelColor(0, 0);
    int iLight = 0, iEtched = 0;
    // Both loops stop one short of the edge because the pixel below and to the right is read too.
    for (int y = 0; y + 1 < cShot.height(); ++y)
        for (int x = 0; x + 1 < cShot.width(); ++x)
            if (cShot.pixelColor(x, y) == cLight) {
                ++iLight;
                // Another highlight pixel of the same stroke counts here as well, since only the
                // bare face is excluded. That is why the darkest pixel is checked separately
                // further down.
                if (cShot.pixelColor(x + 1, y + 1) != cFace) ++iEtched;
            }
    // Without a minimum, a label with no text drawn would pass the 95 percent test as 0 >= 0.
    QVERIFY(iLight > 20);
    // Below and right of the strokes lies their shadow, not the bare face (the rasteriser may
    // place a glyph's edge a pixel apart between the two copies).
    QVERIFY2(iEtched * 100 >= iLight * 95, qPrintable(QString("%1 of %2").arg(iEtched).arg(iLight)));
    // The shadow shows where the text leaves it uncovered: much darker than the face.
    int iDarkest = 255;
    for (int y = 0; y < cShot.height(); ++y)
        for (int x = 0; x < cShot.width(); ++x) iDarkest = std::min(iDarkest, cShot.pixelColor(x, y).value());
    // value() is the largest of the three channels. The 32 levels of leeway admit a shadow pixel
    // that is blended a little with its surroundings.
    QVERIFY2(iDarkest <= cShadow.value() + 32, qPrintable(QString::number(iDarkest)));
}
