/*
 * Asks for a new width and height and keeps the three number boxes in step. A user's edit runs
 * that box's change rule, which may write other boxes through SetBoxText; SetBoxText runs the
 * written box's own rule in turn, and the two tags stop width and height from answering each
 * other. When the chain has ended, ReportShownSize reads the width and height boxes and reports
 * them. OK reads the same two boxes again and stores them for the getters. SetSize has to come
 * before Form_Load, which shows the old size.
 */
#include "dialogs/frmNewSize.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "host/core/seams.h"

namespace tintorel {
frmNewSize::frmNewSize(QWidget* pParent)
    : TwipDialog(pParent),
      m_pFrame1(Named(new QGroupBox(QStringLiteral("Frame1"), this), "Frame1")),
      m_pOptFree(Named(new QRadioButton(QStringLiteral("&Free"), m_pFrame1), "optStyle(0)")),
      m_pOptPercent(Named(new QRadioButton(QStringLiteral("&Percent"), m_pFrame1), "optStyle(1)")),
      m_pLblWidth(Named(new QLabel(QStringLiteral("Width:"), m_pFrame1), "lbl")),
      m_pTxtWidth(Named(new QLineEdit(QStringLiteral("Text1"), m_pFrame1), "txtWidth")),
      m_pLblOrigWidth(Named(new QLabel(m_pFrame1), "lblOrigWidth")),
      m_pLblHeight(Named(new QLabel(QStringLiteral("Height"), m_pFrame1), "lblHeight")),
      m_pTxtHeight(Named(new QLineEdit(QStringLiteral("Text1"), m_pFrame1), "txtHeight")),
      m_pLblOrigHeight(Named(new QLabel(m_pFrame1), "lblOrigHeight")),
      m_pChkKeepProportion(Named(new QCheckBox(QStringLiteral("&Keep proportions"), m_pFrame1), "chkKeepProportion")),
      m_pLblPercentage(Named(new QLabel(QStringLiteral("Percent:"), m_pFrame1), "lblPercentage")),
      m_pTxtPercent(Named(new QLineEdit(QStringLiteral("100"), m_pFrame1), "txtPercent")),
      m_pCmdOK(Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      m_pCmdCancel(Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel")) {
    setWindowTitle(QStringLiteral("Choose New Size"));

    // Layout in twips; the frame's controls are placed inside the frame.
    SetClientSize(4275, 2595);
    Place(m_pFrame1, 60, 0, 2895, 2535);
    Place(m_pOptFree, 120, 240, 1215, 255);
    Place(m_pLblWidth, 240, 600, 615, 255);
    Place(m_pTxtWidth, 900, 555, 915, 315);
    Place(m_pLblOrigWidth, 1905, 600, 855, 255);
    Place(m_pLblHeight, 240, 960, 615, 255);
    Place(m_pTxtHeight, 900, 915, 915, 315);
    Place(m_pLblOrigHeight, 1905, 960, 855, 255);
    Place(m_pChkKeepProportion, 240, 1320, 2055, 255);
    Place(m_pOptPercent, 120, 1680, 1215, 255);
    Place(m_pLblPercentage, 240, 2040, 615, 255);
    Place(m_pTxtPercent, 900, 1995, 915, 315);
    Place(m_pCmdOK, 3060, 90, 1095, 375);
    Place(m_pCmdCancel, 3060, 510, 1095, 375);

    // Checked before the signals are connected, so SetStyleControls does not run; the next lines
    // set the same state by hand.
    m_pOptFree->setChecked(true);
    m_pTxtPercent->setReadOnly(true);
    SetBoxBackground(m_pTxtWidth, WindowBackgroundColour());
    SetBoxBackground(m_pTxtHeight, WindowBackgroundColour());
    SetBoxBackground(m_pTxtPercent, ButtonFaceColour());
    m_pCmdOK->setDefault(true);

    // A switch toggles both buttons; the bOn test lets only the newly checked one act.
    connect(m_pOptFree, &QRadioButton::toggled, this, [this](bool bOn) { if (bOn) optStyle_Click(); });
    connect(m_pOptPercent, &QRadioButton::toggled, this, [this](bool bOn) { if (bOn) optStyle_Click(); });
    // textEdited fires for typing but not for setText, which is why SetBoxText runs the rules
    // itself. The rule goes before the report so that the report sees both new numbers.
    connect(m_pTxtWidth, &QLineEdit::textEdited, this, [this] {
        txtWidth_Change();
        ReportShownSize();
    });
    connect(m_pTxtHeight, &QLineEdit::textEdited, this, [this] {
        txtHeight_Change();
        ReportShownSize();
    });
    connect(m_pTxtPercent, &QLineEdit::textEdited, this, [this] {
        txtPercent_Change();
        ReportShownSize();
    });
    connect(m_pCmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_pCmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmNewSize::SetSize(std::int32_t lWidth, std::int32_t lHeight) {
    m_lOldWidth = lWidth;
    m_lOldHeight = lHeight;
}

void frmNewSize::Form_Load() {
    m_bCancelled = true;
    m_pLblOrigWidth->setText(QString::number(m_lOldWidth));
    m_pLblOrigHeight->setText(QString::number(m_lOldHeight));
    SetBoxText(m_pTxtWidth, QString::number(m_lOldWidth));
    SetBoxText(m_pTxtHeight, QString::number(m_lOldHeight));
}

void frmNewSize::optStyle_Click() { SetStyleControls(); }

// A switch changes only which controls accept input and the boxes' colours; the numbers stay until
// the next edit. Keep proportions is disabled in percent mode but keeps its check mark, so its
// rules still run.
void frmNewSize::SetStyleControls() {
    const bool bFree = m_pOptFree->isChecked();
    m_pTxtWidth->setReadOnly(!bFree);
    m_pTxtHeight->setReadOnly(!bFree);
    m_pChkKeepProportion->setEnabled(bFree);
    m_pTxtPercent->setReadOnly(bFree);
    for (QLineEdit* pBox : {m_pTxtWidth, m_pTxtHeight, m_pTxtPercent})
        SetBoxBackground(pBox, pBox->isReadOnly() ? ButtonFaceColour() : WindowBackgroundColour());
}

void frmNewSize::SetBoxText(QLineEdit* pBox, const QString& sText) {
    pBox->setText(sText);
    ChangeOf(pBox);
}

void frmNewSize::ChangeOf(QLineEdit* pBox) {
    if (pBox == m_pTxtWidth)
        txtWidth_Change();
    else if (pBox == m_pTxtHeight)
        txtHeight_Change();
    else if (pBox == m_pTxtPercent)
        txtPercent_Change();
}

void frmNewSize::txtWidth_Change() {
    // The width tag is set while the height rule writes this box. Without that stop, old size 300
    // x 200 and a typed width of 100 would give height 66, and 66 would write the width back as
    // 99.
    if (!m_pChkKeepProportion->isChecked() || !m_sWidthTag.isEmpty()) return;
    const std::optional<std::int32_t> w = WholeNumber(m_pTxtWidth->text());
    if (!w || m_lOldWidth == 0) return;
    // The product of two 32-bit numbers fits 64 bits, and the division drops the fraction: 100 *
    // 200 / 300 = 66.
    const std::int64_t lHeight = std::int64_t{*w} * m_lOldHeight / m_lOldWidth;
    const std::optional<std::int32_t> h = RoundedToInt32(static_cast<double>(lHeight));
    if (!h) return;
    // The mark has to stand before the write and go straight after it, or later typing in the
    // height box would be ignored.
    m_sHeightTag = QStringLiteral("txtWidth");
    SetBoxText(m_pTxtHeight, QString::number(*h));
    m_sHeightTag.clear();
}

// Mirror of txtWidth_Change with the tags swapped: with old size 300 x 200, height 50 gives 50 *
// 300 / 200 = width 75.
void frmNewSize::txtHeight_Change() {
    if (!m_pChkKeepProportion->isChecked() || !m_sHeightTag.isEmpty()) return;
    const std::optional<std::int32_t> h = WholeNumber(m_pTxtHeight->text());
    if (!h || m_lOldHeight == 0) return;
    const std::int64_t lWidth = std::int64_t{*h} * m_lOldWidth / m_lOldHeight;
    const std::optional<std::int32_t> w = RoundedToInt32(static_cast<double>(lWidth));
    if (!w) return;
    m_sWidthTag = QStringLiteral("txtHeight");
    SetBoxText(m_pTxtWidth, QString::number(*w));
    m_sWidthTag.clear();
}

void frmNewSize::txtPercent_Change() {
    if (!m_pOptPercent->isChecked()) return;
    const std::optional<std::int32_t> lPercent = WholeNumber(m_pTxtPercent->text());
    if (!lPercent) return;
    const double f = static_cast<double>(*lPercent) / 100.0;
    // With Keep proportions still checked, each write sets off the rule for the other box, and the
    // height comes last: old size 100 x 33 at 10 percent writes width 10, then height 3, whose
    // rule writes width 9.
    if (const std::optional<std::int32_t> w = RoundedToInt32(static_cast<double>(m_lOldWidth) * f))
        SetBoxText(m_pTxtWidth, QString::number(*w));
    if (const std::optional<std::int32_t> h = RoundedToInt32(f * static_cast<double>(m_lOldHeight)))
        SetBoxText(m_pTxtHeight, QString::number(*h));
}

void frmNewSize::ReportShownSize() {
    const std::optional<std::int32_t> w = WholeNumber(m_pTxtWidth->text());
    const std::optional<std::int32_t> h = WholeNumber(m_pTxtHeight->text());
    if (w && h) ReportChange(SizeParams{*w, *h});
}

bool frmNewSize::Refuse(QLineEdit* pBox, const char* sMessage) {
    ShowMessage(sMessage, host::MB_OK | host::MB_ICONINFORMATION);
    pBox->setFocus();
    pBox->selectAll();
    return false;
}

void frmNewSize::cmdOK_Click() {
    // The dialog never closes with a size it cannot pass on.
    const std::optional<std::int32_t> w = WholeNumber(m_pTxtWidth->text());
    if (!w) {
        Refuse(m_pTxtWidth, "Please enter a whole number for the width.");
        return;
    }
    const std::optional<std::int32_t> h = WholeNumber(m_pTxtHeight->text());
    if (!h) {
        Refuse(m_pTxtHeight, "Please enter a whole number for the height.");
        return;
    }
    // Stored only after both texts converted, so a refused OK leaves the earlier size in place.
    m_lWidth = *w;
    m_lHeight = *h;
    m_bCancelled = false;
    accept();
}

}  // namespace tintorel
