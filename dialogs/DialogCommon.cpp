#include "dialogs/DialogCommon.h"

#include <cmath>
#include <limits>

#include <QFontDatabase>
#include <QFrame>
#include <QLineEdit>
#include <QPalette>
#include <QShowEvent>

#include "dialogs/TextFit.h"
#include "host/core/seams.h"
#include "platform/DesignFace.h"
#include "platform/ScreenMetrics.h"

namespace tintorel {
namespace {

constexpr int COLOR_WINDOW = 5;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

int ShowMessage(const std::string& sText, std::uint32_t uType) { return host::MessageBox(sText, kAppTitle, uType); }

std::optional<std::int32_t> WholeNumber(const QString& sText) {
    const QString s = sText.trimmed();
    qsizetype i = 0;
    bool bNegative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) bNegative = s[i++] == u'-';
    // The whole part, kept exactly while it can still fit in 32 bits.
    std::int64_t lWhole = 0;
    bool bDigits = false;
    while (i < s.size() && isDigit(s[i])) {
        lWhole = lWhole * 10 + (s[i].unicode() - u'0');
        if (lWhole > std::int64_t{1} << 32) lWhole = std::int64_t{1} << 32;   // past any 32-bit value
        bDigits = true;
        ++i;
    }
    // The fraction decides the rounding only by its first digit and whether any later one
    // is not zero.
    int iFirst = -1;
    bool bRestNonZero = false;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            const int iDigit = s[i].unicode() - u'0';
            if (iFirst < 0)
                iFirst = iDigit;
            else if (iDigit != 0)
                bRestNonZero = true;
            bDigits = true;
            ++i;
        }
    }
    if (!bDigits || i != s.size()) return std::nullopt;
    if (iFirst > 5 || (iFirst == 5 && (bRestNonZero || (lWhole & 1) != 0))) ++lWhole;
    const std::int64_t lValue = bNegative ? -lWhole : lWhole;
    if (lValue < std::numeric_limits<std::int32_t>::min() || lValue > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(lValue);
}

std::optional<std::int32_t> RoundedToInt32(double dValue) {
    if (!std::isfinite(dValue)) return std::nullopt;
    // Round half to even without depending on the floating-point environment.
    double dFloor = std::floor(dValue);
    const double dRest = dValue - dFloor;
    if (dRest > 0.5 || (dRest == 0.5 && std::fmod(dFloor, 2.0) != 0.0)) dFloor += 1.0;
    if (dFloor < std::numeric_limits<std::int32_t>::min() || dFloor > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(dFloor);
}

QColor WindowBackgroundColour() { return SystemColour(COLOR_WINDOW).value_or(QColor(Qt::white)); }
QColor ButtonFaceColour() { return SystemColour(COLOR_BTNFACE).value_or(QColor(Qt::lightGray)); }

void SetBoxBackground(QLineEdit* pBox, const QColor& cColour) {
    QPalette cPalette = pBox->palette();
    cPalette.setColor(QPalette::Base, cColour);
    pBox->setPalette(cPalette);
}

QFont DialogFont(double dPoints, bool bBold) { return DesignFont(dPoints, bBold); }

QFrame* NewSeparator(QWidget* pParent) {
    auto* pFrame = new QFrame(pParent);
    pFrame->setFrameShape(QFrame::HLine);
    pFrame->setFrameShadow(QFrame::Sunken);
    return pFrame;
}

TwipDialog::TwipDialog(QWidget* pParent)
    : QDialog(pParent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                  Qt::MSWindowsFixedSizeDialogHint),
      m_iTwipsX(TwipsPerPixelX()),
      m_iTwipsY(TwipsPerPixelY()) {
    setFont(DialogFont(8.25));
    setModal(true);
    setSizeGripEnabled(false);
}

void TwipDialog::Place(QWidget* pControl, int iLeft, int iTop, int iWidth, int iHeight) const {
    pControl->setGeometry(iLeft / m_iTwipsX, iTop / m_iTwipsY, iWidth / m_iTwipsX, iHeight / m_iTwipsY);
}

void TwipDialog::SetClientSize(int iWidth, int iHeight) { setFixedSize(iWidth / m_iTwipsX, iHeight / m_iTwipsY); }

void TwipDialog::ShowModal(QWidget* pOwner) {
    // Owned by the owner while it shows, so that it is centred on it, stays above it and
    // has no task-bar entry of its own; handed back to its caller once closed.
    setParent(pOwner, windowFlags());
    Load();
    exec();
    hide();
    setParent(nullptr, windowFlags());
}

void TwipDialog::Load() {
    if (m_bLoaded) return;
    m_bLoaded = true;
    Form_Load();
    // The texts are all in place now: the font shrinks only as far as they need.
    FitDialogFonts(*this);
}

void TwipDialog::showEvent(QShowEvent* pEvent) {
    Load();
    QDialog::showEvent(pEvent);
}

}  // namespace tintorel
