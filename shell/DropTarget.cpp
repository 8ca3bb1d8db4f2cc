/*
 * Filters a window's drag events, reads what a drop holds and opens it from the event loop
 * afterwards. While the drag moves, only the kinds of data are checked; ReadDrop runs once, at the
 * drop itself. Its result is copied into the timer's closure, because the event's data need not
 * outlive the event.
 */
#include "shell/DropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "documents/FileNameBytes.h"

namespace tintorel {

QString LocalFileOfUrl(const QUrl& cUrl) {
    if (!cUrl.isLocalFile()) return {};
    const QString sHost = cUrl.host();
    if (!sHost.isEmpty() && sHost.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) return {};
    // The decoded path would turn bytes that are not UTF-8 into replacement characters.
    const QByteArray sBytes = QByteArray::fromPercentEncoding(cUrl.path(QUrl::FullyEncoded).toLatin1());
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing and "%FF" comes back as the
    // single byte 0xFF.
    return NameFromBytes(sBytes.toStdString());
}

DroppedItems ReadDrop(const QMimeData& cData) {
    DroppedItems tItems;
    if (cData.hasUrls()) {
        for (const QUrl& cUrl : cData.urls()) {
            const QString sFile = LocalFileOfUrl(cUrl);
            if (!sFile.isEmpty()) tItems.files.append(sFile);
        }
    }
    // A drop whose addresses are all remote leaves files empty, so a picture that came with them
    // is still used.
    if (tItems.files.isEmpty() && cData.hasImage()) tItems.picture = qvariant_cast<QImage>(cData.imageData());
    return tItems;
}

DropTarget::DropTarget(QWidget* pWindow, std::function<void(const QString&)> fnOpenFile,
                       std::function<void(const QImage&)> fnOpenPicture)
    : QObject(pWindow), m_fnOpenFile(std::move(fnOpenFile)), m_fnOpenPicture(std::move(fnOpenPicture)) {
    // Qt delivers drag events only to widgets that accept drops, so the filter would see none
    // without this.
    pWindow->setAcceptDrops(true);
    pWindow->installEventFilter(this);
}

bool DropTarget::eventFilter(QObject* pWatched, QEvent* pEvent) {
    const QEvent::Type eType = pEvent->type();
    if (eType != QEvent::DragEnter && eType != QEvent::DragMove && eType != QEvent::Drop)
        return QObject::eventFilter(pWatched, pEvent);
    auto* pDrop = static_cast<QDropEvent*>(pEvent);
    const QMimeData* pData = pDrop->mimeData();
    // Entering and moving only look at the kinds of data; reading a picture waits for the drop.
    const bool bUsable = pData != nullptr && (pData->hasUrls() || pData->hasImage());
    if (!bUsable) {
        pDrop->ignore();
        // Returning true keeps the event from the window's own handlers, which could otherwise
        // change the answer.
        return true;
    }
    if (eType != QEvent::Drop) {
        pDrop->acceptProposedAction();
        return true;
    }
    DroppedItems tItems = ReadDrop(*pData);
    // Remote addresses without a picture pass the check while dragging and are turned down only
    // here.
    if (tItems.Empty()) {
        pDrop->ignore();
        return true;
    }
    pDrop->acceptProposedAction();
    // With this object as the timer's context, nothing runs if the window is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, [this, tItems = std::move(tItems)] {
        QPointer<DropTarget> pSelf(this);
        if (!tItems.files.isEmpty()) {
            for (const QString& sFile : tItems.files) {
                if (!pSelf) return;   // the window went while a file's message was shown
                m_fnOpenFile(sFile);
            }
        } else {
            m_fnOpenPicture(tItems.picture);
        }
    });
    return true;
}

}  // namespace tintorel
