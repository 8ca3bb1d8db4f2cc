/*
 * Carries out an operation's work on a worker thread while Run waits in a local event loop. The
 * marshal posts the engine's events to the GUI thread, and the worker's last post calls EndRun. A
 * cancel that cannot wait for that post calls EndRun directly, and whichever call comes first
 * settles the run. The flags are plain bools for the GUI thread alone; the outcome is the worker's
 * until it has been joined.
 */
#include "documents/BackgroundOperation.h"

#include <algorithm>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace tintorel {
namespace {

BackgroundOperation* g_pCurrent = nullptr;

}  // namespace

BackgroundOperation::BackgroundOperation(cImageProcessDIB& cEngine, cImageProcessDIBEvents& cRelay, QObject* pParent)
    : QObject(pParent), m_cEngine(cEngine), m_cRelay(cRelay) {}

BackgroundOperation::~BackgroundOperation() {
    // This may still call the settle function and use the engine, so both must outlive this
    // object.
    if (!m_bEnded) CancelAndWait();
}

BackgroundOperation* BackgroundOperation::Current() { return g_pCurrent; }

bool BackgroundOperation::Uses(const void* pPicture) const {
    return !m_bEnded && std::find(m_inUse.begin(), m_inUse.end(), pPicture) != m_inUse.end();
}

template <class Fn>
void BackgroundOperation::Post(Fn&& fn) {
    // Queued and not blocking: CancelAndWait holds the GUI thread in join, and a worker waiting
    // for that thread would never finish.
    QMetaObject::invokeMethod(this, std::forward<Fn>(fn), Qt::QueuedConnection);
}

void BackgroundOperation::Marshal::InitProgress(std::int32_t lMax) {
    m_cOwner.Post([p = &m_cOwner, lMax] {
        // Tested on delivery, not when the event was raised, so events already queued at the time
        // of a cancel are dropped too.
        if (!p->m_bCancelled) p->m_cRelay.InitProgress(lMax);
    });
}

void BackgroundOperation::Marshal::Progress(std::int32_t lPosition) {
    m_cOwner.Post([p = &m_cOwner, lPosition] {
        if (!p->m_bCancelled) p->m_cRelay.Progress(lPosition);
    });
}

void BackgroundOperation::Marshal::Complete(std::int32_t lTimeMs) {
    m_cOwner.Post([p = &m_cOwner, lTimeMs] {
        if (!p->m_bCancelled) p->m_cRelay.Complete(lTimeMs);
    });
}

BackgroundOperation::Outcome BackgroundOperation::Run(std::function<void()> fnWork, Settle fnSettle,
                                                      std::vector<const void*> inUse) {
    g_pCurrent = this;
    m_bEnded = false;
    m_bCancelled = false;
    m_fnSettle = std::move(fnSettle);
    m_inUse = std::move(inUse);
    m_tOutcome = {};
    // Before the thread starts, or a stop request left from an earlier run could end the new work
    // at once.
    m_cEngine.ResetStop();
    m_cEngine.SetListener(&m_cMarshal);
    m_cWorker = std::thread([this, fnWork = std::move(fnWork)] {
        try {
            m_tOutcome.failure = CatchFailure<FailureScope::AnyException>(fnWork);
        } catch (...) {
            // An exception leaving the thread's function would terminate the program.
            m_tOutcome.failure = CaughtFailure{0, "The operation failed."};
        }
        // Queued behind every event the work raised: the run ends after they were shown.
        Post([this] { EndRun(); });
    });
    QEventLoop cLoop;
    m_pLoop = &cLoop;
    const QPointer<BackgroundOperation> pAlive(this);
    cLoop.exec();
    // The document (and this with it) may have gone while the loop ran; then the run was
    // cancelled and settled before it went.
    if (!pAlive) return Outcome{End::Cancelled, std::nullopt};
    m_pLoop = nullptr;
    // The application quitting ends every loop: the run ends there too, cancelled.
    if (!m_bEnded) CancelAndWait();
    return m_tOutcome;
}

void BackgroundOperation::Cancel() {
    if (m_bEnded) return;
    m_bCancelled = true;
    m_cEngine.RequestStop();
}

void BackgroundOperation::CancelAndWait() {
    if (m_bEnded) return;
    Cancel();
    if (m_cWorker.joinable()) m_cWorker.join();
    // The events still queued would come after the end; the end is now.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // The worker's own posted EndRun was removed with the other calls, so the run has to be ended
    // here.
    EndRun();
}

void BackgroundOperation::EndRun() {
    if (m_bEnded) return;
    // After the join the worker's writes to m_tOutcome can be read.
    if (m_cWorker.joinable()) m_cWorker.join();
    m_bEnded = true;
    m_cEngine.SetListener(&m_cRelay);
    m_cEngine.ResetStop();
    m_inUse.clear();
    if (g_pCurrent == this) g_pCurrent = nullptr;
    if (m_bCancelled) m_tOutcome = Outcome{End::Cancelled, std::nullopt};
    else if (m_tOutcome.failure) m_tOutcome.eEnd = End::Failed;
    // Uses and Current already treat the run as over when the settle function is called. That
    // function must not delete this object, as m_pLoop is read afterwards.
    const Settle fnSettle = std::move(m_fnSettle);
    m_fnSettle = nullptr;
    if (fnSettle) fnSettle(m_tOutcome);
    if (m_pLoop != nullptr) m_pLoop->quit();
}

}  // namespace tintorel
