#include "Workbench.h"

#include <QLabel>

#include "host/qt/QtPictureLoader.h"
#include "shell/StatusStrip.h"

namespace tintorel::test {

Workbench::Workbench() : main(std::make_unique<mfrmMain>(dialogs)) {
    dialogs.fnLoadedCount = [this] { return main->LoadedWindowCount(); };
    main->MDIForm_Load();
    QVERIFY(QTest::qWaitForWindowExposed(main.get()));
}

Workbench::~Workbench() = default;

// Returns the newest document only if the count grew, so a cancelled or failed open gives nullptr.
// The chooser's queue should be empty beforehand, since an earlier path would be taken first.
frmImage* Workbench::Open(const QString& sPath) {
    const int iBefore = static_cast<int>(main->Documents().size());
    chooser.paths.push_back(sPath);
    Trigger("mnuFile(0)");
    return static_cast<int>(main->Documents().size()) > iBefore ? main->Documents().back() : nullptr;
}

QAction* Workbench::Item(const QString& sName) const { return main->findChild<QAction*>(sName); }

void Workbench::Trigger(const QString& sName) const {
    QAction* pAction = Item(sName);
    if (pAction == nullptr) qFatal("no menu item %s", qPrintable(sName));
    pAction->trigger();
}

QString Workbench::StatusText() const { return main->Status()->lblStatus()->text(); }
QString Workbench::ImageText() const { return main->Status()->lblImage()->text(); }
QString Workbench::SizeText() const { return main->Status()->lblSize()->text(); }

void PrepareWorkbenchTests() {
    UseTemporaryStores();
    hostqt::InstallQtPictureLoader();
}

}  // namespace tintorel::test
