// The main window while an operation runs in the background: commands that act on pictures
// are refused, and Esc or the status strip's Cancel button stops the operation.

#include <QAction>
#include <QPushButton>

#include "documents/BackgroundOperation.h"
#include "shell/StatusStrip.h"
#include "shell/mfrmMain.h"

namespace tintorel {

void mfrmMain::BuildCancelCommand() {
    auto* pCancel = new QAction(this);
    pCancel->setObjectName("cancelOperation");
    pCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    pCancel->setShortcutContext(Qt::WindowShortcut);
    addAction(pCancel);
    connect(pCancel, &QAction::triggered, this, &mfrmMain::CancelOperation);
    connect(m_pStatus->cmdCancel(), &QPushButton::clicked, this, &mfrmMain::CancelOperation);
}

void mfrmMain::CancelOperation() {
    if (BackgroundOperation* pRun = BackgroundOperation::Current()) pRun->Cancel();
}

void mfrmMain::CancelOperationAndWait() {
    if (BackgroundOperation* pRun = BackgroundOperation::Current()) pRun->CancelAndWait();
}

bool mfrmMain::RefusedWhileBusy() {
    if (BackgroundOperation::Current() == nullptr) return false;
    SetStatus(QStringLiteral("Busy: press Esc to cancel."), QStringLiteral("#"), QStringLiteral("#"));
    return true;
}

void mfrmMain::SetBusy(bool bBusy) { m_pStatus->SetCancelShown(bBusy); }

}  // namespace tintorel
