#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/DialogCommon.h"
#include "engine/Kernel.h"
#include "filters/CustomFilterStore.h"
#include "dialogs/DialogFactory.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tintorel {

class PreviewCheckBox;

// Where the editor keeps its filters: the custom-filter store on the settings store, or a
// stand-in. Each operation may throw tintorel::Error.
class CustomFilterLibrary {
public:
    virtual ~CustomFilterLibrary() = default;
    virtual std::vector<CustomFilterEntry> ListFilters() = 0;
    virtual bool LoadFilter(std::int32_t lNumber, CustomFilterGrid& cGrid) = 0;
    virtual std::int32_t SaveFilter(const std::string& sName, const CustomFilterTexts& cTexts,
                                    std::optional<std::int32_t> lSelectedNumber, std::int32_t lListedCount) = 0;
};

// The library on the user's settings store.
std::unique_ptr<CustomFilterLibrary> MakeSettingsFilterLibrary();

// "Custom Filter": a convolution kernel of 3x3, 5x5 or 7x7 edited on a 7x7 grid of numbers
// with a weight, optionally based on one of the engine's built-in filters or on a stored
// filter. OK accepts the smallest centred kernel that holds every non-zero cell, with the
// weight (Filter), stores it under the name box's text and closes. It opens with SetValues'
// kernel on the grid, when one is given, and after each change the user makes reports the
// kernel OK would accept.
//
// The cell in row 3 + x and column 3 + y holds the kernel's At(x, y) (FilterGridCell).
//
// Typing is limited to digits and "-", three characters a box; texts the editor sets itself
// (a stored filter, a built-in kernel, the automatic weight) are not cut. A cell's change
// handling (its background, the automatic weight) runs for every text set, typed or not.
// A cell of magnitude above 255 cannot be stored and is refused at OK. Saving under a typed
// name always makes a new filter: typing in the name box drops the selected entry, an entry is
// selected only by choosing it (in the drop-down, with the arrow keys or the wheel), never by
// a text that matches its name, and Enter there presses OK rather than picking or adding an
// entry. Errors of the store are shown
// with their description; a filter accepted before a failing save is still applied. Its
// Preview check box sits below the base-on list.
class frmCustomFilter : public TwipDialog, public CustomFilterDialog {
    Q_OBJECT
public:
    explicit frmCustomFilter(std::unique_ptr<CustomFilterLibrary> pLibrary = MakeSettingsFilterLibrary(),
                             QWidget* pParent = nullptr);
    ~frmCustomFilter() override;

    void Show(QWidget* pOwner) override { ShowModal(pOwner); }
    QWidget* Window() override { return this; }
    bool Cancelled() const override { return m_bCancelled; }
    const KernelParams& Filter() const override { return m_tAccepted; }
    void SetValues(const KernelParams& tValues) override;
    std::optional<KernelParams> ShownValues() const override;
    bool PreviewWanted() const override;

    // The number of the name-list entry the name box stands for, or nothing for a typed name.
    std::optional<std::int32_t> SelectedFilter() const { return m_lSelectedNumber; }

protected:
    void Form_Load() override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    class GridWriter;

    void cboBaseOn_Click();
    void cboName_Click();
    void txtValue_Change(int Index);
    void chkAuto_Click();
    void CalculateWeight();
    void cmdOK_Click();
    // The grid's values and their checks, as OK reads them.
    QLineEdit* UnstorableCell() const;
    std::int32_t ShownHalf() const;
    KernelParams ShownKernel(std::int32_t lHalf) const;
    void ShowKernel(const KernelParams& tKernel);
    void ReportShownKernel();
    void ListFilters();
    void BeginNameChoice();
    void SetCellText(int Index, const QString& sText);
    bool KeyAllowed(QLineEdit* pBox, const QKeyEvent* pKey) const;

    std::unique_ptr<CustomFilterLibrary> m_pLibrary;
    KernelParams m_tAccepted;
    KernelParams m_tStart;
    bool m_bCancelled = true;
    std::optional<std::int32_t> m_lSelectedNumber;
    bool m_bChoosingName = false;   // an entry of the name list is being chosen

    QLabel* m_pLblName;
    QComboBox* m_pCboName;
    std::array<QLineEdit*, kFilterGridCells> m_pTxtValue{};
    QLabel* m_pLblWeight;
    QLineEdit* m_pTxtWeight;
    QCheckBox* m_pChkAuto;
    QLabel* m_pLblBase;
    QComboBox* m_pCboBaseOn;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdCancel;
    PreviewCheckBox* m_pChkPreview;
};

// A cell or weight text that is a number as a whole: an optional minus sign, then digits with
// an optional decimal fraction ("" and "-" are not).
bool IsFilterNumeric(const QString& sText);

}  // namespace tintorel
