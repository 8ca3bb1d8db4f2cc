#pragma once

#include <cstdint>

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogFactory.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QFrame;

namespace tintorel {

// "Picture Quality": the quality, 1 to 100, that a JPEG or WebP is saved at, typed or set
// with the slider; it starts at SetQuality's value. OK refuses a text that is not a whole
// number from 1 to 100; Cancel, Esc and the close box close it with Cancelled true.
class frmQuality : public TwipDialog, public QualityDialog {
    Q_OBJECT
public:
    explicit frmQuality(QWidget* pParent = nullptr);

    void Show(QWidget* pOwner) override { ShowModal(pOwner); }
    QWidget* Window() override { return this; }
    bool Cancelled() const override { return m_bCancelled; }
    void SetQuality(std::int32_t lQuality) override;
    std::int32_t Quality() const override { return m_lQuality; }

protected:
    void Form_Load() override;

private:
    void cmdOK_Click();

    bool m_bCancelled = true;
    std::int32_t m_lQuality = 90;

    QLabel* m_pLblQuality;
    QLineEdit* m_pTxtQuality;
    QSlider* m_pSldQuality;
    QLabel* m_pLblHint;
    QFrame* m_pFraSep;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdCancel;
};

}  // namespace tintorel
