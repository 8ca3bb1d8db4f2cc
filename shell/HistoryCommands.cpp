/*
 * Adds the undo, redo and repeat actions to the menus and keeps their captions and enabled states
 * current. Undo and Redo follow the active window: Follow moves the connection to that document's
 * history, whose changes call Update. Repeat rests instead on m_tLast, which is shared by all
 * watched documents. Triggered actions reach a document through OnActive, which asks the main
 * window for the active image at that moment.
 */
#include "shell/HistoryCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "documents/PictureStep.h"
#include "documents/frmImage.h"
#include "shell/mfrmMain.h"

namespace tintorel {
namespace {

// A caption with a name after it; the name's own "&" shows as itself.
QString captionWith(const QString& sCaption, const QString& sName) {
    if (sName.isEmpty()) return sCaption;
    QString sShown = sName;
    // In a menu text a single "&" marks the shortcut letter, so the name "Black & White" after
    // "&Undo" becomes "&Undo Black && White".
    sShown.replace(u'&', QStringLiteral("&&"));
    return sCaption + u' ' + sShown;
}

// A new action at the top of a menu, with a separator below it.
QAction* topAction(QMenu* pMenu, QAction* pBefore, const char* sName, const QString& sCaption) {
    auto* pAction = new QAction(sCaption, pMenu);
    pAction->setObjectName(sName);
    pMenu->insertAction(pBefore, pAction);
    return pAction;
}

}  // namespace

HistoryCommands::HistoryCommands(mfrmMain& cMain, QMenu* pEditMenu, QMenu* pImageMenu)
    : QObject(&cMain), m_cMain(cMain) {
    // Taken before anything is inserted, this stays the anchor: Undo, Redo and the separator each
    // go directly above it and so keep the order of the calls. In an empty menu it is null, and Qt
    // then appends instead.
    QAction* pEditFirst = pEditMenu->actions().value(0);
    m_pUndo = topAction(pEditMenu, pEditFirst, "mnuEditUndo", QStringLiteral("&Undo"));
    m_pUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_pRedo = topAction(pEditMenu, pEditFirst, "mnuEditRedo", QStringLiteral("&Redo"));
    m_pRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    pEditMenu->insertSeparator(pEditFirst);
    QAction* pImageFirst = pImageMenu->actions().value(0);
    m_pRepeat = topAction(pImageMenu, pImageFirst, "mnuImageRepeat", QStringLiteral("R&epeat"));
    m_pRepeat->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    pImageMenu->insertSeparator(pImageFirst);

    connect(m_pUndo, &QAction::triggered, this, [this] { OnActive([](frmImage& c) { c.Undo(); }); });
    connect(m_pRedo, &QAction::triggered, this, [this] { OnActive([](frmImage& c) { c.Redo(); }); });
    connect(m_pRepeat, &QAction::triggered, this, [this] {
        if (!m_tLast) return;
        const OperationCall tLast = *m_tLast;   // the run replaces m_tLast with its own
        OnActive([&](frmImage& c) { c.Repeat(tLast); });
    });
    connect(m_cMain.MdiArea(), &QMdiArea::subWindowActivated, this, &HistoryCommands::Follow);
    // No history is followed and no operation has run yet, so all three actions start disabled.
    Update();
}

void HistoryCommands::Watch(frmImage& cImage) {
    connect(&cImage, &frmImage::OperationApplied, this, [this](const OperationCall& tLast) {
        // An operation run on one document can thus be repeated on another that is active later.
        m_tLast = tLast;
        Update();
    });
}

template <class Fn>
void HistoryCommands::OnActive(Fn&& fn) {
    // The busy check comes first, so fn never runs on a document while the main window refuses.
    if (m_cMain.RefusedWhileBusy()) return;
    frmImage* pImage = nullptr;
    if (m_cMain.GetActiveImage(pImage)) fn(*pImage);
}

void HistoryCommands::Follow(QMdiSubWindow* pWindow) {
    // No active window (the focus went to a dialog, or every window closed) leaves the menu
    // showing the document that was active while it is open.
    if (pWindow == nullptr && m_pWindow && m_cMain.MdiArea()->subWindowList().contains(m_pWindow)) return;
    // Without this, going from one document to another and back would connect the first one twice,
    // and documents left behind would still call Update.
    if (m_pHistory) disconnect(m_pHistory, nullptr, this, nullptr);
    // The cast gives null for no window and for one that is not a frmImage; Undo and Redo are then
    // disabled and lose their step names.
    auto* pImage = qobject_cast<frmImage*>(pWindow);
    m_pWindow = pWindow;
    m_pHistory = pImage != nullptr ? &pImage->History() : nullptr;
    if (m_pHistory) connect(m_pHistory, &DocumentHistory::Changed, this, &HistoryCommands::Update);
    Update();
}

void HistoryCommands::Update() {
    // The QPointer turns null once the history is destroyed, so each use below tests for it.
    const DocumentHistory* pHistory = m_pHistory.data();
    m_pUndo->setEnabled(pHistory != nullptr && pHistory->CanUndo());
    m_pUndo->setText(captionWith(QStringLiteral("&Undo"), pHistory != nullptr ? pHistory->UndoText() : QString()));
    m_pRedo->setEnabled(pHistory != nullptr && pHistory->CanRedo());
    m_pRedo->setText(captionWith(QStringLiteral("&Redo"), pHistory != nullptr ? pHistory->RedoText() : QString()));
    // Depends only on an operation having run, not on an open document; with none active, OnActive
    // does nothing.
    m_pRepeat->setEnabled(m_tLast.has_value());
    m_pRepeat->setText(captionWith(QStringLiteral("R&epeat"), m_tLast ? StepName(m_tLast->Operation()) : QString()));
}

}  // namespace tintorel
