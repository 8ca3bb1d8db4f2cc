/*
 * Asks for a noise percentage and a choice of uniform or random. Values leave it by two paths:
 * each edit by the user goes through ShownValues to ReportChange while the dialog is open, whereas
 * OK alone stores the percentage and clears the cancelled flag. The option buttons update
 * m_bRandom as soon as they switch.
 */
#include "dialogs/frmAddNoise.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/PreviewCheckBox.h"
#include "host/core/seams.h"

namespace tintorel {

frmAddNoise::frmAddNoise(QWidget* pParent)
    : TwipDialog(pParent),
      m_pOptUniform(Named(new QRadioButton(QStringLiteral("&Uniform"), this), "optType(0)")),
      m_pOptRandom(Named(new QRadioButton(QStringLiteral("&Random"), this), "optType(1)")),
      m_pLblAmount(Named(new QLabel(QStringLiteral("Percent:"), this), "lblAmount")),
      m_pTxtAmount(Named(new QLineEdit(QStringLiteral("20"), this), "txtAmount")),
      m_pFraSep(Named(NewSeparator(this), "fraSep")),
      m_pCmdOK(Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      m_pCmdCancel(Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel")),
      m_pChkPreview(new PreviewCheckBox("PreviewAddNoise", [this](bool bOn) { ReportPreviewSwitched(bOn); }, this)) {
    setWindowTitle(QStringLiteral("Add Noise"));

    SetClientSize(3195, 2235);
    Place(m_pOptUniform, 120, 120, 1455, 255);
    Place(m_pOptRandom, 120, 420, 1455, 255);
    Place(m_pLblAmount, 120, 810, 735, 255);
    Place(m_pTxtAmount, 900, 765, 795, 315);
    // Runs from -60 to 3300 twips in a window 3195 wide, so neither end of the rule shows.
    Place(m_pFraSep, -60, 1200, 3360, 75);
    Place(m_pCmdOK, 900, 1380, 1035, 375);
    Place(m_pCmdCancel, 2040, 1380, 1035, 375);
    Place(m_pChkPreview, 120, 1875, 1455, 255);

    m_pOptUniform->setChecked(true);
    m_pCmdOK->setDefault(true);

    // Both buttons emit toggled when the choice moves; testing bOn runs the handler once, for the
    // button that became checked.
    connect(m_pOptUniform, &QRadioButton::toggled, this, [this](bool bOn) { if (bOn) optType_Click(); });
    connect(m_pOptRandom, &QRadioButton::toggled, this, [this](bool bOn) { if (bOn) optType_Click(); });
    for (QRadioButton* pOption : {m_pOptUniform, m_pOptRandom})
        connect(pOption, &QRadioButton::clicked, this, [this] { ReportShownValues(); });
    // textEdited, like clicked above, answers only to the user, so SetValues changes the controls
    // without a report.
    connect(m_pTxtAmount, &QLineEdit::textEdited, this, [this] { ReportShownValues(); });
    connect(m_pCmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_pCmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Only cmdOK_Click clears this flag, so Cancel and the title bar's close button both leave no
// result.
void frmAddNoise::Form_Load() { m_bCancelled = true; }

void frmAddNoise::SetValues(const NoiseParams& tValues) {
    m_pTxtAmount->setText(QString::number(tValues.lPercent));
    (tValues.bRandom ? m_pOptRandom : m_pOptUniform)->setChecked(true);
}

std::optional<NoiseParams> frmAddNoise::ShownValues() const {
    // The same reading as in cmdOK_Click, so what is reported is what OK would accept: "2.5" gives
    // 2, "3.5" gives 4, and a half-typed "-" gives nothing.
    const std::optional<std::int32_t> lAmount = WholeNumber(m_pTxtAmount->text());
    if (!lAmount) return std::nullopt;
    return NoiseParams{*lAmount, m_pOptRandom->isChecked()};
}

bool frmAddNoise::PreviewWanted() const { return m_pChkPreview->isChecked(); }

void frmAddNoise::ReportShownValues() {
    if (const std::optional<NoiseParams> tShown = ShownValues()) ReportChange(*tShown);
}

void frmAddNoise::optType_Click() { m_bRandom = m_pOptRandom->isChecked(); }

void frmAddNoise::cmdOK_Click() {
    const std::optional<std::int32_t> lAmount = WholeNumber(m_pTxtAmount->text());
    if (!lAmount) {
        ShowMessage("Please enter a whole number for the amount.", host::MB_OK | host::MB_ICONINFORMATION);
        // The dialog stays open and still counts as cancelled, with the rejected text selected for
        // overtyping.
        m_pTxtAmount->setFocus();
        m_pTxtAmount->selectAll();
        return;
    }
    m_lPercentage = *lAmount;
    m_bCancelled = false;
    accept();
}

}  // namespace tintorel
