/*
 * Runs the About dialog: a logo that fades back and forth and an icon put through a soften filter,
 * both on a black stage, with labels and a button that starts a system information program.
 * Form_Load turns the artwork into pixel buffers and starts the timer; each AnimateStep works on
 * the buffers and hands new images to AboutStage, which only paints them. Closing the dialog stops
 * the timer. Programs are found and started through SystemInfoPrograms, so a caller can supply its
 * own.
 */
#include "shell/frmAbout.h"

#include <cstring>

#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include "dialogs/Artwork.h"
#include "documents/ImageView.h"
#include "host/core/seams.h"
#include "platform/ScreenMetrics.h"

#ifndef TINTOREL_VERSION
// Fallback for a build that does not define the version itself; Form_Load shows it in the version
// label.
#define TINTOREL_VERSION "1.2.0"
#endif

namespace tintorel {
namespace {

constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int kAnimationMs = 50;

// Used when the constructor is given a null pointer.
class PathPrograms : public SystemInfoPrograms {
public:
    // An empty result means not found, and StartSysInfo then goes on to the next name.
    QString FindOnPath(const QString& sName) override { return QStandardPaths::findExecutable(sName); }
    // Detached, so the program runs on after the dialog and the application have closed. The
    // result tells only whether it started.
    bool Start(const QString& sPath) override { return QProcess::startDetached(sPath, {}); }
};

// A label drawn as the classic 3-D look draws text in the highlight colour: etched, over a
// copy of itself one pixel down and to the right in the shadow colour, so that it stands
// out from a face nearly as light as itself.
class EtchedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // Takes the place of QLabel's own drawing, so alignment and wrapping have to be passed on by
    // hand. The shadow goes first so that the text proper lies over it.
    void paintEvent(QPaintEvent*) override {
        QPainter cPainter(this);
        const QRect cArea = contentsRect();
        const int iFlags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
        cPainter.setPen(palette().color(QPalette::Shadow));
        cPainter.drawText(cArea.translated(1, 1), iFlags, text());
        cPainter.setPen(palette().color(QPalette::WindowText));
        cPainter.drawText(cArea, iFlags, text());
    }
};

// Changes the label it is given and returns the same one. The colour is stored as WindowText, the
// role that EtchedLabel reads for its upper text.
QLabel* transparentLabel(QLabel* pLabel, const QFont& cFont, const QColor& cColour) {
    pLabel->setFont(cFont);
    pLabel->setAutoFillBackground(false);
    pLabel->setWordWrap(true);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette cPalette = pLabel->palette();
    cPalette.setColor(QPalette::WindowText, cColour);
    pLabel->setPalette(cPalette);
    return pLabel;
}

}  // namespace

// The order is the order of preference in StartSysInfo. The list is built on the first call and
// lives until the program ends, so the reference stays valid.
const std::vector<QString>& KnownSystemInfoPrograms() {
    static const std::vector<QString> s_programs = {QStringLiteral("kinfocenter"), QStringLiteral("hardinfo2"),
                                                    QStringLiteral("hardinfo")};
    return s_programs;
}

// Copies an image into a buffer as blue, green and red bytes, turned upside down: in a picture 10
// rows high, row 0 goes to memory row 9. When Create fails nothing is copied.
void BufferFromImage(const QImage& cImage, cDIBSection& cBuffer) {
    const QImage cRgb = cImage.convertToFormat(QImage::Format_BGR888);
    if (!cBuffer.Create(cRgb.width(), cRgb.height())) return;
    // Only pixel bytes are copied, because the two sides may pad their rows differently: three
    // pixels take 9 bytes, but a QImage row of them takes 12.
    const std::size_t uRow = static_cast<std::size_t>(cRgb.width()) * 3;
    for (int y = 0; y < cRgb.height(); ++y) {
        // Memory row 0 is the picture's bottom row.
        std::uint8_t* pRow = cBuffer.DIBSectionBitsPtr() +
                             static_cast<std::size_t>(cRgb.height() - 1 - y) * static_cast<std::size_t>(cBuffer.BytesPerScanLine());
        std::memcpy(pRow, cRgb.constScanLine(y), uRow);
    }
}

