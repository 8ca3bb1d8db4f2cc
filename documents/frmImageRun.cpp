// frmImage's operations on a worker thread: starting one, settling how it ended, and
// cancelling it when the picture it works on goes away.

#include "documents/DocumentHost.h"
#include "documents/frmImage.h"

namespace tintorel {

bool frmImage::RefusedWhileRunning(std::int32_t& lError) {
    if (BackgroundOperation::Current() == nullptr) return false;
    m_cHost.SetStatus(QStringLiteral("Busy: press Esc to cancel."), QStringLiteral("#"), QStringLiteral("#"));
    lError = kNotRun;
    return true;
}

BackgroundOperation::Outcome frmImage::RunInBackground(const OperationCall& call, bool bStep) {
    m_cHost.SetBusy(true);
    // A combination reads its sources while it runs: closing one cancels it first.
    const auto* pCombine = std::get_if<CombineParams>(&call.Params());
    return m_pRun->Run([this, &call] { call.Run(OpTarget{m_cImage, m_cDIB, m_cDIBBuffer}); },
                       [this, &call, bStep](const BackgroundOperation::Outcome& tOutcome) {
                           SettleOperation(call, bStep, tOutcome);
                       },
                       {&m_cDIB, &m_cDIBBuffer, pCombine ? pCombine->pSource1 : nullptr,
                        pCombine ? pCombine->pSource2 : nullptr});
}

void frmImage::SettleOperation(const OperationCall& call, bool bStep, const BackgroundOperation::Outcome& tOutcome) {
    m_cHost.SetBusy(false);
    switch (tOutcome.eEnd) {
        case BackgroundOperation::End::Finished:
            // A change that is no step leaves no earlier state to return to.
            if (bStep) CommitStep(call);
            else m_pHistory->ResetClean();
            Render();
            return;
        case BackgroundOperation::End::Failed:
            // The engine checks before it writes: the picture is as it was, only the bar is left.
            if (bStep) RevertStep();
            m_cHost.SetShowProgress(false);
            return;
        case BackgroundOperation::End::Cancelled:
            if (bStep) RevertStep();
            m_cHost.SetShowProgress(false);
            m_cHost.SetStatus(QStringLiteral("Cancelled."), QStringLiteral("#"), QStringLiteral("#"));
            return;
    }
}

void frmImage::StopOperationOnPicture() {
    BackgroundOperation* pRun = BackgroundOperation::Current();
    if (pRun != nullptr && (pRun == m_pRun.get() || pRun->Uses(&m_cDIB))) pRun->CancelAndWait();
}

}  // namespace tintorel
