/*
 * Connects the main window to the store of recovery copies and, on request, brings back the
 * pictures that ended sessions left behind. Construction gives the window a pointer to the store
 * and sends write failures to the status line; destruction takes the pointer back. OfferRestore
 * looks for old files, asks once for all of them, then restores them one by one, so a file that
 * fails does not stop the others.
 */
#include "shell/SessionRecovery.h"

#include <QObject>

#include "documents/EndedSessions.h"
#include "documents/RecoveryFile.h"
#include "documents/frmImage.h"
#include "host/core/Error.h"
#include "host/core/seams.h"
#include "pixel/cDIBSection.h"
#include "shell/mfrmMain.h"

namespace tintorel {
namespace {

// StatusStrip::SetStatus takes this text as "leave the pane as it is", so only the message pane is
// meant to change.
const QString kHash = QStringLiteral("#");

}  // namespace

SessionRecovery::SessionRecovery(mfrmMain& cMain, const QString& sFolder) : m_cMain(cMain), m_cStore(sFolder) {
    m_cMain.SetRecovery(&m_cStore);
    QObject::connect(&m_cStore, &RecoveryStore::WriteFailed, &m_cMain,
                     [this](const QString& sText) { m_cMain.SetStatus(sText, kHash, kHash); });
}

// This body runs before m_cStore is destroyed, so the window never keeps a pointer to a dead
// store.
SessionRecovery::~SessionRecovery() { m_cMain.SetRecovery(nullptr); }

bool SessionRecovery::AskToRestore() const {
    // Tests of the program itself answer here, as no one can click its message box.
    const QString sAnswer = qEnvironmentVariable("TINTOREL_TEST_RESTORE_ANSWER");
    // The match is exact: "YES" or an unset variable still brings up the message box.
    if (sAnswer == QStringLiteral("yes") || sAnswer == QStringLiteral("no")) return sAnswer == QStringLiteral("yes");
    return host::MessageBox(kRestoreQuestion, "", host::MB_YESNO | host::MB_ICONQUESTION) == host::IDYES;
}

void SessionRecovery::OfferRestore() {
    // Without an active store there is no search for old copies and no question, only the reason
    // in the status line.
    if (!m_cStore.Active()) {
        m_cMain.SetStatus(QStringLiteral("Unsaved pictures cannot be kept for recovery: ") + m_cStore.Problem() + u'.',
                          kHash, kHash);
        return;
    }
    m_pEnded = std::make_unique<EndedSessions>(m_cStore.Folder(), m_cStore.Session());
    const QStringList files = m_pEnded->Files();
    if (files.isEmpty()) return;
    if (!AskToRestore()) {
        m_pEnded->DeleteFiles();
        return;
    }
    int iRestored = 0;
    for (const QString& sFile : files) iRestored += Restore(sFile) ? 1 : 0;
    if (iRestored > 0)
        m_cMain.SetStatus(QStringLiteral("Restored ") + QString::number(iRestored) +
                              (iRestored == 1 ? QStringLiteral(" unsaved picture.") : QStringLiteral(" unsaved pictures.")),
                          kHash, kHash);
}

bool SessionRecovery::Restore(const QString& sFile) {
    cDIBSection cPicture;
    QString sWhy;
    try {
        const RecoveryInfo tInfo = ReadRecoveryFile(LocalPath(sFile), cPicture);
        if (frmImage* pImage = m_cMain.OpenRecoveredPicture(std::move(cPicture), tInfo.sName, tInfo.bHasFile)) {
            // From here the store links the old file with the newly opened document.
            m_cStore.Adopt(*pImage, sFile);
            return true;
        }
        // Reached when the file was read but no document came back; an Error takes the catch below
        // instead. Both ways lead to the same set-aside and message.
        sWhy = QStringLiteral("there is not enough memory for it");
    } catch (const Error& e) {
        sWhy = QString::fromStdString(e.what());
    }
    // The file is renamed first because the message names the place where it is kept.
    const QString sKept = EndedSessions::SetAside(sFile);
    host::MessageBox((QStringLiteral("The unsaved picture in ") + sFile + QStringLiteral(" cannot be restored: ") + sWhy +
                      QStringLiteral(". The file is kept as ") + sKept + u'.')
                         .toStdString(),
                     "", host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
}

}  // namespace tintorel