// Qt does not clear the background of an opaque widget, so paintEvent must cover the whole area
// itself, as its black fill does.
AboutStage::AboutStage(QWidget* pParent) : QWidget(pParent) { setAttribute(Qt::WA_OpaquePaintEvent); }

// update only schedules a repaint, so a logo and an icon set in the same step are normally painted
// together.
void AboutStage::SetLogo(QImage cLogo, QPoint cAt) {
    m_cLogo = std::move(cLogo);
    m_cLogoAt = cAt;
    update();
}

void AboutStage::SetIcon(QImage cIcon, QPoint cAt) {
    m_cIcon = std::move(cIcon);
    m_cIconAt = cAt;
    update();
}

void AboutStage::paintEvent(QPaintEvent*) {
    QPainter cPainter(this);
    cPainter.fillRect(rect(), Qt::black);
    if (!m_cLogo.isNull()) cPainter.drawImage(m_cLogoAt, m_cLogo);
    if (!m_cIcon.isNull()) cPainter.drawImage(m_cIconAt, m_cIcon);
}

frmAbout::frmAbout(std::unique_ptr<SystemInfoPrograms> pPrograms, QWidget* pParent)
    : TwipDialog(pParent),
      m_pPrograms(pPrograms ? std::move(pPrograms) : std::make_unique<PathPrograms>()),
      m_pPicIcon(Named(new AboutStage(this), "picIcon")),
      m_pImgLogo(Named(new QWidget(m_pPicIcon), "imgLogo")),
      m_pImgIcon(Named(new QWidget(m_pPicIcon), "imgIcon")),
      m_pLblTitle(Named(new QLabel(QStringLiteral("Application Title"), this), "lblTitle")),
      m_pLblVersion(Named(new EtchedLabel(QStringLiteral("Version"), this), "lblVersion")),
      m_pLblDescription(Named(
          new QLabel(QStringLiteral("Welcome to the Corvantis simple image processing demonstration."), this),
          "lblDescription(0)")),
      m_pFraSep(Named(NewSeparator(this), "fraSep")),
      m_pLblDisclaimer(Named(new QLabel(QStringLiteral("This program is free to use and to pass on. For more image "
                                                       "processing samples, visit us at www.corvantis.example"),
                                        this),
                             "lblDisclaimer")),
      m_pCmdOK(Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      m_pCmdSysInfo(Named(new QPushButton(QStringLiteral("&System Info..."), this), "cmdSysInfo")) {
    SetClientSize(5070, 4275);
    Place(m_pPicIcon, 60, 60, 4875, 720);
    Place(m_pImgLogo, 0, 0, 2535, 660);
    Place(m_pImgIcon, 2550, 0, 660, 660);
    Place(m_pLblTitle, 960, 720, 3885, 1080);
    Place(m_pLblVersion, 2760, 1620, 2145, 345);
    Place(m_pLblDescription, 1020, 2040, 3885, 450);
    Place(m_pFraSep, 0, 3180, 5835, 75);
    Place(m_pLblDisclaimer, 120, 3345, 3270, 825);
    Place(m_pCmdOK, 3600, 3300, 1380, 405);
    Place(m_pCmdSysInfo, 3600, 3780, 1365, 405);
    // These two only mark places: AnimateStep reads their positions to tell the stage where to
    // draw. They are hidden but must keep their geometry.
    m_pImgLogo->hide();
    m_pImgIcon->hide();

    transparentLabel(m_pLblTitle, DialogFont(20.25, true), Qt::black);
    transparentLabel(m_pLblVersion, DialogFont(14.25), SystemColour(COLOR_BTNHIGHLIGHT).value_or(QColor(Qt::white)));
    transparentLabel(m_pLblDescription, DialogFont(8.25), Qt::black);
    transparentLabel(m_pLblDisclaimer, DialogFont(8.25), palette().color(QPalette::WindowText));
    // The one button answers both Enter and Esc.
    m_pCmdOK->setDefault(true);

    m_tmrAnim.setInterval(kAnimationMs);
    connect(&m_tmrAnim, &QTimer::timeout, this, [this] { AnimateStep(); });
    connect(m_pCmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
}

frmAbout::~frmAbout() = default;

void frmAbout::Show(QWidget* pOwner) {
    setWindowIcon(pOwner != nullptr ? pOwner->windowIcon() : TintorelIcon());
    ShowModal(pOwner);
}

void frmAbout::Form_Load() {
    setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(kAppTitle));
    m_pLblVersion->setText(QStringLiteral("Version ") + QStringLiteral(TINTOREL_VERSION));
    m_pLblTitle->setText(QString::fromLatin1(kAppTitle));
    BufferFromImage(CorvantisLogo(), m_cLogo);
    // m_cLogo stays unchanged from here on; the fading is done on the work copy.
    if (m_cLogoWork.Create(m_cLogo.Width(), m_cLogo.Height())) CopyBuffer(m_cLogo, m_cLogoWork, 1);
    BufferFromImage(TintorelIconImage(), m_cIcon);
    if (m_cIconWork.Create(m_cIcon.Width(), m_cIcon.Height())) CopyBuffer(m_cIcon, m_cIconWork, 1);
    m_cEngine.SetThreadCount(1);
    m_lFadeLevel = 255;
    m_lFadeStep = -4;
    m_tmrAnim.start();
}

void frmAbout::AnimateStep() {
    // The level swings between 0 and 255. From 255 it falls by 4 to 3, then -1 is cut to 0 and the
    // step turns to +4; 64 steps later 256 is cut to 255 and it falls again.
    m_lFadeLevel += m_lFadeStep;
    if (m_lFadeLevel < 0 || m_lFadeLevel > 255) {
        m_lFadeStep = -m_lFadeStep;
        m_lFadeLevel = m_lFadeLevel < 0 ? 0 : 255;
    }
    if (!m_cLogo.HasPixels() || !m_cIcon.HasPixels()) return;
    // Fade changes its buffer in place, so each step starts from a fresh copy; otherwise the fades
    // would add up and the logo could not come back.
    CopyBuffer(m_cLogo, m_cLogoWork, 1);
    m_cEngine.Fade(m_cLogoWork, m_lFadeLevel);
    m_pPicIcon->SetLogo(DisplayImage(m_cLogoWork), m_pImgLogo->pos());
    // The filter runs on every third step, about every 150 ms when the timer alone drives the
    // animation.
    if (++m_iTick >= 3) {
        m_cEngine.SetFilterType(FilterType::Soften);
        m_cEngine.ProcessImage(m_cIcon, m_cIconWork);
        m_iTick = 0;
    }
    m_pPicIcon->SetIcon(DisplayImage(m_cIcon), m_pImgIcon->pos());
}

// A repaint of the window itself advances the animation by one step, in addition to the timer.
// Only direct children are compared, because their geometry is in the same coordinates as the
// event's rectangle. The test also stops the stage's own repaint, which AnimateStep asks for, from
// setting off step after step without end.
void frmAbout::paintEvent(QPaintEvent* pEvent) {
    TwipDialog::paintEvent(pEvent);
    // A repaint that one control asks for (a button lit by the pointer) lies inside it; a
    // repaint of the window, as when it is uncovered, reaches beyond every control.
    for (const QWidget* pChild : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (pChild->isVisible() && pChild->geometry().contains(pEvent->rect())) return;
    AnimateStep();
}

// OK and Esc both arrive here, through accept and reject, so the timer is stopped in one place.
void frmAbout::done(int iResult) {
    m_tmrAnim.stop();
    TwipDialog::done(iResult);
}

void frmAbout::StartSysInfo() {
    for (const QString& sName : KnownSystemInfoPrograms()) {
        const QString sPath = m_pPrograms->FindOnPath(sName);
        if (sPath.isEmpty()) continue;
        if (m_pPrograms->Start(sPath)) return;
        // Only the first program found is tried. If it does not start, the message appears even
        // when a later name is installed.
        break;
    }
    ShowMessage("System Information Is Unavailable At This Time", host::MB_OK);
}

}  // namespace tintorel
