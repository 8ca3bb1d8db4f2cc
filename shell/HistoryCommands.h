#pragma once

#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/OperationTable.h"

class QAction;
class QMdiSubWindow;
class QMenu;

namespace tintorel {

class DocumentHistory;
class frmImage;
class mfrmMain;

// The history's commands: Edit > Undo and Redo at the top of the Edit menu, and Image >
// Repeat at the top of the Image menu, each followed by a separator. Undo and Redo name the
// active document's step ("&Undo Soften") and are enabled only when it has one to take;
// Repeat names the last operation run on any picture and is enabled once one has run. While
// an operation runs, each says so instead of acting.
class HistoryCommands : public QObject {
    Q_OBJECT
public:
    HistoryCommands(mfrmMain& cMain, QMenu* pEditMenu, QMenu* pImageMenu);

    // Keeps track of the operations run on a new document.
    void Watch(frmImage& cImage);

    QAction* UndoAction() const { return m_pUndo; }
    QAction* RedoAction() const { return m_pRedo; }
    QAction* RepeatAction() const { return m_pRepeat; }
    const std::optional<OperationCall>& Last() const { return m_tLast; }

private:
    void Follow(QMdiSubWindow* pWindow);
    void Update();
    template <class Fn>
    void OnActive(Fn&& fn);

    mfrmMain& m_cMain;
    QAction* m_pUndo;
    QAction* m_pRedo;
    QAction* m_pRepeat;
    // The active document's window and history; the history goes first when it closes.
    QPointer<QMdiSubWindow> m_pWindow;
    QPointer<DocumentHistory> m_pHistory;
    std::optional<OperationCall> m_tLast;
};

}  // namespace tintorel
