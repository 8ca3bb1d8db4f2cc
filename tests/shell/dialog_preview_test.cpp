// The real parameter dialogs previewing on the active document's view: what the view shows
// while the dialog is open is what OK then gives, Cancel and unticking show the picture as it
// was, OK's result is the one it gives without a preview, the Preview check box's state is
// kept, the preview follows the part in view, and dialogs open beside the picture.

#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "StandIns.h"
#include "dialogs/PreviewCheckBox.h"
#include "documents/ImageView.h"
#include "documents/frmImage.h"
#include "host/core/random.h"
#include "host/qt/QtPictureLoader.h"
#include "shell/DialogFactoryImpl.h"
#include "shell/DialogPlacement.h"
#include "shell/mfrmMain.h"
#include "support/pictures.h"

using namespace tintorel;
using namespace tintorel::test;

namespace {

QString writePicture(const QTemporaryDir& cDir, int iWidth, int iHeight) {
    QImage cImage(iWidth, iHeight, QImage::Format_RGB888);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) cImage.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
    const QString sPath = cDir.filePath(QString("p%1x%2.bmp").arg(iWidth).arg(iHeight));
    if (!cImage.save(sPath, "BMP")) qFatal("cannot write the picture");
    return sPath;
}

// A control of the dialog by its name; a missing one ends the run with its name.
template <class T = QWidget>
T* child(QWidget& cDialog, const char* sName) {
    T* p = cDialog.findChild<T*>(QString::fromLatin1(sName));
    if (p == nullptr) qFatal("%s has no control %s", qPrintable(cDialog.windowTitle()), sName);
    return p;
}

// What the view shows of the picture's part in view (device pixels at zoom 1 are picture pixels).
QImage shownPart(const ImageView& cView) {
    const QRect part = cView.VisiblePictureRect();
    QImage c(part.size(), QImage::Format_RGB32);
    QPainter cPainter(&c);
    cPainter.translate(-part.topLeft());
    cView.picImage()->DrawDevicePixels(cPainter, part);
    return c;
}

// The operation run by itself on a copy of the picture, as the view shows it.
QImage resultOf(const cDIBSection& cPicture, const OperationCall& call) {
    cDIBSection cCopy = copyOf(cPicture), cWork = copyOf(cPicture);
    cImageProcessDIB cEngine;
    call.Run(OpTarget{cEngine, cCopy, cWork});
    return DisplayImage(cCopy);
}

struct Session {
    QTemporaryDir cDir;
    MessageBoxStandIn boxes;
    FileChooserStandIn chooser;
    std::unique_ptr<DialogFactory> pDialogs = MakeDialogFactory();
    mfrmMain cMain{*pDialogs};
    frmImage* pImage = nullptr;

    explicit Session(QSize picture) {
        cMain.MDIForm_Load();
        chooser.paths.push_back(writePicture(cDir, picture.width(), picture.height()));
        cMain.findChild<QAction*>("mnuFile(0)")->trigger();
        pImage = cMain.Documents().back();
        pImage->View()->SetZoom(1.0);
    }
    // Runs the operation's command, answering its dialog with fnAnswer while it shows.
    void Run(const char* sWord, const std::function<void(QWidget&)>& fnAnswer) {
        QTimer::singleShot(0, &cMain, [&] {
            QWidget* pDialog = QApplication::activeModalWidget();
            if (pDialog == nullptr) qFatal("the command showed no dialog");
            fnAnswer(*pDialog);
        });
        cMain.findChild<QAction*>(QStringLiteral("op:") + sWord)->trigger();
    }
};

// A dialog, how its values are changed, and the operation those values run.
struct PreviewCase {
    const char* sWord;
    std::function<void(QWidget&)> fnChange;
    OperationCall call;
};

PreviewCase previewCase(const QString& sKind) {
    if (sKind == "noise")
        return {"noise", [](QWidget& d) { QTest::keyClicks(child<QLineEdit>(d, "txtAmount"), "5"); },
                OperationCall(*findOperation("noise"), NoiseParams{205, false})};
    if (sKind == "hue")
        return {"colourise",
                [](QWidget& d) { QTest::mouseClick(child<QWidget>(d, "picHue"), Qt::LeftButton, {}, QPoint(120, 5)); },
                OperationCall(*findOperation("colourise"), HueParams{2.0f})};
    if (sKind == "palette")
        return {"palette", [](QWidget&) {}, OperationCall(*findOperation("palette"), PaletteParams{TINTOREL_PALETTE_FILE})};
    return {"kernel",
            [](QWidget& d) {
                auto* pBase = child<QComboBox>(d, "cboBaseOn");
                pBase->setCurrentIndex(6);   // "Sharpen"
                emit pBase->activated(6);
            },
            OperationCall(*findOperation("kernel"), StandardKernel(ToNumber(FilterType::Sharpen)))};
}

}  // namespace

class DialogPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void previewThenClose_data();
    void previewThenClose();
    void untickingShowsThePictureAndIsKept();
    void followsThePartInView();
    void besideThePicture_data();
    void besideThePicture();
};

void DialogPreviewTest::initTestCase() {
    UseTemporaryStores();
    hostqt::InstallQtPictureLoader();
}

void DialogPreviewTest::previewThenClose_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    for (const char* sKind : {"noise", "hue", "palette", "kernel"}) {
        QTest::newRow(qPrintable(QString("%1, OK").arg(sKind))) << QString(sKind) << true;
        QTest::newRow(qPrintable(QString("%1, Cancel").arg(sKind))) << QString(sKind) << false;
    }
}

