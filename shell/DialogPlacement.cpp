#include "shell/DialogPlacement.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "documents/ImageView.h"
#include "documents/frmImage.h"

namespace tintorel {
namespace {

constexpr int kGap = 8;   // pixels between the picture and the dialog

// The window frame a dialog gets around its client area before it is first shown: its
// title bar and borders, as the window system draws them, are not known yet.
constexpr int kFrameSides = 8, kFrameTop = 30;

int clampInto(int iStart, int iLength, int iLow, int iHigh) { return std::max(iLow, std::min(iStart, iHigh - iLength)); }

// Moves the dialog once, when it is first shown (after the dialog has put itself over its
// owner), so that it appears in its place at once.
class PlaceOnShow : public QObject {
public:
    PlaceOnShow(QWidget& cDialog, const frmImage& cImage) : QObject(&cDialog), m_pImage(&cImage) {
        cDialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
        if (pEvent->type() != QEvent::Show || !m_pImage) return QObject::eventFilter(pWatched, pEvent);
        auto* pDialog = static_cast<QWidget*>(pWatched);
        const ImageView* pView = m_pImage->View();
        const QWidget* pPicture = pView->picImage();
        const QRect picture = QRect(pPicture->mapToGlobal(QPoint()), pPicture->size())
                                  .intersected(QRect(pView->mapToGlobal(QPoint()), pView->size()));
        const QScreen* pScreen = pView->screen() != nullptr ? pView->screen() : QGuiApplication::primaryScreen();
        const QSize framed = pDialog->size() + QSize(2 * kFrameSides, kFrameTop + kFrameSides);
        if (pScreen != nullptr && !picture.isEmpty())
            if (const std::optional<QPoint> at = BesidePicture(picture, framed, pScreen->availableGeometry()))
                pDialog->move(*at);
        deleteLater();
        pDialog->removeEventFilter(this);
        return QObject::eventFilter(pWatched, pEvent);
    }

private:
    QPointer<const frmImage> m_pImage;
};

}  // namespace

std::optional<QPoint> BesidePicture(const QRect& picture, QSize dialog, const QRect& screen) {
    const int w = dialog.width(), h = dialog.height();
    const int y = clampInto(picture.top(), h, screen.top(), screen.bottom() + 1);
    const int x = clampInto(picture.left(), w, screen.left(), screen.right() + 1);
    if (h <= screen.height()) {
        if (picture.right() + 1 + kGap + w <= screen.right() + 1) return QPoint(picture.right() + 1 + kGap, y);
        if (picture.left() - kGap - w >= screen.left()) return QPoint(picture.left() - kGap - w, y);
    }
    if (w <= screen.width()) {
        if (picture.bottom() + 1 + kGap + h <= screen.bottom() + 1) return QPoint(x, picture.bottom() + 1 + kGap);
        if (picture.top() - kGap - h >= screen.top()) return QPoint(x, picture.top() - kGap - h);
    }
    return std::nullopt;
}

void OpenBeside(QWidget& cDialog, const frmImage& cImage) { new PlaceOnShow(cDialog, cImage); }

}  // namespace tintorel
