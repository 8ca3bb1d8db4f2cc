/*
 * Links a dialog's events to a worker that computes previews, and puts its results on the view as
 * an overlay. Refresh sends a request and keeps its serial number in m_uAsked; Show accepts only
 * the result with that number. Zero there means that no result is wanted.
 */
#include "shell/DialogPreview.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include "documents/ImageView.h"
#include "documents/frmImage.h"

namespace tintorel {

DialogPreview::DialogPreview(frmImage& cImage, const OperationInfo& op, int iThreads)
    : m_pImage(&cImage), m_pView(cImage.View()), m_pOperation(&op), m_iThreads(iThreads) {
    connect(m_pView, &ImageView::VisibleAreaChanged, this, [this] {
        if (m_bOpen) Refresh();
    });
}

DialogPreview::~DialogPreview() { Stop(true); }

void DialogPreview::WatchWindow(QWidget* pWindow) { pWindow->installEventFilter(this); }

bool DialogPreview::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pEvent->type() == QEvent::Show) {
        m_bOpen = true;
        // The dialog has loaded its values by the time its loop runs.
        QTimer::singleShot(0, this, [this] {
            if (m_bOpen) Refresh();
        });
    } else if (pEvent->type() == QEvent::Hide && m_bOpen) {
        m_bOpen = false;
        // Without a way to ask, closing counts as cancelled and the overlay goes.
        Stop(!m_fnCancelled || m_fnCancelled());
    }
    return QObject::eventFilter(pWatched, pEvent);
}

void DialogPreview::Refresh() {
    const std::optional<OperationCall> call = m_fnWanted ? m_fnWanted() : std::nullopt;
    if (!call || !m_pImage || !m_pView) {
        if (m_pWorker) m_pWorker->Cancel();
        // A result already queued no longer matches, so it cannot bring the overlay back.
        m_uAsked = 0;
        if (m_pView) m_pView->ClearOverlay();
        return;
    }
    if (!m_pWorker)
        m_pWorker = std::make_unique<PreviewWorker>(m_pImage->Picture(), m_iThreads, [this](PreviewResult tResult) {
            // The worker calls back on its own thread, so the result is queued to this object's
            // thread, where the view may be touched.
            QMetaObject::invokeMethod(this, [this, tResult = std::move(tResult)] { Show(tResult); }, Qt::QueuedConnection);
        });
    m_uAsked = m_pWorker->Request(*call, m_pView->VisiblePictureRect());
}

void DialogPreview::Show(const PreviewResult& tResult) {
    // Drops results overtaken by a newer request: with 5 asked for, a late 4 is ignored.
    if (tResult.uSerial != m_uAsked || !m_pView) return;
    m_uShown = tResult.uSerial;
    if (tResult.cPicture.IsNull())
        m_pView->ClearOverlay();
    else
        m_pView->SetOverlay(tResult.region.topLeft(), tResult.cPicture);
}

void DialogPreview::Stop(bool bClear) {
    m_pWorker.reset();   // waits for the worker's thread
    m_uAsked = 0;
    if (bClear && m_pView) m_pView->ClearOverlay();
}

}  // namespace tintorel
