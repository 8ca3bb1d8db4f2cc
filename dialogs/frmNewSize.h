#pragma once

#include <cstdint>

#include <QString>

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogFactory.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tintorel {

// "Choose New Size": the new width and height for a resample, typed freely (optionally
// keeping the old proportions) or as a percentage of the old size.
//
// The boxes' change handling runs on every text the user types and on every text the dialog
// sets itself, so that one rule's result can set off another (percent mode with Keep
// proportions still checked). A box that another box's rule is writing is marked and ignores
// its own change, which stops the two proportional rules from feeding each other.
// Arithmetic is 64-bit; a result that does not fit 32 bits, or a rule that would divide by an
// old size of 0, leaves the other box as it was. After each edit the user makes, a width and
// height that are both whole numbers are reported as the new size.
class frmNewSize : public TwipDialog, public NewSizeDialog {
    Q_OBJECT
public:
    explicit frmNewSize(QWidget* pParent = nullptr);

    void Show(QWidget* pOwner) override { ShowModal(pOwner); }
    QWidget* Window() override { return this; }
    bool Cancelled() const override { return m_bCancelled; }
    void SetSize(std::int32_t lWidth, std::int32_t lHeight) override;
    std::int32_t ImageWidth() const override { return m_lWidth; }
    std::int32_t ImageHeight() const override { return m_lHeight; }

protected:
    void Form_Load() override;

private:
    void optStyle_Click();
    void SetStyleControls();
    void txtWidth_Change();
    void txtHeight_Change();
    void txtPercent_Change();
    void cmdOK_Click();
    // Sets a box's text and runs its change handling, as typing would.
    void SetBoxText(QLineEdit* pBox, const QString& sText);
    void ChangeOf(QLineEdit* pBox);
    bool Refuse(QLineEdit* pBox, const char* sMessage);
    void ReportShownSize();

    std::int32_t m_lOldWidth = 0;
    std::int32_t m_lOldHeight = 0;
    std::int32_t m_lWidth = 0;
    std::int32_t m_lHeight = 0;
    bool m_bCancelled = true;
    // The marks: the name of the box whose rule is writing this one, or empty.
    QString m_sWidthTag;
    QString m_sHeightTag;

    QGroupBox* m_pFrame1;
    QRadioButton* m_pOptFree;
    QRadioButton* m_pOptPercent;
    QLabel* m_pLblWidth;
    QLineEdit* m_pTxtWidth;
    QLabel* m_pLblOrigWidth;
    QLabel* m_pLblHeight;
    QLineEdit* m_pTxtHeight;
    QLabel* m_pLblOrigHeight;
    QCheckBox* m_pChkKeepProportion;
    QLabel* m_pLblPercentage;
    QLineEdit* m_pTxtPercent;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdCancel;
};

}  // namespace tintorel
