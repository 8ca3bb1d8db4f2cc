#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>

#include "engine/cImageProcessDIB.h"
#include "platform/CaughtFailure.h"

class QEventLoop;

namespace tintorel {

// Runs a document's picture operation on a worker thread, one at a time in the program, while
// the GUI thread goes on handling its events in a local loop: the windows repaint, the
// progress bar moves, and a command chosen meanwhile is seen at once (and can be refused)
// instead of waiting to be replayed afterwards.
//
// The engine's events, raised on the worker, reach the document's relay on the GUI thread in
// the order they were raised. A cancel asks the engine to stop; from then on no event reaches
// the relay (so a cancelled operation shows no Complete), and the run ends as cancelled even
// when the work happened to finish first.
class BackgroundOperation : public QObject {
    Q_OBJECT
public:
    enum class End { Finished, Failed, Cancelled };
    struct Outcome {
        End eEnd = End::Finished;
        std::optional<CaughtFailure> failure;   // for Failed: what the work threw
    };
    // Called on the GUI thread as the run ends, before Run returns, whoever ended it.
    using Settle = std::function<void(const Outcome&)>;

    BackgroundOperation(cImageProcessDIB& cEngine, cImageProcessDIBEvents& cRelay, QObject* pParent = nullptr);
    // Cancels a run still going and waits for its worker.
    ~BackgroundOperation() override;

    // Runs fnWork on a worker thread and returns once the run has ended and fnSettle has been
    // called. inUse: the pictures the work reads or writes (see Uses). The caller checks that
    // no run is going on (Current) first.
    Outcome Run(std::function<void()> fnWork, Settle fnSettle, std::vector<const void*> inUse);

    // Asks the running work to stop; the run then ends as cancelled.
    void Cancel();
    // Cancels, waits for the worker and ends the run at once: once this returns nothing
    // touches the pictures any more. For a document or the program that is closing.
    void CancelAndWait();

    bool Uses(const void* pPicture) const;
    // The run going on in the program, nullptr when none.
    static BackgroundOperation* Current();

private:
    // The engine's listener during a run: passes each event to the GUI thread.
    class Marshal : public cImageProcessDIBEvents {
    public:
        explicit Marshal(BackgroundOperation& cOwner) : m_cOwner(cOwner) {}
        void InitProgress(std::int32_t lMax) override;
        void Progress(std::int32_t lPosition) override;
        void Complete(std::int32_t lTimeMs) override;

    private:
        BackgroundOperation& m_cOwner;
    };

    template <class Fn>
    void Post(Fn&& fn);
    void EndRun();

    cImageProcessDIB& m_cEngine;
    cImageProcessDIBEvents& m_cRelay;
    Marshal m_cMarshal{*this};
    std::thread m_cWorker;
    Outcome m_tOutcome;              // written by the worker before it posts the end
    Settle m_fnSettle;
    std::vector<const void*> m_inUse;
    QEventLoop* m_pLoop = nullptr;
    bool m_bCancelled = false;
    bool m_bEnded = true;
};

}  // namespace tintorel
