/*
 * Builds the View menu, sends its zoom commands to the current window's view and keeps the status
 * strip in step with one followed view. The actions look the view up when they are triggered,
 * while Follow, run by subWindowActivated, moves two stored connections from the former view to
 * the new one. SizeNewWindow gives a window its first size and zoom through FitToPicture, at once
 * or after the first PictureSizeChanged.
 */
#include "shell/ViewCommands.h"

#include <algorithm>

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "documents/DocumentNames.h"
#include "documents/ImageView.h"
#include "documents/NewWindowSize.h"
#include "documents/ViewZoom.h"
#include "documents/frmImage.h"
#include "shell/StatusStrip.h"

namespace tintorel {

ViewCommands::ViewCommands(QMenuBar& cBar, QMdiArea& cArea, StatusStrip& cStatus, QObject* pParent)
    : QObject(pParent), m_cArea(cArea), m_cStatus(cStatus), m_pMenu(cBar.addMenu(QStringLiteral("&View"))) {
    m_pMenu->setObjectName("mnuViewTOP");
    struct Item {
        const char* sName;
        QString sCaption;
        QList<QKeySequence> keys;
        void (ImageView::*fnCommand)();
    };
    // Zoom In also answers Ctrl+=, because on many keyboards plus is the shifted equals key.
    const Item kItems[] = {
        {"mnuView(0)", QStringLiteral("Zoom &In"),
         {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, &ImageView::ZoomIn},
        {"mnuView(1)", QStringLiteral("Zoom &Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, &ImageView::ZoomOut},
        {"mnuView(2)", QStringLiteral("&Actual Pixels"), {QKeySequence(Qt::CTRL | Qt::Key_0)}, &ImageView::ActualPixels},
        {"mnuView(3)", QStringLiteral("&Fit in Window"), {QKeySequence(Qt::CTRL | Qt::Key_9)}, &ImageView::FitInWindow},
    };
    for (const Item& t : kItems) {
        QAction* pAction = m_pMenu->addAction(t.sCaption);
        pAction->setObjectName(t.sName);
        pAction->setShortcuts(t.keys);
        // The member pointer is captured by value, since the table is gone when the action fires.
        connect(pAction, &QAction::triggered, this, [this, fn = t.fnCommand] {
            if (ImageView* pView = ActiveView()) (pView->*fn)();
        });
    }
    connect(&m_cArea, &QMdiArea::subWindowActivated, this, &ViewCommands::Follow);
}

ImageView* ViewCommands::ActiveView() const {
    auto* pImage = qobject_cast<frmImage*>(m_cArea.currentSubWindow());
    return pImage != nullptr ? pImage->View() : nullptr;
}

void ViewCommands::Follow(QMdiSubWindow* pWindow) {
    auto* pImage = qobject_cast<frmImage*>(pWindow);
    // The signal also passes null when no window is active any more; the view followed before then
    // stays connected.
    if (pImage == nullptr || pImage->View() == m_pFollowed) return;
    // Without this, a view in the background would go on writing its zoom and size to the strip.
    disconnect(m_zoomFollow);
    disconnect(m_sizeFollow);
    m_pFollowed = pImage->View();
    // The connection below reports later changes only, so the present zoom is shown here.
    m_cStatus.SetZoomText(ZoomText(m_pFollowed->Zoom()));
    m_zoomFollow = connect(m_pFollowed, &ImageView::ZoomChanged, this,
                           [this](double dZoom) { m_cStatus.SetZoomText(ZoomText(dZoom)); });
    m_sizeFollow = connect(m_pFollowed, &ImageView::PictureSizeChanged, this, [this](QSize size) {
        m_cStatus.SetStatus(QStringLiteral("#"), QStringLiteral("#"), SizeText(size.width(), size.height()));
    });
}

void ViewCommands::SizeNewWindow(frmImage& cImage) {
    if (!cImage.View()->picImage()->Picture().isNull()) {
        FitToPicture(cImage);
        return;
    }
    // The connection's context is this object, not the window, so a guarded pointer is needed to
    // notice a window destroyed in the meantime.
    QPointer<frmImage> pImage(&cImage);
    // Single shot: a later change of the picture's size must not resize a window the user has
    // since arranged.
    connect(
        cImage.View(), &ImageView::PictureSizeChanged, this,
        [this, pImage] {
            if (pImage) FitToPicture(*pImage);
        },
        Qt::SingleShotConnection);
}

void ViewCommands::FitToPicture(frmImage& cImage) {
    if (cImage.isMaximized() || cImage.isMinimized()) return;
    ImageView* pView = cImage.View();
    const QRect area = m_cArea.viewport()->rect();
    // Around the view: the window's frame and the 2-pixel margins on each side.
    const QSize frame = cImage.size() - cImage.widget()->size() + QSize(4, 4);
    const NewWindowSize t = ChooseNewWindowSize(pView->picImage()->Picture().size(), pView->devicePixelRatioF(),
                                                frame + pView->ChromeSize(), area.size());
    cImage.resize(t.window);
    pView->SetZoom(t.dZoom, QPointF());
    // Moved back into the area where the placement left it partly outside.
    const QPoint at(std::max(area.left(), std::min(cImage.x(), area.right() + 1 - t.window.width())),
                    std::max(area.top(), std::min(cImage.y(), area.bottom() + 1 - t.window.height())));
    // The outer max wins, so a window larger than the area keeps its top left corner in view. In
    // an area 800 wide, a window 300 wide at x = 600 moves to 500.
    cImage.move(at);
}

}  // namespace tintorel
