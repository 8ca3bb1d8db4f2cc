#pragma once

// A main window with every stand-in installed, for tests that drive the real windows.

#include <memory>

#include <QAction>
#include <QMdiArea>
#include <QTest>

#include "StandIns.h"
#include "documents/frmImage.h"
#include "shell/mfrmMain.h"

namespace tintorel::test {

struct Workbench {
    Workbench();
    ~Workbench();

    // Opens a file through File > Open with the chooser answering sPath; the new document
    // or nullptr.
    frmImage* Open(const QString& sPath);
    frmImage* Active() const { return qobject_cast<frmImage*>(main->MdiArea()->currentSubWindow()); }
    // A menu item by its name: "mnuFile(0)", or "op:soften" for an entry of the operation table.
    QAction* Item(const QString& sName) const;
    void Trigger(const QString& sName) const;
    QString StatusText() const;
    QString ImageText() const;
    QString SizeText() const;

    MessageBoxStandIn boxes;
    FileChooserStandIn chooser;
    ClipboardStandIn clipboard;
    PrintStandIn print;
    DialogStandIns dialogs;
    std::unique_ptr<mfrmMain> main;
};

// Installs the Qt picture loader once and the temporary stores.
void PrepareWorkbenchTests();

}  // namespace tintorel::test
