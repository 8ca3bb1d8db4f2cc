#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

namespace tintorel {

class frmImage;

// The folder that recovery files live in: $XDG_STATE_HOME/Corvantis/Tintorel/recovery, or
// ~/.local/state/Corvantis/Tintorel/recovery when the variable is unset or not an absolute
// path.
QString DefaultRecoveryFolder();

// Makes the folder (and those above it) when missing and makes sure it is a folder of the
// user's own that only the user may enter; false, with sProblem saying why, when it is not.
bool PrepareRecoveryFolder(const QString& sFolder, QString& sProblem);

// A lock file that claims a session's files: held by its running session, or by the session
// that took over the files of one that ended without closing. Lock files never go stale by
// age, only when the process that holds them is gone.
std::unique_ptr<QLockFile> TryLockSession(const QString& sLockFile);

// How recovery files are named: a session is 16 hexadecimal digits, its lock "<id>.lock",
// the file of its document number n "<id>-<n>.bmp".
QString RecoveryLockName(const QString& sSession);
QString RecoveryFileName(const QString& sSession, std::int64_t lDocument);

// Keeps a copy of every changed document of this session in the recovery folder, so that a
// crash or a killed session loses no work. A change is written a short while after it
// happened (kWriteDelayMs, so that a run of changes is written once) on a worker thread: the
// GUI thread only copies the picture's memory. Writes go one at a time, so at most one copy
// of a picture is held; a change made while a document's write runs is written after it,
// from the newest picture. A document's file goes when it is saved, closed or back to
// unchanged, and every file goes when the store does, unless KeepChangedFiles said that the
// session ends without asking.
class RecoveryStore : public QObject {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 2000;

    // Locks a new session in sFolder, made as PrepareRecoveryFolder makes it. When that
    // fails the store keeps nothing and Problem() says why.
    explicit RecoveryStore(const QString& sFolder, QObject* pParent = nullptr);
    ~RecoveryStore() override;

    bool Active() const { return m_pLock != nullptr; }
    const QString& Problem() const { return m_sProblem; }
    const QString& Folder() const { return m_sFolder; }
    const QString& Session() const { return m_sSession; }

    // Follows the document from now on; one that is changed already is written.
    void Watch(frmImage& cImage);
    // The document was restored from sOldFile, a recovery file of an ended session: that file
    // stays until the document's own copy is written, then goes.
    void Adopt(frmImage& cImage, const QString& sOldFile);
    // The session ends without asking: every changed document is written now, and its file
    // stays for the next start.
    void KeepChangedFiles();
    // The file of the document, written or not; empty for a document not watched.
    QString FileOf(const frmImage& cImage) const;

signals:
    // A copy could not be written (no space, no permission): sText says which and why. Said
    // once per document until one of its writes succeeds again.
    void WriteFailed(const QString& sText);

private:
    struct Entry;
    struct Job;

    void OnChange(std::int64_t lId, bool bChanged);
    void OnGone(std::int64_t lId);
    void Schedule(Entry& tEntry);
    bool NeedsWrite(const Entry& tEntry) const;
    // Starts the next due write: memory for the copy on the worker, then the copy here, then
    // the write on the worker, then Finish here.
    void Pump();
    void CopyThenWrite(std::shared_ptr<Job> pJob);
    // Copies the document's picture into the job and names what the write needs; false (the
    // job saying why) when there is no memory for the copy.
    bool FillJob(Entry& tEntry, Job& tJob);
    void OnWorker(const std::shared_ptr<Job>& pJob, std::function<void()> fnWork,
                  void (RecoveryStore::*fnThen)(std::shared_ptr<Job>));
    void Finish(std::shared_ptr<Job> pJob);
    void WaitForWrite();
    void RemoveFiles(Entry& tEntry);
    void Forget(std::int64_t lId);

    QString m_sFolder;
    QString m_sSession;
    QString m_sProblem;
    std::unique_ptr<QLockFile> m_pLock;
    QThreadPool m_cWriter;
    std::map<std::int64_t, std::unique_ptr<Entry>> m_entries;
    std::deque<std::int64_t> m_queue;   // documents due to be written, in turn
    QHash<const QObject*, std::int64_t> m_ids;
    std::int64_t m_lNextId = 1;
    std::shared_ptr<Job> m_pRunning;
    bool m_bKeep = false;
};

}  // namespace tintorel
