#include "documents/RecoveryStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <new>

#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QTimer>

#include "documents/BackgroundOperation.h"
#include "documents/FileNameBytes.h"
#include "documents/RecoveryFile.h"
#include "documents/frmImage.h"
#include "host/core/Error.h"

namespace tintorel {
namespace {

// After a failed write the next try waits longer, so that a full disk is not hammered.
constexpr int kRetryDelayMs = 10000;
constexpr const char* kNoMemory = "there is not enough memory for a copy";

QString newSessionId() {
    const quint64 u = QRandomGenerator::system()->generate64();
    return QStringLiteral("%1").arg(u, 16, 16, QLatin1Char('0'));
}

void removeFile(const QString& sPath) {
    if (!sPath.isEmpty()) ::unlink(BytesOfName(sPath).c_str());
}

}  // namespace

struct RecoveryStore::Entry {
    QPointer<frmImage> pImage;
    const QObject* pKey = nullptr;
    QString sFile;
    QString sPredecessor;          // an ended session's file, until this one is written
    bool bChanged = false;
    bool bOnDisk = false;
    bool bQueued = false;
    bool bGone = false;            // the document was closed while its write ran
    bool bReported = false;        // a failed write was reported
    std::uint64_t uVersion = 0;    // counts the changes
    std::uint64_t uWritten = 0;    // the change the file on disk holds
    QTimer cTimer;
};

struct RecoveryStore::Job {
    std::int64_t lId = 0;
    std::uint64_t uVersion = 0;
    std::string sPath;
    PictureCopy cPicture;
    RecoveryInfo tInfo;
    std::string sError;   // why the copy could not be made or written
    bool bWritten = false;
};

namespace {

void runJobWrite(const std::string& sPath, const PictureCopy& cPicture, const RecoveryInfo& tInfo, std::string& sError) {
    try {
        WriteRecoveryFile(sPath, cPicture, tInfo);
    } catch (const std::exception& e) {
        sError = e.what();
        if (sError.empty()) sError = "the copy could not be written";
    }
}

}  // namespace

QString DefaultRecoveryFolder() {
    QString sBase = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(sBase)) sBase = QDir::homePath() + QStringLiteral("/.local/state");
    return sBase + QStringLiteral("/Corvantis/Tintorel/recovery");
}

