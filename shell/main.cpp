// tintorel: the workbench.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QScreen>

#include "host/core/gdi.h"
#include "host/core/pending_temp_files.h"
#include "host/core/random.h"
#include "host/qt/QtClipboard.h"
#include "host/qt/QtMessageBoxes.h"
#include "host/qt/QtPictureLoader.h"
#include "host/qt/QtShell.h"
#include "shell/DialogFactoryImpl.h"
#include "shell/ApplicationName.h"
#include "shell/BrowserOpener.h"
#include "dialogs/DialogFactory.h"
#include "shell/TerminationWatcher.h"
#include "shell/mfrmMain.h"

int main(int argc, char* argv[]) {
    tintorel::host::IgnoreFileSizeSignal();   // a save past the file-size limit fails with a message
    // Without a display Qt would abort with a message about plugins; say what to do instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("tintorel: there is no display to open the workbench on (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "  Start it from a desktop session, or on a virtual screen:  xvfb-run -a ./run\n"
                   "  tintorel-batch needs no display:  build/bin/tintorel-batch --help\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    tintorel::NameApplication();
    // Wayland desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.corvantis.Tintorel"));

    tintorel::host::SeedRandomFromTimeOfDay();
    if (const QScreen* pScreen = QGuiApplication::primaryScreen()) tintorel::host::SetScreenBitsPerPixel(pScreen->depth());
    tintorel::hostqt::InstallQtPictureLoader();
    tintorel::hostqt::InstallQtMessageBoxes();
    tintorel::hostqt::InstallQtClipboard();

    std::unique_ptr<tintorel::DialogFactory> pDialogs = tintorel::MakeDialogFactory();
    tintorel::mfrmMain cMain(*pDialogs);
    tintorel::hostqt::SetShellOpener(&cMain.Browser());
    tintorel::TerminationWatcher cWatcher;
    QObject::connect(&cWatcher, &tintorel::TerminationWatcher::terminationRequested, &cMain,
                     [&cMain](int) { cMain.Terminate(); });
    cMain.MDIForm_Load();
    return QApplication::exec();
}
