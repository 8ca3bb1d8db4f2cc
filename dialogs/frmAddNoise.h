#pragma once

#include <cstdint>

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogFactory.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tintorel {

class PreviewCheckBox;

// "Add Noise": uniform or random noise and its amount in percent. The amount is not limited
// to a range. OK refuses an amount that is not a number; Cancel, Esc and the close box close
// the dialog with Cancelled true. It opens with the values SetValues gives, and reports a
// change of the choice or of a typed whole number while it is open. Its Preview check box
// sits below the buttons.
class frmAddNoise : public TwipDialog, public AddNoiseDialog {
    Q_OBJECT
public:
    explicit frmAddNoise(QWidget* pParent = nullptr);

    void Show(QWidget* pOwner) override { ShowModal(pOwner); }
    QWidget* Window() override { return this; }
    bool Cancelled() const override { return m_bCancelled; }
    bool Random() const override { return m_bRandom; }
    std::int32_t Percentage() const override { return m_lPercentage; }
    void SetValues(const NoiseParams& tValues) override;
    std::optional<NoiseParams> ShownValues() const override;
    bool PreviewWanted() const override;

protected:
    void Form_Load() override;

private:
    void optType_Click();
    void cmdOK_Click();
    void ReportShownValues();

    bool m_bCancelled = true;
    bool m_bRandom = false;
    std::int32_t m_lPercentage = 0;

    QRadioButton* m_pOptUniform;
    QRadioButton* m_pOptRandom;
    QLabel* m_pLblAmount;
    QLineEdit* m_pTxtAmount;
    QFrame* m_pFraSep;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdCancel;
    PreviewCheckBox* m_pChkPreview;
};

}  // namespace tintorel