bool PrepareRecoveryFolder(const QString& sFolder, QString& sProblem) {
    const std::string sPath = BytesOfName(QDir::cleanPath(sFolder));
    // Every folder made on the way is the user's alone, as the state folders should be.
    for (std::size_t u = 1; u <= sPath.size(); ++u) {
        if (u != sPath.size() && sPath[u] != '/') continue;
        const std::string sPart = sPath.substr(0, u);
        if (::mkdir(sPart.c_str(), 0700) != 0 && errno != EEXIST) {
            sProblem = QStringLiteral("the folder ") + NameFromBytes(sPart) + QStringLiteral(" cannot be made: ") +
                       QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    struct stat st {};
    if (::lstat(sPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        sProblem = QStringLiteral("the folder ") + sFolder + QStringLiteral(" is not a folder of yours");
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(sPath.c_str(), 0700) != 0) {
        sProblem = QStringLiteral("the folder ") + sFolder + QStringLiteral(" cannot be made private: ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

std::unique_ptr<QLockFile> TryLockSession(const QString& sLockFile) {
    auto pLock = std::make_unique<QLockFile>(sLockFile);
    // A session may run for days: only a lock whose process is gone is stale.
    pLock->setStaleLockTime(0);
    if (!pLock->tryLock(0)) return nullptr;
    QFile::setPermissions(sLockFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return pLock;
}

QString RecoveryLockName(const QString& sSession) { return sSession + QStringLiteral(".lock"); }

QString RecoveryFileName(const QString& sSession, std::int64_t lDocument) {
    return sSession + u'-' + QString::number(lDocument) + QStringLiteral(".bmp");
}

RecoveryStore::RecoveryStore(const QString& sFolder, QObject* pParent) : QObject(pParent), m_sFolder(sFolder) {
    m_cWriter.setMaxThreadCount(1);
    if (!PrepareRecoveryFolder(m_sFolder, m_sProblem)) return;
    for (int iTry = 0; iTry < 8 && !m_pLock; ++iTry) {
        const QString sSession = newSessionId();
        const QString sLock = m_sFolder + u'/' + RecoveryLockName(sSession);
        // Never an ended session's lock: taking it would make its files look like ours.
        if (QFile::exists(sLock)) continue;
        m_pLock = TryLockSession(sLock);
        if (m_pLock) m_sSession = sSession;
    }
    if (!m_pLock) m_sProblem = QStringLiteral("no lock file can be made in ") + m_sFolder;
}

RecoveryStore::~RecoveryStore() {
    m_queue.clear();
    WaitForWrite();
    for (auto& [lId, pEntry] : m_entries) {
        pEntry->cTimer.stop();
        if (pEntry->pImage) disconnect(pEntry->pImage, nullptr, this, nullptr);
        if (!m_bKeep || !pEntry->bChanged) RemoveFiles(*pEntry);
    }
}

void RecoveryStore::Watch(frmImage& cImage) {
    if (!Active() || m_ids.contains(&cImage)) return;
    const std::int64_t lId = m_lNextId++;
    auto pEntry = std::make_unique<Entry>();
    pEntry->pImage = &cImage;
    pEntry->pKey = &cImage;
    pEntry->sFile = m_sFolder + u'/' + RecoveryFileName(m_sSession, lId);
    pEntry->cTimer.setSingleShot(true);
    connect(&pEntry->cTimer, &QTimer::timeout, this, [this, lId] {
        Entry& t = *m_entries.at(lId);
        if (t.bQueued) return;
        t.bQueued = true;
        m_queue.push_back(lId);
        Pump();
    });
    connect(&cImage, &frmImage::ChangedStateMoved, this, [this, lId](bool bChanged) { OnChange(lId, bChanged); });
    connect(&cImage, &QObject::destroyed, this, [this, lId] { OnGone(lId); });
    m_ids.insert(&cImage, lId);
    m_entries.emplace(lId, std::move(pEntry));
    if (cImage.Dirty()) OnChange(lId, true);
}

void RecoveryStore::Adopt(frmImage& cImage, const QString& sOldFile) {
    const auto it = m_ids.constFind(&cImage);
    if (it == m_ids.constEnd()) return;
    m_entries.at(*it)->sPredecessor = sOldFile;
    OnChange(*it, true);
}

QString RecoveryStore::FileOf(const frmImage& cImage) const {
    const auto it = m_ids.constFind(&cImage);
    return it == m_ids.constEnd() ? QString() : m_entries.at(*it)->sFile;
}

void RecoveryStore::OnChange(std::int64_t lId, bool bChanged) {
    Entry& t = *m_entries.at(lId);
    t.bChanged = bChanged;
    if (bChanged) {
        ++t.uVersion;
        Schedule(t);
        return;
    }
    // Saved or back to unchanged: no copy is needed any more. A write running now puts its
    // file back for a moment: it is removed again when the write ends.
    t.cTimer.stop();
    RemoveFiles(t);
}

void RecoveryStore::OnGone(std::int64_t lId) {
    const auto it = m_entries.find(lId);
    if (it == m_entries.end()) return;
    Entry& t = *it->second;
    t.cTimer.stop();
    m_ids.remove(t.pKey);   // a new document may come at the same address
    if (m_bKeep && t.bChanged) return;   // kept for the next start
    t.bGone = true;
    if (!m_pRunning || m_pRunning->lId != lId) Forget(lId);
}

void RecoveryStore::Forget(std::int64_t lId) {
    const auto it = m_entries.find(lId);
    if (it == m_entries.end()) return;
    RemoveFiles(*it->second);
    m_entries.erase(it);
}

void RecoveryStore::Schedule(Entry& t) {
    if (!t.bChanged || t.bQueued || t.cTimer.isActive()) return;
    t.cTimer.start(t.bReported ? kRetryDelayMs : kWriteDelayMs);
}

bool RecoveryStore::FillJob(Entry& t, Job& tJob) {
    tJob.sPath = BytesOfName(t.sFile);
    tJob.uVersion = t.uVersion;
    tJob.tInfo.sName = t.pImage->FileName();
    tJob.tInfo.bHasFile = t.pImage->HasFile();
    tJob.tInfo.bChanged = true;
    const cDIBSection& cPicture = t.pImage->Picture();
    if (CopyPictureInto(cPicture, tJob.cPicture)) return true;
    // The picture changed its size since the memory was made: copied the slower way.
    try {
        tJob.cPicture = CopyPicture(cPicture);
    } catch (const std::bad_alloc&) {
        tJob.cPicture = {};
    }
    if (!tJob.cPicture.pBits) tJob.sError = kNoMemory;
    return tJob.sError.empty();
}

void RecoveryStore::OnWorker(const std::shared_ptr<Job>& pJob, std::function<void()> fnWork,
                             void (RecoveryStore::*fnThen)(std::shared_ptr<Job>)) {
    m_pRunning = pJob;
    m_cWriter.start([this, pJob, fnWork = std::move(fnWork), fnThen] {
        fnWork();
        QMetaObject::invokeMethod(
            this, [this, pJob, fnThen] {
                if (m_pRunning == pJob) (this->*fnThen)(pJob);
            },
            Qt::QueuedConnection);
    });
}

void RecoveryStore::Pump() {
    while (!m_pRunning && !m_queue.empty()) {
        const std::int64_t lId = m_queue.front();
        m_queue.pop_front();
        const auto it = m_entries.find(lId);
        if (it == m_entries.end()) continue;
        Entry& t = *it->second;
        t.bQueued = false;
        // The picture is not even looked at while an operation's worker may be writing it.
        if (BackgroundOperation::Current() != nullptr) {
            Schedule(t);
            continue;
        }
        if (!NeedsWrite(t)) continue;
        // The memory for the copy is made on the worker; the copy follows on this thread.
        auto pJob = std::make_shared<Job>();
        pJob->lId = lId;
        const std::int32_t lWidth = t.pImage->ImageWidth(), lHeight = t.pImage->ImageHeight();
        OnWorker(
            pJob,
            [pJob, lWidth, lHeight] {
                try {
                    pJob->cPicture = PrepareCopy(lWidth, lHeight);
                } catch (const std::bad_alloc&) {
                    pJob->sError = kNoMemory;
                }
            },
            &RecoveryStore::CopyThenWrite);
    }
}

void RecoveryStore::CopyThenWrite(std::shared_ptr<Job> pJob) {
    const auto it = m_entries.find(pJob->lId);
    // While an operation runs its worker writes the picture (a resample even replaces its
    // memory): the copy waits for a later turn.
    if (it == m_entries.end() || !NeedsWrite(*it->second) || !pJob->sError.empty() ||
        BackgroundOperation::Current() != nullptr || !FillJob(*it->second, *pJob)) {
        Finish(pJob);
        return;
    }
    OnWorker(
        pJob,
        [pJob] {
            runJobWrite(pJob->sPath, pJob->cPicture, pJob->tInfo, pJob->sError);
            pJob->bWritten = pJob->sError.empty();
            pJob->cPicture = {};
        },
        &RecoveryStore::Finish);
}

bool RecoveryStore::NeedsWrite(const Entry& t) const {
    return t.bChanged && !t.bGone && t.pImage && t.pImage->Picture().HasPixels() && !(t.bOnDisk && t.uWritten == t.uVersion);
}

void RecoveryStore::Finish(std::shared_ptr<Job> pJob) {
    m_pRunning.reset();
    const auto it = m_entries.find(pJob->lId);
    if (it != m_entries.end()) {
        Entry& t = *it->second;
        if (pJob->bWritten) {
            t.bOnDisk = true;
            t.uWritten = pJob->uVersion;
            t.bReported = false;
        } else if (!pJob->sError.empty() && !t.bReported) {
            t.bReported = true;
            emit WriteFailed(QStringLiteral("The unsaved changes of ") + (t.pImage ? t.pImage->FileTitle() : QString()) +
                             QStringLiteral(" cannot be kept for recovery: ") + QString::fromStdString(pJob->sError) +
                             u'.');
        }
        if (t.bGone) {
            Forget(pJob->lId);
        } else if (!t.bChanged) {
            RemoveFiles(t);
        } else {
            if (pJob->bWritten) {
                removeFile(t.sPredecessor);
                t.sPredecessor.clear();
            }
            if (NeedsWrite(t)) Schedule(t);
        }
    }
    Pump();
}

void RecoveryStore::WaitForWrite() {
    m_cWriter.waitForDone();
    // A write that ended is taken in; memory made for a copy not taken yet is let go.
    if (m_pRunning) Finish(m_pRunning);
}

void RecoveryStore::RemoveFiles(Entry& t) {
    removeFile(t.sFile);
    removeFile(t.sPredecessor);
    t.sPredecessor.clear();
    t.bOnDisk = false;
    t.uWritten = 0;
}

void RecoveryStore::KeepChangedFiles() {
    if (!Active()) return;
    m_bKeep = true;
    m_queue.clear();
    WaitForWrite();
    // The session may end any moment now: what is not on disk yet is written here and now.
    for (auto& [lId, pEntry] : m_entries) {
        Entry& t = *pEntry;
        t.cTimer.stop();
        t.bQueued = false;
        if (!NeedsWrite(t)) continue;
        auto pJob = std::make_shared<Job>();
        pJob->lId = lId;
        if (FillJob(t, *pJob)) {
            runJobWrite(pJob->sPath, pJob->cPicture, pJob->tInfo, pJob->sError);
            pJob->bWritten = pJob->sError.empty();
        }
        m_pRunning = pJob;
        Finish(pJob);
        t.cTimer.stop();
    }
}

}  // namespace tintorel
