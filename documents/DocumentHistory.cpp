/*
 * Keeps a document's undo steps, each holding a whole picture to swap with the document's. Begin's
 * copy waits in m_cPending until Commit moves it into a step or Revert swaps it back. Undo and
 * redo go through the stack, whose steps call back into Exchange and Forget to keep the shared
 * budget's sizes right. Fitting that budget can lead to ReleaseOldestStep, which rebuilds the
 * stack, so it is done after the stack's own call has returned.
 */
#include "documents/DocumentHistory.h"

#include <utility>
#include <vector>

#include "documents/PictureStep.h"
#include "engine/cImageProcessDIB.h"

namespace tintorel {

DocumentHistory::DocumentHistory(HistoryBudget& cBudget, Exchanger fnExchange, QObject* pParent)
    : QObject(pParent), m_cBudget(cBudget), m_fnExchange(std::move(fnExchange)) {
    const auto notify = [this] {
        // A rebuild moves the index many times; it stays quiet and notifies once at its end.
        if (!m_bRebuilding) Notify();
    };
    connect(&m_cStack, &QUndoStack::indexChanged, this, notify);
    connect(&m_cStack, &QUndoStack::cleanChanged, this, notify);
}

DocumentHistory::~DocumentHistory() {
    m_bRebuilding = true;   // nothing to tell anyone any more
    m_cStack.clear();
}

bool DocumentHistory::Begin(const cDIBSection& cPicture) {
    if (!cPicture.HasPixels() || !m_cPending.Create(cPicture.Width(), cPicture.Height())) {
        m_cPending.ClearUp();
        return false;
    }
    CopyBuffer(cPicture, m_cPending, m_iCopyThreads);
    return true;
}

void DocumentHistory::Commit(const QString& sName) {
    if (!Pending()) return;
    // Read now, because the next line moves the picture away.
    const std::size_t uBytes = m_cPending.ByteSize();
    StepContent tContent{sName, std::move(m_cPending), 0};
    tContent.uBudgetEntry = m_cBudget.Add(*this, uBytes);
    // The push drops the undone steps above the present one, and the step starts done.
    m_cStack.push(new PictureStep(*this, std::move(tContent)));
    m_cBudget.Fit();
}

void DocumentHistory::Revert(cDIBSection& cPicture) {
    if (!Pending()) return;
    std::swap(cPicture, m_cPending);
    m_cPending.ClearUp();
}

void DocumentHistory::Undo() {
    m_cStack.undo();
    m_cBudget.Fit();   // outside the stack's call: making room may rebuild the stack
}

void DocumentHistory::Redo() {
    m_cStack.redo();
    m_cBudget.Fit();
}

void DocumentHistory::Exchange(cDIBSection& cOther, std::uint64_t uBudgetEntry) {
    m_fnExchange(cOther);
    // cOther now holds what was the document's picture, whose size may differ.
    m_cBudget.Resize(uBudgetEntry, cOther.ByteSize());
}

void DocumentHistory::Forget(std::uint64_t uBudgetEntry) {
    if (uBudgetEntry != 0) m_cBudget.Remove(uBudgetEntry);
}

bool DocumentHistory::ReleaseOldestStep() {
    const int iCount = m_cStack.count();
    const int iIndex = m_cStack.index();
    // The last remaining step is kept however large it is, and an undone bottom step cannot go.
    if (iCount < 2 || iIndex < 1) return false;
    // Read before clear(), which sets the clean index to 0.
    const int iClean = m_cStack.cleanIndex();
    std::vector<StepContent> kept;
    for (int i = 1; i < iCount; ++i)
        kept.push_back(static_cast<PictureStep*>(const_cast<QUndoCommand*>(m_cStack.command(i)))->Take());
    m_bRebuilding = true;
    m_cStack.clear();   // the bottom step goes with its picture; the others are empty now
    const int iKept = static_cast<int>(kept.size());
    std::vector<PictureStep*> steps;
    for (int i = 0; i < iKept; ++i) {
        auto* pStep = new PictureStep(*this, std::move(kept[static_cast<std::size_t>(i)]));
        steps.push_back(pStep);
        m_cStack.push(pStep);
        // setClean marks the present index, so it is called just when enough steps are back. With
        // 5 steps, index 3 and clean index 2, the mark is set after the first push; the last two
        // of the 4 kept steps are then marked undone and the index becomes 2.
        if (i + 1 == iClean - 1) m_cStack.setClean();
    }
    // The steps the document was before stay undone: only their marks move, no picture.
    for (int i = iIndex - 1; i < iKept; ++i) steps[static_cast<std::size_t>(i)]->MarkUndone();
    m_cStack.setIndex(iIndex - 1);
    // The 0 left by clear() is right for a clean index of 1, but not for 0, whose picture is gone,
    // or -1.
    if (iClean <= 0) m_cStack.resetClean();
    m_bRebuilding = false;
    Notify();
    return true;
}

void DocumentHistory::Notify() {
    emit Changed();
    const bool bClean = m_cStack.isClean();
    if (bClean == m_bWasClean) return;
    m_bWasClean = bClean;
    emit CleanChanged(bClean);
}

}  // namespace tintorel
