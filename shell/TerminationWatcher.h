#pragma once

#include <QObject>

class QSocketNotifier;

namespace tintorel {

// Turns the termination signals (SIGTERM, SIGINT, SIGHUP: a task manager, Ctrl+C, a closed
// terminal) into a Qt signal delivered by the event loop. The signal handler only writes one
// byte to a pipe; everything else happens on the user-interface thread. One watcher at a
// time; destroying it restores the previous handlers.
class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject* pParent = nullptr);
    ~TerminationWatcher() override;

signals:
    void terminationRequested(int iSignal);

private:
    void Drain();

    QSocketNotifier* m_pNotifier = nullptr;
};

}  // namespace tintorel
