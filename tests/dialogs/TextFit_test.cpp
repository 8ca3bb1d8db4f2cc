// Every dialog's texts show whole with the font the program chose for it, the layout's
// positions and sizes as designed; how the font is chosen and shrunk.

#include <functional>
#include <memory>

#include <QFile>
#include <QLabel>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include "DialogTestSupport.h"
#include "dialogs/ElidingList.h"
#include "dialogs/TextFit.h"
#include "dialogs/frmAddNoise.h"
#include "dialogs/frmColourise.h"
#include "dialogs/frmCombination.h"
#include "dialogs/frmNewSize.h"
#include "dialogs/frmPalette.h"
#include "filters/frmCustomFilter.h"
#include "platform/DesignFace.h"
#include "shell/frmAbout.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

using MakeDialog = std::function<std::unique_ptr<TwipDialog>(const QString& sFolder)>;

const QMap<QString, MakeDialog>& dialogMakers() {
    static const QMap<QString, MakeDialog> s_makers = {
        {"Choose New Size",
         [](const QString&) {
             auto p = std::make_unique<frmNewSize>();
             p->SetSize(24000, 16000);
             return std::unique_ptr<TwipDialog>(std::move(p));
         }},
        {"Image Combination",
         [](const QString&) {
             return std::unique_ptr<TwipDialog>(std::make_unique<frmCombination>(std::vector<CombinationSource>{
                 {1, QStringLiteral("a.bmp"), 24000, 16000}, {2, QStringLiteral("b.bmp"), 24000, 16000}}));
         }},
        {"Add Noise", [](const QString&) { return std::unique_ptr<TwipDialog>(std::make_unique<frmAddNoise>()); }},
        {"Choose Hue:", [](const QString&) { return std::unique_ptr<TwipDialog>(std::make_unique<frmColourise>()); }},
        {"Palette",
         [](const QString& sFolder) { return std::unique_ptr<TwipDialog>(std::make_unique<frmPalette>(sFolder)); }},
        {"Custom Filter",
         [](const QString&) { return std::unique_ptr<TwipDialog>(std::make_unique<frmCustomFilter>()); }},
        {"About Corvantis Image Processor",
         [](const QString&) { return std::unique_ptr<TwipDialog>(std::make_unique<frmAbout>()); }},
    };
    return s_makers;
}

bool faceExpected() {
    return !qEnvironmentVariableIsSet("TINTOREL_FONT_DIR") &&
           QFile::exists(QString::fromLatin1(kDesignFaceFolder) + QStringLiteral("/tahoma.ttf"));
}

}  // namespace

class TextFitTest : public QObject {
    Q_OBJECT
private slots:
    void designFaceWhenInstalled();
    void everyTextShowsWhole_data();
    void everyTextShowsWhole();
    void fontShrinksAtMostOnePoint_data();
    void fontShrinksAtMostOnePoint();
    void userNamesAreLeftOut();
    void longEntryIsElidedWithATooltip();
};

void TextFitTest::designFaceWhenInstalled() {
    QCOMPARE(DesignFaceFamily(), faceExpected() ? QString("Tahoma") : QString());
    const QFont cFont = DesignFont(8.25, true);
    QCOMPARE(cFont.pointSizeF(), 8.25);
    QVERIFY(cFont.bold());
    if (faceExpected()) QCOMPARE(QFontInfo(cFont).family(), QString("Tahoma"));
}

void TextFitTest::everyTextShowsWhole_data() {
    QTest::addColumn<QString>("caption");
    for (const QString& sCaption : dialogMakers().keys()) QTest::newRow(qPrintable(sCaption)) << sCaption;
}

