/*
 * Finds the recovery pictures that ended sessions left in a folder. The constructor groups the
 * files by the session id in their names, then tries to lock each session but its own. Only the
 * files of sessions it could lock go into m_files, and the locks are held in m_claims so that
 * another copy does not take the same pictures.
 */
#include "documents/EndedSessions.h"

#include <cstdio>

#include <algorithm>
#include <map>
#include <utility>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "documents/FileNameBytes.h"
#include "documents/RecoveryStore.h"

namespace tintorel {

EndedSessions::EndedSessions(const QString& sFolder, const QString& sOwnSession) {
    static const QRegularExpression kLock(QStringLiteral("^([0-9a-f]{16})\\.lock$"));
    static const QRegularExpression kPicture(QStringLiteral("^([0-9a-f]{16})-([0-9]{1,15})\\.bmp$"));
    // What a write cut short by the end of its process leaves: never the good copy.
    static const QRegularExpression kUnfinished(QStringLiteral("^\\.([0-9a-f]{16})-[0-9]{1,15}\\.bmp\\.[A-Za-z0-9]{6}$"));
    // Each session's files by document number.
    std::map<QString, std::map<qint64, QString>> sessions;
    std::map<QString, QStringList> unfinished;
    for (const QString& sName : QDir(sFolder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (const auto m = kLock.match(sName); m.hasMatch()) {
            // The lookup alone creates the entry, so a session with no pictures is claimed too.
            sessions[m.captured(1)];
        } else if (const auto p = kPicture.match(sName); p.hasMatch()) {
            // Keyed by number, so document 2 comes before 10; 15 digits fit a qint64.
            sessions[p.captured(1)][p.captured(2).toLongLong()] = sFolder + u'/' + sName;
        } else if (const auto u = kUnfinished.match(sName); u.hasMatch()) {
            sessions[u.captured(1)];
            unfinished[u.captured(1)].append(sFolder + u'/' + sName);
        }
    }
    for (const auto& [sSession, files] : sessions) {
        if (sSession == sOwnSession) continue;
        std::unique_ptr<QLockFile> pClaim = TryLockSession(sFolder + u'/' + RecoveryLockName(sSession));
        if (!pClaim) continue;   // running, or claimed by another copy that is starting
        for (const auto& [lNumber, sFile] : files) m_files.append(sFile);
        // Only after the claim, since a running session may still be writing such a file.
        for (const QString& sFile : std::as_const(unfinished[sSession])) std::remove(BytesOfName(sFile).c_str());
        m_claims.push_back(std::move(pClaim));
    }
}

EndedSessions::~EndedSessions() = default;

void EndedSessions::DeleteFiles() {
    for (const QString& sFile : std::as_const(m_files)) std::remove(BytesOfName(sFile).c_str());
    m_files.clear();
}

// "x.bmp" becomes "x.damaged.bmp", which the picture pattern no longer matches, so a later start
// passes over it. If the rename fails, the old name is returned, as the file is still there.
QString EndedSessions::SetAside(const QString& sFile) {
    QString sKept = sFile;
    if (sKept.endsWith(QStringLiteral(".bmp"))) sKept.chop(4);
    sKept += QStringLiteral(".damaged.bmp");
    return std::rename(BytesOfName(sFile).c_str(), BytesOfName(sKept).c_str()) == 0 ? sKept : sFile;
}

}  // namespace tintorel
