/*
 * Asks for a quality through a text box and a slider that follow each other. SetQuality fills
 * both, and the two signal handlers carry a change from one to the other. Only SetQuality and an
 * accepted OK write m_lQuality, so after a cancel Quality still gives the value the dialog was set
 * to.
 */
#include "dialogs/frmQuality.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

#include "host/core/seams.h"

namespace tintorel {

frmQuality::frmQuality(QWidget* pParent)
    : TwipDialog(pParent),
      m_pLblQuality(Named(new QLabel(QStringLiteral("&Quality:"), this), "lblQuality")),
      m_pTxtQuality(Named(new QLineEdit(this), "txtQuality")),
      m_pSldQuality(Named(new QSlider(Qt::Horizontal, this), "sldQuality")),
      m_pLblHint(Named(new QLabel(QStringLiteral("1 (smallest file) to 100 (best picture)"), this), "lblHint")),
      m_pFraSep(Named(NewSeparator(this), "fraSep")),
      m_pCmdOK(Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      m_pCmdCancel(Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel")) {
    setWindowTitle(QStringLiteral("Picture Quality"));

    SetClientSize(4155, 1935);
    Place(m_pLblQuality, 120, 165, 735, 255);
    Place(m_pTxtQuality, 900, 120, 615, 315);
    Place(m_pSldQuality, 1635, 120, 2400, 315);
    Place(m_pLblHint, 120, 555, 3915, 255);
    Place(m_pFraSep, -60, 1260, 4320, 75);
    Place(m_pCmdOK, 1860, 1440, 1035, 375);
    Place(m_pCmdCancel, 3000, 1440, 1035, 375);

    m_pLblQuality->setBuddy(m_pTxtQuality);
    // Set before SetQuality runs below: a new slider's range ends at 99 and would cut 100 down.
    m_pSldQuality->setRange(1, 100);
    m_pCmdOK->setDefault(true);

    connect(m_pSldQuality, &QSlider::valueChanged, this, [this](int iValue) {
        // Text that already stands for the value is left alone, so the cursor does not jump while
        // the user types.
        if (WholeNumber(m_pTxtQuality->text()) != iValue) m_pTxtQuality->setText(QString::number(iValue));
    });
    // textEdited comes from typing and not from setText, so the slider's own update of the text
    // does not return here. Empty or out-of-range text leaves the slider where it was.
    connect(m_pTxtQuality, &QLineEdit::textEdited, this, [this](const QString& sText) {
        const std::optional<std::int32_t> lValue = WholeNumber(sText);
        if (lValue && *lValue >= 1 && *lValue <= 100) m_pSldQuality->setValue(*lValue);
    });
    connect(m_pCmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_pCmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    SetQuality(m_lQuality);
}

void frmQuality::SetQuality(std::int32_t lQuality) {
    // 0 becomes 1 and 250 becomes 100.
    m_lQuality = std::clamp(lQuality, 1, 100);
    m_pTxtQuality->setText(QString::number(m_lQuality));
    m_pSldQuality->setValue(m_lQuality);
}

void frmQuality::Form_Load() {
    m_bCancelled = true;
    m_pTxtQuality->selectAll();
    m_pTxtQuality->setFocus();
}

void frmQuality::cmdOK_Click() {
    // The text decides, not the slider, which may lag behind: typing 500 moves it to 5, then 50,
    // and leaves it there.
    const std::optional<std::int32_t> lQuality = WholeNumber(m_pTxtQuality->text());
    if (!lQuality || *lQuality < 1 || *lQuality > 100) {
        ShowMessage("Please enter a whole number from 1 to 100 for the quality.", host::MB_OK | host::MB_ICONINFORMATION);
        m_pTxtQuality->setFocus();
        m_pTxtQuality->selectAll();
        return;
    }
    m_lQuality = *lQuality;
    m_bCancelled = false;
    accept();
}

}  // namespace tintorel
