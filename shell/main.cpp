// tintorel: the workbench.

#include <cstdio>
#include <memory>

#include <QApplication>
#include <QScreen>
#include <QTimer>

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
#include "shell/CommandLine.h"
#include "shell/SessionRecovery.h"
#include "shell/StartupFiles.h"
#include "shell/TerminationWatcher.h"
#include "shell/mfrmMain.h"

int main(int argc, char* argv[]) {
    tintorel::host::IgnoreFileSizeSignal();   // a save past the file-size limit fails with a message
    // Help and the version need no display, so they come before the application is made.
    using Action = tintorel::CommandLine::Action;
    const Action eAsked = tintorel::ParseCommandLine(argc, argv, true).eAction;
    if (eAsked == Action::kHelp || eAsked == Action::kVersion) {
        std::fputs((eAsked == Action::kHelp ? tintorel::UsageText() : tintorel::VersionText()).c_str(), stdout);
        return 0;
    }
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
    // What is left once Qt has taken its own options.
    const tintorel::CommandLine cLine = tintorel::ParseCommandLine(argc, argv);
    if (cLine.eAction == Action::kBadOption) {
        std::fprintf(stderr, "tintorel: unknown option %s\n%s", cLine.sBadOption.c_str(), tintorel::UsageText().c_str());
        return 2;
    }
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
    tintorel::SessionRecovery cRecovery(cMain);
    tintorel::TerminationWatcher cWatcher;
    QObject::connect(&cWatcher, &tintorel::TerminationWatcher::terminationRequested, &cMain,
                     [&cMain](int) { cMain.Terminate(); });
    cMain.MDIForm_Load();
    // Once the window is up, so that a file's message has it to stand on.
    QTimer::singleShot(0, &cMain, [&cMain, &cLine, &cRecovery] {
        cRecovery.OfferRestore();
        tintorel::OpenStartupFiles(cMain, cLine.files);
    });
    return QApplication::exec();
}
