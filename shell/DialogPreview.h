#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "dialogs/DialogFactory.h"
#include "documents/PreviewWorker.h"
#include "engine/OperationTable.h"

namespace tintorel {

class ImageView;
class frmImage;

// While a parameter dialog is open, shows on the document's view what OK would give: the
// operation with the values the dialog shows, computed on a copy of the picture off the GUI
// thread for the part in view, and drawn over the picture (the picture itself never
// changes). It follows each change of the values, of the dialog's Preview check box and of
// the part in view; unticked, or with values OK would refuse, the picture shows as it is.
// When the dialog closes the computing stops; after Cancel the picture shows as it was at
// once, after OK the preview stays until the operation redraws the picture or this ends.
class DialogPreview : public QObject {
    Q_OBJECT
public:
    // iThreads: the preview's threads, as the engine takes them (0: all cores).
    DialogPreview(frmImage& cImage, const OperationInfo& op, int iThreads = 0);
    ~DialogPreview() override;

    template <class P>
    void Follow(ValuesDialog<P>& cDialog) {
        const OperationInfo* pOp = m_pOperation;
        m_fnWanted = [&cDialog, pOp]() -> std::optional<OperationCall> {
            if (!cDialog.PreviewWanted()) return std::nullopt;
            const std::optional<P> tShown = cDialog.ShownValues();
            if (!tShown) return std::nullopt;
            return OperationCall(*pOp, *tShown);
        };
        m_fnCancelled = [&cDialog] { return cDialog.Cancelled(); };
        cDialog.OnChange([this](const P&) { Refresh(); });
        cDialog.OnPreviewSwitched([this](bool) { Refresh(); });
        if (QWidget* pWindow = cDialog.Window()) WatchWindow(pWindow);
    }

    // Asks for the preview of what the dialog shows now, or takes it away.
    void Refresh();
    // The serial number of the last preview asked for, and of the last one shown (0: none).
    std::uint64_t Asked() const { return m_uAsked; }
    std::uint64_t ShownSerial() const { return m_uShown; }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void WatchWindow(QWidget* pWindow);
    void Show(const PreviewResult& tResult);
    void Stop(bool bClear);

    QPointer<frmImage> m_pImage;
    QPointer<ImageView> m_pView;
    const OperationInfo* m_pOperation;
    int m_iThreads;
    std::function<std::optional<OperationCall>()> m_fnWanted;
    std::function<bool()> m_fnCancelled;
    std::unique_ptr<PreviewWorker> m_pWorker;   // made with the first preview
    std::uint64_t m_uAsked = 0;
    std::uint64_t m_uShown = 0;
    bool m_bOpen = false;
};

}  // namespace tintorel
