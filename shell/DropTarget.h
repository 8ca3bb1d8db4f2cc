#pragma once

#include <functional>

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

class QMimeData;
class QUrl;
class QWidget;

namespace tintorel {

// What a drop brings: local files (by name, bytes kept as FileNameBytes keeps them), or else
// a picture. Files win when a drop holds both, as a file manager's drop often carries a
// thumbnail too; other addresses (http: and the like) are left alone.
struct DroppedItems {
    QStringList files;
    QImage picture;
    bool Empty() const { return files.isEmpty() && picture.isNull(); }
};
DroppedItems ReadDrop(const QMimeData& cData);

// The local file a file: address names, with its bytes as they were percent-encoded; empty
// for any other address, and for a file on another host.
QString LocalFileOfUrl(const QUrl& cUrl);

// Makes a window accept drops of files and pictures. What is dropped is opened after the drop
// has ended (so that a message about a file does not hold up the program it came from): each
// file through fnOpenFile, in the order given, or the picture through fnOpenPicture.
class DropTarget : public QObject {
    Q_OBJECT
public:
    DropTarget(QWidget* pWindow, std::function<void(const QString&)> fnOpenFile,
               std::function<void(const QImage&)> fnOpenPicture);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    std::function<void(const QString&)> m_fnOpenFile;
    std::function<void(const QImage&)> m_fnOpenPicture;
};

}  // namespace tintorel
