#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;

namespace tintorel {

class ImageView;
class StatusStrip;
class frmImage;

// The View menu and what follows the active picture's view. The zoom commands act on the
// active document's view (with none active they do nothing); the status strip's zoom pane
// shows the active view's zoom, and its size pane the picture's new size as soon as an
// operation changes it. A new document window gets its starting zoom and size here.
class ViewCommands : public QObject {
    Q_OBJECT
public:
    // Adds the View menu at the end of cBar's menus.
    ViewCommands(QMenuBar& cBar, QMdiArea& cArea, StatusStrip& cStatus, QObject* pParent);

    // Sizes a newly shown document window to its picture within the area's free room
    // (ChooseNewWindowSize), now or, for a window that has no picture yet, when its first
    // picture arrives. A maximised window is left as it is.
    void SizeNewWindow(frmImage& cImage);

    QMenu* Menu() const { return m_pMenu; }

private:
    ImageView* ActiveView() const;
    void Follow(QMdiSubWindow* pWindow);
    void FitToPicture(frmImage& cImage);

    QMdiArea& m_cArea;
    StatusStrip& m_cStatus;
    QMenu* m_pMenu;
    QPointer<ImageView> m_pFollowed;
    QMetaObject::Connection m_zoomFollow;
    QMetaObject::Connection m_sizeFollow;
};

}  // namespace tintorel
