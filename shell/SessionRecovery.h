#pragma once

#include <memory>

#include <QString>

#include "documents/RecoveryStore.h"

namespace tintorel {

class EndedSessions;
class mfrmMain;

// The question at start-up that the recovery copies exist for.
inline constexpr const char* kRestoreQuestion = "Tintorel did not close properly. Restore the unsaved pictures?";

// Crash recovery for one running workbench: keeps a copy of each changed document of the
// main window in the recovery folder, and at start offers the copies of the sessions that
// ended without closing. Made after the main window and gone before it.
class SessionRecovery {
public:
    explicit SessionRecovery(mfrmMain& cMain, const QString& sFolder = DefaultRecoveryFolder());
    ~SessionRecovery();
    SessionRecovery(const SessionRecovery&) = delete;
    SessionRecovery& operator=(const SessionRecovery&) = delete;

    // Once the window is up: when ended sessions left copies, asks whether to restore them.
    // Yes opens each as a changed document under its old name (a copy that can't be read is
    // named in a message and kept under a name that is not offered again); No deletes them.
    void OfferRestore();

    RecoveryStore& Store() { return m_cStore; }

private:
    bool AskToRestore() const;
    // Opens one file as a document; false (with a message) when it can't be restored.
    bool Restore(const QString& sFile);

    mfrmMain& m_cMain;
    RecoveryStore m_cStore;
    std::unique_ptr<EndedSessions> m_pEnded;
};

}  // namespace tintorel
