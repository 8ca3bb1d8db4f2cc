// frmImage's history: the steps its operations take, undo, redo and repeat, and the changed
// state that follows the history's clean state.

#include <utility>

#include "documents/ImageView.h"
#include "documents/PictureStep.h"
#include "documents/SharedHistoryBudget.h"
#include "documents/frmImage.h"

namespace tintorel {

void frmImage::PrepareOperations() {
    m_pRun = std::make_unique<BackgroundOperation>(m_cImage, m_cRelay);
    m_pHistory = std::make_unique<DocumentHistory>(SharedHistoryBudget(),
                                                   [this](cDIBSection& cOther) { ExchangePicture(cOther); });
    connect(m_pHistory.get(), &DocumentHistory::CleanChanged, this, [this](bool bClean) {
        setWindowModified(!bClean);
        emit DirtyChanged(!bClean);
    });
    connect(m_pHistory.get(), &DocumentHistory::Changed, this, [this] { emit ChangedStateMoved(Dirty()); });
}

bool frmImage::Dirty() const { return !m_pHistory->IsClean(); }

void frmImage::Undo() {
    std::int32_t lError = 0;
    if (!RefusedWhileRunning(lError)) m_pHistory->Undo();
}

void frmImage::Redo() {
    std::int32_t lError = 0;
    if (!RefusedWhileRunning(lError)) m_pHistory->Redo();
}

void frmImage::Repeat(const OperationCall& call) {
    // A resample says in its own words why a size cannot be made.
    if (const auto* pSize = std::get_if<SizeParams>(&call.Params()))
        Resample(pSize->lWidth, pSize->lHeight);
    else
        RunOperation(call);
}

bool frmImage::BeginStep(std::int32_t& lError, std::string& sError) {
    if (m_pHistory->Begin(m_cDIB)) return true;
    lError = 0;
    sError = "There is not enough memory to keep the picture as it is, so the operation was not run.";
    return false;
}

void frmImage::CommitStep(const OperationCall& call) {
    m_pHistory->Commit(StepName(call.Operation()));
    emit OperationApplied(call);
}

void frmImage::RevertStep() {
    m_pHistory->Revert(m_cDIB);
    MatchWorkBuffer();
    Render();
}

void frmImage::ExchangePicture(cDIBSection& cOther) {
    const bool bResized = cOther.Width() != m_cDIB.Width() || cOther.Height() != m_cDIB.Height();
    std::swap(m_cDIB, cOther);
    MatchWorkBuffer();
    Render();
    if (bResized) m_pView->LayOutScrollBars();
}

// The work buffer is scratch of the picture's size: after an exchange across a resample it
// is made again at the size the picture now has.
void frmImage::MatchWorkBuffer() {
    if (m_cDIBBuffer.HasPixels() && m_cDIBBuffer.Width() == m_cDIB.Width() && m_cDIBBuffer.Height() == m_cDIB.Height())
        return;
    m_cDIBBuffer.Create(m_cDIB.Width(), m_cDIB.Height());
}

}  // namespace tintorel
