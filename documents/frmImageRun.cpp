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

BackgroundOperation::Outcome frmImage::RunInBackground(const OperationInfo& op, const OpArgs& args, bool bStep) {
    m_cHost.SetBusy(true);
    return m_pRun->Run([this, &op, &args] { op.run(op, OpTarget{m_cImage, m_cDIB, m_cDIBBuffer}, args); },
                       [this, &op, &args, bStep](const BackgroundOperation::Outcome& tOutcome) {
                           SettleOperation(op, args, bStep, tOutcome);
                       },
                       {&m_cDIB, &m_cDIBBuffer, args.combine.pSource1, args.combine.pSource2});
}

void frmImage::SettleOperation(const OperationInfo& op, const OpArgs& args, bool bStep,
                               const BackgroundOperation::Outcome& tOutcome) {
    m_cHost.SetBusy(false);
    switch (tOutcome.eEnd) {
        case BackgroundOperation::End::Finished:
            // A change that is no step leaves no earlier state to return to.
            if (bStep) CommitStep(op, args);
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