// The whole picture in view: the preview shows the operation's result on it (noise with the
// draws the command then makes). OK gives that result, the one the command gives without a
// preview; Cancel shows the picture as it was at once.
void DialogPreviewTest::previewThenClose() {
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    Session s(QSize(64, 48));
    const PreviewCase c = previewCase(kind);
    const cDIBSection cBefore = copyOf(s.pImage->Picture());
    const QImage cOriginal = DisplayImage(cBefore);
    host::SeedRandom(31);
    const QImage cExpected = resultOf(cBefore, c.call);   // takes the stream the dialog's noise will take
    host::SeedRandom(31);
    ImageView* pView = s.pImage->View();
    s.Run(c.sWord, [&](QWidget& d) {
        QVERIFY(child<QCheckBox>(d, "chkPreview")->isChecked());
        c.fnChange(d);
        QTRY_VERIFY(shownPart(*pView) == cExpected);
        QVERIFY(SamePixels(s.pImage->Picture(), cBefore));   // the preview never changes the picture
        QTest::mouseClick(child<QPushButton>(d, ok ? "cmdOK" : "cmdCancel"), Qt::LeftButton);
        if (!ok) QVERIFY(!pView->picImage()->HasOverlay());
    });
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!pView->picImage()->HasOverlay());
    QCOMPARE(DisplayImage(s.pImage->Picture()), ok ? cExpected : cOriginal);
    QCOMPARE(shownPart(*pView), ok ? cExpected : cOriginal);
}

// Unticked, the picture shows as it is; ticked again, the preview comes back. The state is
// kept: the next dialog of that kind opens unticked, and previews nothing.
void DialogPreviewTest::untickingShowsThePictureAndIsKept() {
    Session s(QSize(40, 30));
    ImageView* pView = s.pImage->View();
    const QImage cOriginal = DisplayImage(s.pImage->Picture());
    s.Run("colourise", [&](QWidget& d) {
        auto* pBox = child<QCheckBox>(d, "chkPreview");
        QTRY_VERIFY(pView->picImage()->HasOverlay());
        QTest::mouseClick(pBox, Qt::LeftButton, {}, QPoint(6, pBox->height() / 2));
        QVERIFY(!pBox->isChecked());
        QVERIFY(!pView->picImage()->HasOverlay());
        QCOMPARE(shownPart(*pView), cOriginal);
        QTest::mouseClick(pBox, Qt::LeftButton, {}, QPoint(6, pBox->height() / 2));
        QTRY_VERIFY(pView->picImage()->HasOverlay());
        QTest::mouseClick(pBox, Qt::LeftButton, {}, QPoint(6, pBox->height() / 2));
        QTest::mouseClick(child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    QVERIFY(!StoredPreviewChoice("PreviewChooseHue"));
    QVERIFY(StoredPreviewChoice("PreviewAddNoise"));   // each dialog keeps its own
    s.Run("colourise", [&](QWidget& d) {
        QVERIFY(!child<QCheckBox>(d, "chkPreview")->isChecked());
        QTest::mouseClick(child<QWidget>(d, "picHue"), Qt::LeftButton, {}, QPoint(200, 5));
        QCoreApplication::processEvents();
        QVERIFY(!pView->picImage()->HasOverlay());
        auto* pBox = child<QCheckBox>(d, "chkPreview");
        QTest::mouseClick(pBox, Qt::LeftButton, {}, QPoint(6, pBox->height() / 2));
        QTest::mouseClick(child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
    QVERIFY(StoredPreviewChoice("PreviewChooseHue"));
}

// A picture larger than its window: the preview covers the part in view, and after a scroll
// the part now in view; a kernel's result there is exact, the kernel's border included.
void DialogPreviewTest::followsThePartInView() {
    Session s(QSize(700, 500));
    ImageView* pView = s.pImage->View();
    s.pImage->resize(300, 250);
    const PreviewCase c = previewCase("kernel");
    const QImage cExpected = resultOf(s.pImage->Picture(), c.call);
    s.Run(c.sWord, [&](QWidget& d) {
        c.fnChange(d);
        QTRY_VERIFY(shownPart(*pView) == cExpected.copy(pView->VisiblePictureRect()));
        pView->hscScroll()->setValue(pView->hscScroll()->maximum() / 2);
        pView->vscScroll()->setValue(pView->vscScroll()->maximum() / 2);
        const QRect part = pView->VisiblePictureRect();
        QVERIFY(part.left() > 0 && part.top() > 0);
        QTRY_VERIFY(shownPart(*pView) == cExpected.copy(part));
        QTest::mouseClick(child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
    });
}

void DialogPreviewTest::besideThePicture_data() {
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QSize>("dialog");
    QTest::addColumn<QPoint>("at");   // (-1, -1): nowhere
    const QSize d(200, 150);
    QTest::newRow("room on the right") << QRect(100, 100, 400, 300) << d << QPoint(508, 100);
    QTest::newRow("right too narrow: left") << QRect(300, 100, 900, 300) << d << QPoint(92, 100);
    QTest::newRow("neither side: below") << QRect(100, 100, 1150, 300) << d << QPoint(100, 408);
    QTest::newRow("below too low: above") << QRect(100, 300, 1150, 550) << d << QPoint(100, 142);
    QTest::newRow("kept on the screen") << QRect(100, 800, 400, 90) << d << QPoint(508, 750);
    QTest::newRow("no room anywhere") << QRect(50, 50, 1300, 800) << d << QPoint(-1, -1);
}

void DialogPreviewTest::besideThePicture() {
    QFETCH(QRect, picture);
    QFETCH(QSize, dialog);
    QFETCH(QPoint, at);
    const std::optional<QPoint> placed = BesidePicture(picture, dialog, QRect(0, 0, 1400, 900));
    QCOMPARE(placed.value_or(QPoint(-1, -1)), at);
}

QTEST_MAIN(DialogPreviewTest)
#include "dialog_preview_test.moc"
