/*
 * Lets the user pick a hue from a painted strip and shows the pick in a swatch. HueStrip only
 * draws its picture and passes pointer positions on as signals; frmColourise turns a pixel column
 * into a hue. Opening runs from SetValues, which stores a column, to Form_Load, which paints the
 * strip and selects that column, so SetValues has to come before loading. User picks go through
 * Selecting, which wraps the same selection code and reports the hue if it changed; the opening
 * selection bypasses it and is not reported.
 */
#include "dialogs/frmColourise.h"

#include <algorithm>
#include <cmath>

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "dialogs/PreviewCheckBox.h"
#include "engine/mHLSRGB.h"

namespace tintorel {
namespace {

// The strip's hue columns: hue -1 at column 0 to hue 5 at this column.
constexpr int kLastHueColumn = 240;

}  // namespace

QColor SaturatedHue(float fHue) {
    std::int32_t lRed = 0, lGreen = 0, lBlue = 0;
    RGBFromHLS(fHue, 1.0f, 0.5f, lRed, lGreen, lBlue);
    return QColor(lRed, lGreen, lBlue);
}

HueStrip::HueStrip(QWidget* pParent) : QWidget(pParent) {
    // Qt does not clear the widget before painting with this attribute, so paintEvent has to cover
    // the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HueStrip::SetPicture(QImage cPicture) {
    m_cPicture = std::move(cPicture);
    update();
}

void HueStrip::paintEvent(QPaintEvent*) {
    QPainter cPainter(this);
    cPainter.fillRect(rect(), ButtonFaceColour());
    if (!m_cPicture.isNull()) cPainter.drawImage(0, 0, m_cPicture);
}

void HueStrip::mousePressEvent(QMouseEvent* pEvent) {
    emit pointerDown(pEvent->buttons() | pEvent->button(), pEvent->position().toPoint());
}

// Mouse tracking is not turned on here, so moves arrive only while a button is held; a drag that
// leaves the strip still delivers positions, even negative ones.
void HueStrip::mouseMoveEvent(QMouseEvent* pEvent) { emit pointerMove(pEvent->buttons(), pEvent->position().toPoint()); }

frmColourise::frmColourise(QWidget* pParent)
    : TwipDialog(pParent),
      m_pLblInfo(Named(new QLabel(QStringLiteral("Click on the saturated hue box below to choose the colour:"), this),
                       "lblInfo")),
      m_pPicHue(Named(new HueStrip(this), "picHue")),
      m_pLblSelected(Named(new QLabel(QStringLiteral("Selected:"), this), "lblSelected")),
      m_pPicSelected(Named(new QWidget(this), "picSelected")),
      m_pFraSep(Named(NewSeparator(this), "fraSep")),
      m_pCmdOK(Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      m_pCmdCancel(Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel")),
      m_pChkPreview(new PreviewCheckBox("PreviewChooseHue", [this](bool bOn) { ReportPreviewSwitched(bOn); }, this)) {
    setWindowTitle(QStringLiteral("Choose Hue:"));

    SetClientSize(3900, 2415);
    Place(m_pLblInfo, 120, 60, 3675, 435);
    Place(m_pPicHue, 120, 540, 3660, 315);
    Place(m_pLblSelected, 120, 960, 795, 195);
    Place(m_pPicSelected, 900, 960, 1035, 315);
    Place(m_pFraSep, -60, 1395, 4080, 75);
    Place(m_pCmdOK, 1620, 1560, 1035, 375);
    Place(m_pCmdCancel, 2745, 1560, 1035, 375);
    Place(m_pChkPreview, 120, 2055, 1455, 255);

    m_pLblInfo->setWordWrap(true);
    m_pLblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pPicSelected->setAutoFillBackground(true);
    m_pCmdOK->setDefault(true);

    connect(m_pPicHue, &HueStrip::pointerDown, this,
            [this](Qt::MouseButtons, QPoint cAt) { Selecting([&] { picHue_MouseDown(cAt); }); });
    connect(m_pPicHue, &HueStrip::pointerMove, this, [this](Qt::MouseButtons cButtons, QPoint cAt) {
        Selecting([&] { picHue_MouseMove(cButtons, cAt); });
    });
    connect(m_pCmdOK, &QPushButton::clicked, this, [this] {
        m_bCancelled = false;
        accept();
    });
    connect(m_pCmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmColourise::Form_Load() {
    m_bCancelled = true;
    // One pixel column per hue, k / 40 for k = -40 to 200, from the left edge.
    const QSize cInner = m_pPicHue->size();
    QImage cStrip(cInner, QImage::Format_RGB32);
    cStrip.fill(ButtonFaceColour());
    QPainter cPainter(&cStrip);
    int x = 0;
    // This gives 241 columns: k = 0 is hue 0 at column 40, and k = 200 is hue 5 at column 240.
    // Columns to the right keep the button face colour.
    for (float k = -40.0f; k <= 200.0f; k += 1.0f) {
        cPainter.fillRect(x, 0, 1, cInner.height(), SaturatedHue(k / 40.0f));
        ++x;
    }
    // The painter has to let go of the image before the image is moved away.
    cPainter.end();
    m_pPicHue->SetPicture(std::move(cStrip));
    picHue_MouseDown(QPoint(m_iStartColumn, 0));
}

void frmColourise::SetValues(const HueParams& tValues) {
    // Inverse of the column-to-hue step in picHue_MouseDown: hue 0.5 gives (0.5 + 1) * 40 = column
    // 60, and hue 7 gives 320, clamped to 240 below.
    const double dColumn = std::round((static_cast<double>(tValues.fHue) + 1.0) * 40.0);
    // A hue that is NaN or infinite keeps the earlier start column; NaN would pass through the
    // clamp and has no int value.
    if (!std::isfinite(dColumn)) return;
    m_iStartColumn = static_cast<int>(std::clamp(dColumn, 0.0, static_cast<double>(kLastHueColumn)));
}

std::optional<HueParams> frmColourise::ShownValues() const {
    if (!Loaded()) return std::nullopt;
    return HueParams{m_fHue};
}

bool frmColourise::PreviewWanted() const { return m_pChkPreview->isChecked(); }

template <class Fn>
void frmColourise::Selecting(Fn&& fnHandle) {
    const float fBefore = m_fHue;
    fnHandle();
    // An exact comparison is enough, because the same column always gives the same float; a drag
    // straight down one column reports nothing.
    if (m_fHue != fBefore) ReportChange(HueParams{m_fHue});
}

void frmColourise::picHue_MouseDown(QPoint cPosition) {
    const QSize cInner = m_pPicHue->size();
    if (cPosition.x() < 0 || cPosition.x() >= cInner.width() || cPosition.y() < 0 || cPosition.y() >= cInner.height())
        return;
    // The pointer's twips divided by the twips per pixel is its pixel column.
    const int iColumn = std::min(cPosition.x(), kLastHueColumn);
    // Column 100 gives 60 / 40 = hue 1.5.
    m_fHue = static_cast<float>((iColumn - 40) / 40.0);
    QPalette cPalette = m_pPicSelected->palette();
    cPalette.setColor(QPalette::Window, SaturatedHue(m_fHue));
    m_pPicSelected->setPalette(cPalette);
}

void frmColourise::picHue_MouseMove(Qt::MouseButtons cButtons, QPoint cPosition) {
    if (cButtons.testFlag(Qt::LeftButton)) picHue_MouseDown(cPosition);
}

QColor frmColourise::SelectedColour() const { return m_pPicSelected->palette().color(QPalette::Window); }

}  // namespace tintorel
