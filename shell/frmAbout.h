#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "dialogs/DialogCommon.h"
#include "engine/cImageProcessDIB.h"
#include "pixel/cDIBSection.h"
#include "dialogs/DialogFactory.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tintorel {

// Finds and starts the desktop's system-information program.
class SystemInfoPrograms {
public:
    virtual ~SystemInfoPrograms() = default;
    // The full path of a program of that name on PATH, or empty.
    virtual QString FindOnPath(const QString& sName) = 0;
    // Starts the program directly, with no shell and no arguments; false when it cannot.
    virtual bool Start(const QString& sPath) = 0;
};

// The system-information programs looked for, in order.
const std::vector<QString>& KnownSystemInfoPrograms();

// The stage of the about box's animation: black, with the logo and the icon drawn on it.
class AboutStage : public QWidget {
    Q_OBJECT
public:
    explicit AboutStage(QWidget* pParent = nullptr);
    void SetLogo(QImage cLogo, QPoint cAt);
    void SetIcon(QImage cIcon, QPoint cAt);

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_cLogo, m_cIcon;
    QPoint m_cLogoAt, m_cIconAt;
};

// The about box: the application's title and version, a welcome line, the small print, and
// a demonstration of the engine: the maker's logo fades from full brightness to black and
// back, and the icon beside it grows blurrier every third step, on a 50 ms timer and on
// every repaint of the window. System Info starts the first known system-information
// program found on PATH; there is no other way of finding one on this platform.
class frmAbout : public TwipDialog, public ModalWindow {
    Q_OBJECT
public:
    // pPrograms: where System Info looks (nullptr: PATH and a detached process).
    explicit frmAbout(std::unique_ptr<SystemInfoPrograms> pPrograms = nullptr, QWidget* pParent = nullptr);
    ~frmAbout() override;

    void Show(QWidget* pOwner) override;
    QWidget* Window() override { return this; }

    // One step of the animation, as a timer tick or a repaint runs it.
    void AnimateStep();
    std::int32_t FadeLevel() const { return m_lFadeLevel; }
    std::int32_t FadeStep() const { return m_lFadeStep; }
    int TickCounter() const { return m_iTick; }
    const cDIBSection& LogoShown() const { return m_cLogoWork; }
    const cDIBSection& IconShown() const { return m_cIcon; }
    const QTimer& AnimationTimer() const { return m_tmrAnim; }

    void StartSysInfo();

protected:
    void Form_Load() override;
    void paintEvent(QPaintEvent* pEvent) override;
    void done(int iResult) override;

private:
    std::unique_ptr<SystemInfoPrograms> m_pPrograms;
    cDIBSection m_cLogo, m_cLogoWork, m_cIcon, m_cIconWork;
    cImageProcessDIB m_cEngine;
    std::int32_t m_lFadeLevel = 255;
    std::int32_t m_lFadeStep = -4;
    int m_iTick = 0;
    QTimer m_tmrAnim;

    AboutStage* m_pPicIcon;
    QWidget* m_pImgLogo;
    QWidget* m_pImgIcon;
    QLabel* m_pLblTitle;
    QLabel* m_pLblVersion;
    QLabel* m_pLblDescription;
    QFrame* m_pFraSep;
    QLabel* m_pLblDisclaimer;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdSysInfo;
};

// A buffer holding a picture, upright.
void BufferFromImage(const QImage& cImage, cDIBSection& cBuffer);

}  // namespace tintorel
