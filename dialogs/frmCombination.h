#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogFactory.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tintorel {

// "Image Combination": two open pictures, offered by their file titles, and how to combine
// them (added with an offset and a multiplier each, per-pixel darkest or lightest), with the
// size of the result (the smaller width and the smaller height).
//
// Each source is named by its position in the list of loaded windows. OK converts the four
// numbers whatever the kind (the Add fields are disabled, not ignored, for Darkest and
// Lightest); a text that is not a number, or outside 32 bits, says "Error in entries.", puts
// the focus on that box where it can take it, and keeps the dialog open. It opens with the kind
// and the numbers SetValues gives, and the sources it names when both are offered (else the
// first two offered); after each change the user makes, values whose four numbers convert
// are reported.
class frmCombination : public TwipDialog, public CombinationDialog {
    Q_OBJECT
public:
    // sources: the open pictures in the order of the list of loaded windows.
    explicit frmCombination(std::vector<CombinationSource> sources, QWidget* pParent = nullptr);

    void Show(QWidget* pOwner) override { ShowModal(pOwner); }
    QWidget* Window() override { return this; }
    bool Cancelled() const override { return m_bCancelled; }
    std::int32_t CombinationType() const override { return m_lCombinationType; }
    std::int32_t ImageSource(std::int32_t lIndex) const override;
    std::int32_t Offset(std::int32_t lIndex) const override;
    std::int32_t Multiplier(std::int32_t lIndex) const override;
    std::int32_t NewImageWidth() const override { return m_lNewWidth; }
    std::int32_t NewImageHeight() const override { return m_lNewHeight; }
    void SetValues(const CombinationChoice& tValues) override;

protected:
    void Form_Load() override;

private:
    void cboSource_Click(int Index);
    void optCombine_Click();
    void cmdOK_Click();
    void ReportShownValues();
    std::int32_t ShownType() const;
    const CombinationSource* SourceAt(std::int32_t lPosition) const;

    std::vector<CombinationSource> m_aSources;
    CombinationChoice m_tStart;
    bool m_bCancelled = true;
    std::int32_t m_lCombinationType = 0;
    std::array<std::int32_t, 2> m_lSource{0, 0};
    std::array<std::int32_t, 2> m_lOffset{0, 0};
    std::array<std::int32_t, 2> m_lMultiplier{0, 0};
    std::int32_t m_lNewWidth = 0;
    std::int32_t m_lNewHeight = 0;

    std::array<QLabel*, 2> m_pLblSource;
    std::array<QComboBox*, 2> m_pCboSource;
    std::array<QRadioButton*, 3> m_pOptCombine;
    std::array<QLabel*, 2> m_pLblOffset;
    std::array<QLineEdit*, 2> m_pTxtOffset;
    std::array<QLabel*, 2> m_pLblMultiplier;
    std::array<QLineEdit*, 2> m_pTxtMultiplier;
    QLabel* m_pLblInfo;
    QFrame* m_pFraSep;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdCancel;
};

}  // namespace tintorel
