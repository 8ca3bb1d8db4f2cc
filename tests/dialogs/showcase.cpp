// Opens the workbench on two pictures and shows each dialog from its menu, saving a
// screenshot of the screen while it is open: the pictures in docs/screenshots/ come from
// here. Run under a display (xvfb-run) with the output folder as the argument.

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "shell/DialogFactoryImpl.h"
#include "dialogs/frmColourise.h"
#include "engine/OperationTable.h"
#include "host/qt/QtMessageBoxes.h"
#include "host/qt/QtPictureLoader.h"
#include "shell/ApplicationName.h"
#include "shell/mfrmMain.h"

namespace {

// Paints two sample pictures, opens them in the main window and, once the event loop runs, goes
// through the dialogs one after another, grabbing the screen for each. Every dialog is prepared,
// shot and closed by timers armed before its menu command starts, so they fire inside the modal
// dialog's own event loop. When the last one has closed, the application exits.
QString writePicture(const QTemporaryDir& cDir, const QString& sName, int iWidth, int iHeight, int iSeed) {
    // The seed only shifts colours: the top of the sky is (40, 90, 180) for seed 0 and (70, 90,
    // 180) for seed 1. Positions scale with the size, so at 360 x 260 the sun is centred at (270,
    // 65) with radius 32.
    QImage cImage(iWidth, iHeight, QImage::Format_RGB888);
    QPainter cPainter(&cImage);
    QLinearGradient cSky(0, 0, 0, iHeight);
    cSky.setColorAt(0, QColor(40 + iSeed * 30, 90, 180));
    cSky.setColorAt(1, QColor(250, 200 - iSeed * 40, 120));
    cPainter.fillRect(cImage.rect(), cSky);
    cPainter.setPen(Qt::NoPen);
    cPainter.setBrush(QColor(255, 240, 150));
    cPainter.drawEllipse(QPoint(iWidth * 3 / 4, iHeight / 4), iHeight / 8, iHeight / 8);
    cPainter.setBrush(QColor(30, 70 + iSeed * 40, 40));
    cPainter.drawPolygon(QPolygon({{0, iHeight}, {iWidth / 3, iHeight / 2}, {iWidth * 2 / 3, iHeight * 3 / 4},
                                   {iWidth, iHeight / 3}, {iWidth, iHeight}}));
    cPainter.end();
    const QString sPath = cDir.filePath(sName);
    cImage.save(sPath, "BMP");
    return sPath;
}

// Sends only a press, straight to the widget and handled before the call returns; no release
// follows.
void click(QWidget* pTarget, QPoint cAt) {
    QMouseEvent cPress(QEvent::MouseButtonPress, cAt, pTarget->mapToGlobal(cAt), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(pTarget, &cPress);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tintorel::NameApplication();
    const QString sOut = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(sOut);
    QTemporaryDir cDir;
    // Set before the factory and main window are made, so that they start with a settings path in
    // the new temporary folder.
    qputenv("TINTOREL_SETTINGS", QFile::encodeName(cDir.filePath("settings.sqlite")));
    tintorel::hostqt::InstallQtPictureLoader();
    tintorel::hostqt::InstallQtMessageBoxes();

    // Declared before cMain, which is built on a reference to it, so the factory is destroyed
    // after the window.
    std::unique_ptr<tintorel::DialogFactory> pDialogs = tintorel::MakeDialogFactory();
    tintorel::mfrmMain cMain(*pDialogs);
    cMain.resize(960, 680);
    cMain.move(0, 0);
    cMain.MDIForm_Load();
    cMain.OpenImageFile(writePicture(cDir, "hills.bmp", 360, 260, 0));
    cMain.OpenImageFile(writePicture(cDir, "dusk.bmp", 300, 220, 1));

    const auto shoot = [&](const QString& sName) {
        // Pending paints are handled first. The grab covers the screen, and the crop matches the
        // window's 960 x 680 at (0, 0), so a dialog outside that area would be cut off.
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).copy(0, 0, 960, 680).save(sOut + "/" + sName + ".png");
    };
    // Opens a dialog from its menu command; while it shows, prepares it, shoots and closes it.
    const auto show = [&](const char* sOperation, const QString& sName, std::function<void(QWidget*)> fnPrepare) {
        // sName and fnPrepare are copied because the timer fires later than this line. If no modal
        // dialog is up after 800 ms, no picture is saved under that name.
        QTimer::singleShot(800, &cMain, [&, sName, fnPrepare] {
            QWidget* pDialog = QApplication::activeModalWidget();
            if (pDialog == nullptr) return;
            if (fnPrepare) fnPrepare(pDialog);
            // The further 400 ms let the dialog repaint after its preparation. With pDialog as
            // context, the shot is dropped if the dialog is destroyed first.
            QTimer::singleShot(400, pDialog, [&, sName, pDialog] {
                shoot(sName);
                pDialog->close();
            });
        });
        // A null operation stands for the About box, opened through the Help menu's handler
        // instead of the operation table.
        if (sOperation != nullptr)
            cMain.RunMenuOperation(*tintorel::findOperation(sOperation));
        else
            cMain.mnuHelp_Click(2);
    };

    QTimer::singleShot(600, &cMain, [&] {
        shoot("main-window");
        show("resample", "new-size", {});
        show("noise", "add-noise", {});
        show("colourise", "colourise", [](QWidget* p) { click(p->findChild<QWidget*>("picHue"), QPoint(150, 8)); });
        show("palette", "palette", {});
        show("combine", "combination", {});
        show("kernel", "custom-filter", [](QWidget* p) {
            auto* pBase = p->findChild<QComboBox*>("cboBaseOn");
            pBase->setCurrentIndex(6);
            // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it
            // is raised by hand for whatever listens to it.
            emit pBase->activated(6);
        });
        show(nullptr, "about", {});
        QApplication::exit(0);
    });
    return QApplication::exec();
}
