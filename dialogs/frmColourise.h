#pragma once

#include <QImage>
#include <QWidget>

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogFactory.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tintorel {

class PreviewCheckBox;

// The strip of fully saturated hues: a stored picture, drawn at one pixel per picture pixel,
// that reports presses and moves of the pointer over it.
class HueStrip : public QWidget {
    Q_OBJECT
public:
    explicit HueStrip(QWidget* pParent = nullptr);
    void SetPicture(QImage cPicture);
    const QImage& Picture() const { return m_cPicture; }

signals:
    // Position in pixels inside the strip; cButtons the buttons held (for a press, with the
    // pressed one).
    void pointerDown(Qt::MouseButtons cButtons, QPoint cPosition);
    void pointerMove(Qt::MouseButtons cButtons, QPoint cPosition);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;

private:
    QImage m_cPicture;
};

// "Choose Hue:": a click or a drag with the left button in the hue strip selects the hue
// of the pixel column under the pointer, -1 (magenta) at column 0 to 5 at column 240 in
// steps of 1/40, shown in the swatch beside "Selected:". The strip is wider than its 241
// hue columns: the columns past 240 select column 240's hue, so Hue stays within -1..5.
// Positions outside the strip are ignored. It opens with the column of SetValues' hue
// selected (hue -1 unless told otherwise) and reports each hue the user selects. Its Preview
// check box sits below the buttons.
class frmColourise : public TwipDialog, public ColouriseDialog {
    Q_OBJECT
public:
    explicit frmColourise(QWidget* pParent = nullptr);

    void Show(QWidget* pOwner) override { ShowModal(pOwner); }
    QWidget* Window() override { return this; }
    bool Cancelled() const override { return m_bCancelled; }
    float Hue() const override { return m_fHue; }
    void SetValues(const HueParams& tValues) override;
    std::optional<HueParams> ShownValues() const override;
    bool PreviewWanted() const override;

    // The colour the swatch shows.
    QColor SelectedColour() const;

protected:
    void Form_Load() override;

private:
    void picHue_MouseDown(QPoint cPosition);
    void picHue_MouseMove(Qt::MouseButtons cButtons, QPoint cPosition);
    // Runs a pointer's handling and reports the hue when it changed.
    template <class Fn>
    void Selecting(Fn&& fnHandle);

    bool m_bCancelled = true;
    float m_fHue = -1.0f;
    int m_iStartColumn = 0;

    QLabel* m_pLblInfo;
    HueStrip* m_pPicHue;
    QLabel* m_pLblSelected;
    QWidget* m_pPicSelected;
    QFrame* m_pFraSep;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdCancel;
    PreviewCheckBox* m_pChkPreview;
};

// The colour of a hue at full saturation and half lightness.
QColor SaturatedHue(float fHue);

}  // namespace tintorel