void TextFitTest::everyTextShowsWhole() {
    QFETCH(QString, caption);
    MessageRecorder boxes;   // the palette chooser finds no palette file here
    QTemporaryDir cFolder;
    std::unique_ptr<TwipDialog> pDialog = dialogMakers().value(caption)(cFolder.path());
    QMap<QString, QRect> designed;
    for (const QWidget* p : pDialog->findChildren<QWidget*>()) designed.insert(p->objectName(), p->geometry());
    const QSize cSize = pDialog->size();
    pDialog->Load();

    QCOMPARE(pDialog->windowTitle(), caption);   // exactly its own caption
    const QStringList cut = ClippedTexts(*pDialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    const double dPoints = pDialog->font().pointSizeF();
    QVERIFY2(dPoints >= 8.25 - 1.0 && dPoints <= 8.25, qPrintable(QString::number(dPoints)));
    if (faceExpected()) {
        QCOMPARE(QFontInfo(pDialog->font()).family(), QString("Tahoma"));
        for (const QWidget* p : pDialog->findChildren<QWidget*>())
            QVERIFY2(QFontInfo(p->font()).family() == "Tahoma", qPrintable(p->objectName() + ": " + QFontInfo(p->font()).family()));
        for (const QWidget* p : pDialog->findChildren<QWidget*>())
            QCOMPARE(QFontInfo(p->font()).bold(), p->font().bold());   // the bold face where one is asked for
    }
    QCOMPARE(pDialog->size(), cSize);
    for (const QWidget* p : pDialog->findChildren<QWidget*>())
        if (!p->isWindow() && !p->objectName().isEmpty() && !p->objectName().startsWith("qt_"))
            QCOMPARE(p->geometry(), designed.value(p->objectName()));
}

// The palette's name is longer than its box can hold at any size near its laid-out one: the
// closed box cuts it with "…" and shows it whole as a tooltip; the list drops down wide
// enough for it.
void TextFitTest::longEntryIsElidedWithATooltip() {
    MessageRecorder boxes;
    QTemporaryDir cFolder;
    frmPalette cDialog(cFolder.path());
    cDialog.Load();
    auto* pList = control<ElidingList>(cDialog, "cboPalette");
    const QString sName = QStringLiteral("Internet Explorer 256 Colour Palette");
    QCOMPARE(pList->currentText(), sName);
    QVERIFY(pList->ShownText().endsWith(QChar(0x2026)));
    QVERIFY(sName.startsWith(pList->ShownText().chopped(1)));
    QCOMPARE(pList->toolTip(), sName);
    ElidingList cShort;   // an entry that fits: shown whole, no tooltip
    cShort.setGeometry(pList->geometry());
    cShort.addItem(QStringLiteral("Palette"));
    QCOMPARE(cShort.ShownText(), QString("Palette"));
    QCOMPARE(cShort.toolTip(), QString());
}

// A label 'width' pixels wide: the dialog keeps its design size while the text fits, shrinks
// no more than it must, and no more than a point when nothing fits.
void TextFitTest::fontShrinksAtMostOnePoint_data() {
    QTest::addColumn<double>("fraction");   // of the text's width at the laid-out size
    QTest::addColumn<bool>("smaller");
    QTest::addColumn<bool>("fits");
    QTest::newRow("room to spare") << 1.2 << false << true;
    QTest::newRow("a little short") << 0.96 << true << true;
    QTest::newRow("far too short") << 0.5 << true << false;
}

void TextFitTest::fontShrinksAtMostOnePoint() {
    QFETCH(double, fraction);
    QFETCH(bool, smaller);
    QFETCH(bool, fits);
    const QString sText = QStringLiteral("Internet Explorer 256 Colour Palette");
    QWidget cWindow;
    cWindow.setFont(DesignFont(8.25));
    auto* pLabel = new QLabel(sText, &cWindow);
    pLabel->setObjectName("lblText");
    auto* pTitle = new QLabel(QStringLiteral("T"), &cWindow);
    pTitle->setFont(DesignFont(20.25, true));   // a font of its own shrinks alike
    pTitle->setGeometry(0, 40, 100, 60);
    const int iWidth = static_cast<int>(QFontMetrics(cWindow.font()).horizontalAdvance(sText) * fraction);
    pLabel->setGeometry(0, 0, iWidth, 20);
    const double dSmaller = FitDialogFonts(cWindow);
    QCOMPARE(dSmaller > 0.0, smaller);
    QVERIFY(dSmaller <= 1.0);
    QCOMPARE(ClippedTexts(cWindow).isEmpty(), fits);
    QCOMPARE(pLabel->font().pointSizeF(), 8.25 - dSmaller);
    QCOMPARE(pTitle->font().pointSizeF(), 20.25 - dSmaller);
    QCOMPARE(pLabel->width(), iWidth);
    if (!fits) QCOMPARE(ClippedTexts(cWindow), QStringList{"lblText: " + sText});
    // Fitting again starts from the laid-out sizes, not from the shrunken ones.
    QCOMPARE(FitDialogFonts(cWindow), dSmaller);
}

void TextFitTest::userNamesAreLeftOut() {
    QWidget cWindow;
    auto* pLabel = new QLabel(QStringLiteral("a file title far too long for its box"), &cWindow);
    pLabel->setGeometry(0, 0, 20, 20);
    QCOMPARE(ClippedTexts(cWindow).size(), 1);
    MarkUserText(pLabel);
    QVERIFY(ClippedTexts(cWindow).isEmpty());
    pLabel->hide();
    QVERIFY(ClippedTexts(cWindow).isEmpty());
}

int RunTextFitTests(int argc, char** argv) {
    TextFitTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "TextFit_test.moc"
