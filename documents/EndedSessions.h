#pragma once

#include <memory>
#include <vector>

#include <QLockFile>
#include <QString>
#include <QStringList>

namespace tintorel {

// The recovery files of the sessions that ended without closing (a crash, a killed process).
// Each such session is claimed by taking its lock, so a second copy starting at the same time
// never offers the same files, and a session still running is never touched. The claims are
// held as long as this object lives; when it goes, the ended sessions' locks go with it.
class EndedSessions {
public:
    // Claims every session of sFolder but sOwnSession whose process is gone.
    EndedSessions(const QString& sFolder, const QString& sOwnSession);
    ~EndedSessions();
    EndedSessions(const EndedSessions&) = delete;
    EndedSessions& operator=(const EndedSessions&) = delete;

    // The claimed sessions' recovery files, each session's in the order its documents were
    // made.
    const QStringList& Files() const { return m_files; }
    // Deletes every claimed file.
    void DeleteFiles();
    // Renames a file that cannot be restored so that it is never offered again, and keeps it
    // for the user to look at; the name it is kept under (the old one if the rename failed).
    static QString SetAside(const QString& sFile);

private:
    std::vector<std::unique_ptr<QLockFile>> m_claims;
    QStringList m_files;
};

}  // namespace tintorel
