#pragma once

#include <cstdint>
#include <functional>

#include <QObject>
#include <QString>
#include <QUndoStack>

#include "documents/HistoryBudget.h"
#include "pixel/cDIBSection.h"

namespace tintorel {

// A document's undo history: a QUndoStack of picture steps, its clean index standing for the
// picture last saved or opened, and its share of the memory budget of all histories.
//
// An operation becomes a step in three moves: Begin copies the picture as it is (the one copy
// a step costs), then either Commit keeps that copy as a new step once the operation has
// succeeded, or Revert puts it back into the picture after a failure or a cancel, so the
// picture is again exactly what it was.
//
// When the budget takes the oldest step, the stack is rebuilt from the steps that remain
// (QUndoStack cannot drop its bottom command): the picture before that step is gone, and a
// clean state that stood there can no longer be reached, so the document stays changed.
class DocumentHistory : public QObject, public HistoryBudget::Owner {
    Q_OBJECT
public:
    // Swaps the document's picture with cOther and shows the result.
    using Exchanger = std::function<void(cDIBSection& cOther)>;

    DocumentHistory(HistoryBudget& cBudget, Exchanger fnExchange, QObject* pParent = nullptr);
    ~DocumentHistory() override;

    // False (and nothing kept) when there is no memory for the copy.
    bool Begin(const cDIBSection& cPicture);
    // The threads Begin's copy is split over (0, as at first: one per core).
    void SetCopyThreads(int iThreads) { m_iCopyThreads = iThreads; }
    bool Pending() const { return m_cPending.HasPixels(); }
    void Commit(const QString& sName);
    void Revert(cDIBSection& cPicture);

    bool CanUndo() const { return m_cStack.canUndo(); }
    bool CanRedo() const { return m_cStack.canRedo(); }
    QString UndoText() const { return m_cStack.undoText(); }
    QString RedoText() const { return m_cStack.redoText(); }
    void Undo();
    void Redo();
    int Count() const { return m_cStack.count(); }
    int Index() const { return m_cStack.index(); }

    // The present picture is the one last saved or opened.
    bool IsClean() const { return m_cStack.isClean(); }
    void SetClean() { m_cStack.setClean(); }
    // No state of the history is the saved one: the document is changed until it is saved.
    void ResetClean() { m_cStack.resetClean(); }

    const QUndoStack& Stack() const { return m_cStack; }

    // HistoryBudget::Owner: the bottom step goes while the document is past it.
    bool ReleaseOldestStep() override;

    // For the steps: swaps the picture with the one a step keeps, and the budget learns its
    // new size; and a step's budget entry is given up.
    void Exchange(cDIBSection& cOther, std::uint64_t uBudgetEntry);
    void Forget(std::uint64_t uBudgetEntry);

signals:
    // Something the Edit menu shows moved: a step taken, undone, redone or released.
    void Changed();
    // The document became changed (false) or unchanged (true).
    void CleanChanged(bool bClean);

private:
    void Notify();

    HistoryBudget& m_cBudget;
    Exchanger m_fnExchange;
    cDIBSection m_cPending;
    bool m_bRebuilding = false;
    bool m_bWasClean = true;
    int m_iCopyThreads = 0;
    QUndoStack m_cStack;   // last: its steps reach back into the members above as they go
};

}  // namespace tintorel
