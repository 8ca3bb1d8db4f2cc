/*
 * Runs the dialog in which a user edits, loads and saves a 7x7 convolution filter. SetValues has
 * to come before Form_Load, which fills the lists and the grid. The boxes themselves hold the
 * current filter: code writes cells through SetCellText, and ShownHalf and ShownKernel read the
 * texts back as the smallest centred kernel. Edits to the numbers end in ReportShownKernel, which
 * reports only a valid kernel. cmdOK_Click makes the same checks with messages, keeps the kernel
 * in m_tAccepted and saves the texts, with m_lSelectedNumber deciding between overwriting and
 * adding.
 */
#include "filters/frmCustomFilter.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "dialogs/PreviewCheckBox.h"
#include "engine/cImageProcessDIB.h"
#include "filters/FilterValues.h"
#include "host/core/seams.h"

namespace tintorel {
namespace {

// Equals FilterGridCell(0, 0): 3 * 7 + 3.
constexpr int kCentre = 24;
// Limits typing only. Texts set by code, such as a loaded "-255", may be longer.
constexpr int kMaxTyped = 3;
constexpr std::int32_t kLargestStored = 255;   // the stored layout keeps 8 bits of magnitude

// The "Base On:" entries and the number each carries: -1 none, -2 reset, 1..6 the engine's
// built-in filter types.
struct BaseEntry {
    const char* sName;
    int iNumber;
};
constexpr BaseEntry kBaseEntries[] = {{"<none>", -1}, {"<reset>", -2},     {"Blur", 1},    {"Blur More", 2},
                                      {"Soften", 3},  {"Soften More", 4}, {"Sharpen", 5}, {"Sharpen More", 6}};

// Passes each call straight to the settings store, so the form depends only on the
// CustomFilterLibrary interface and can be given another library.
class SettingsFilterLibrary : public CustomFilterLibrary {
public:
    std::vector<CustomFilterEntry> ListFilters() override { return m_cStore.ListFilters(); }
    bool LoadFilter(std::int32_t lNumber, CustomFilterGrid& cGrid) override { return m_cStore.LoadFilter(lNumber, cGrid); }
    std::int32_t SaveFilter(const std::string& sName, const CustomFilterTexts& cTexts,
                            std::optional<std::int32_t> lSelectedNumber, std::int32_t lListedCount) override {
        return m_cStore.SaveFilter(sName, cTexts, lSelectedNumber, lListedCount);
    }

private:
    CustomFilterStore m_cStore;
};

std::string textOf(const QLineEdit* pBox) { return pBox->text().toStdString(); }

void reportStoreError(const char* sWhat, const std::exception& e) {
    ShowMessage(std::string(sWhat) + e.what(), host::MB_OK | host::MB_ICONEXCLAMATION);
}

}  // namespace

std::unique_ptr<CustomFilterLibrary> MakeSettingsFilterLibrary() { return std::make_unique<SettingsFilterLibrary>(); }

// Stricter than ReadFilterNumber, since the whole text must be a number: "7abc" fails here though
// it reads as 7 there. "-" and "." fail for want of a digit, while "5." and ".5" pass.
bool IsFilterNumeric(const QString& sText) {
    qsizetype i = 0;
    if (i < sText.size() && sText[i] == u'-') ++i;
    bool bDigits = false;
    while (i < sText.size() && sText[i] >= u'0' && sText[i] <= u'9') {
        bDigits = true;
        ++i;
    }
    if (i < sText.size() && sText[i] == u'.') {
        ++i;
        while (i < sText.size() && sText[i] >= u'0' && sText[i] <= u'9') {
            bDigits = true;
            ++i;
        }
    }
    return bDigits && i == sText.size();
}

// Hands the store's texts to the editor's boxes, each cell through its change handling.
class frmCustomFilter::GridWriter : public CustomFilterGrid {
public:
    explicit GridWriter(frmCustomFilter& cForm) : m_cForm(cForm) {}
    void SetWeightText(const std::string& sText) override { m_cForm.m_pTxtWeight->setText(QString::fromStdString(sText)); }
    void SetCellText(std::int32_t iCell, const std::string& sText) override {
        // SetCellText indexes the box array unchecked, so an index from outside the form is
        // checked here.
        if (iCell >= 0 && iCell < kFilterGridCells) m_cForm.SetCellText(iCell, QString::fromStdString(sText));
    }

private:
    frmCustomFilter& m_cForm;
};

frmCustomFilter::frmCustomFilter(std::unique_ptr<CustomFilterLibrary> pLibrary, QWidget* pParent)
    : TwipDialog(pParent),
      m_pLibrary(std::move(pLibrary)),
      m_pLblName(Named(new QLabel(QStringLiteral("Name:"), this), "lblName")),
      m_pCboName(Named(new QComboBox(this), "cboName")),
      m_pLblWeight(Named(new QLabel(QStringLiteral("Weight:"), this), "lblWeight")),
      m_pTxtWeight(Named(new QLineEdit(QStringLiteral("1"), this), "txtWeight")),
      m_pChkAuto(Named(new QCheckBox(QStringLiteral("Auto-&calc"), this), "chkAuto")),
      m_pLblBase(Named(new QLabel(QStringLiteral("Base On:"), this), "lblBase")),
      m_pCboBaseOn(Named(new QComboBox(this), "cboBaseOn")),
      m_pCmdOK(Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      m_pCmdCancel(Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel")),
      m_pChkPreview(new PreviewCheckBox("PreviewCustomFilter", [this](bool bOn) { ReportPreviewSwitched(bOn); }, this)) {
    setWindowTitle(QStringLiteral("Custom Filter"));

    m_pCboName->setEditable(true);
    // Without this, Enter could add the typed name as an entry that carries no filter number, and
    // count(), which cmdOK_Click passes on as the number of listed filters, would be too high.
    m_pCboName->setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box completes names by default, which would turn a new name into a stored
    // one while it is being typed.
    m_pCboName->setCompleter(nullptr);
    m_pCboName->setEditText(QStringLiteral("New Filter"));
    m_pCboBaseOn->setEditable(false);

    SetClientSize(4815, 4260);
    Place(m_pLblName, 60, 105, 555, 255);
    Place(m_pCboName, 660, 60, 2715, 315);
    Place(m_pCmdOK, 3480, 60, 1215, 375);
    Place(m_pCmdCancel, 3480, 480, 1215, 375);
    for (int i = 0; i < kFilterGridCells; ++i) {
        const QByteArray sName = "txtValue(" + QByteArray::number(i) + ")";
        QLineEdit* pCell = Named(new QLineEdit(i == kCentre ? QStringLiteral("1") : QStringLiteral("0"), this), sName.constData());
        // Cells run row by row: cell 24 has column 3 and row 3, so it lies at 60 + 1440 = 1500
        // across and 480 + 1080 = 1560 down.
        Place(pCell, 60 + 480 * (i % 7), 480 + 360 * (i / 7), 435, 315);
        m_pTxtValue[static_cast<std::size_t>(i)] = pCell;
    }
    Place(m_pLblWeight, 60, 3075, 615, 255);
    Place(m_pTxtWeight, 720, 3030, 615, 315);
    Place(m_pChkAuto, 1440, 3060, 1455, 255);
    Place(m_pLblBase, 60, 3525, 735, 255);
    Place(m_pCboBaseOn, 840, 3465, 2535, 315);
    Place(m_pChkPreview, 60, 3900, 1455, 255);
    m_pCmdOK->setDefault(true);

    // Typing goes through the key filter; pasting and dropping, which would pass by it, are
    // not offered in the number boxes.
    for (QLineEdit* pBox : m_pTxtValue) {
        pBox->installEventFilter(this);
        pBox->setContextMenuPolicy(Qt::NoContextMenu);
        pBox->setAcceptDrops(false);
    }
    m_pTxtWeight->installEventFilter(this);
    m_pTxtWeight->setContextMenuPolicy(Qt::NoContextMenu);
    m_pTxtWeight->setAcceptDrops(false);
    // The combo box, its line edit and its drop-down list are separate objects that receive their
    // own events, so eventFilter has to watch all three to know how a name was chosen.
    m_pCboName->installEventFilter(this);
    m_pCboName->lineEdit()->installEventFilter(this);
    m_pCboName->view()->installEventFilter(this);

    // textEdited fires for the user's edits but not for setText. Code that fills the whole grid
    // therefore does not report a kernel per cell, and SetCellText calls txtValue_Change itself.
    for (int i = 0; i < kFilterGridCells; ++i)
        connect(m_pTxtValue[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this, [this, i] {
            txtValue_Change(i);
            ReportShownKernel();
        });
    connect(m_pTxtWeight, &QLineEdit::textEdited, this, [this] { ReportShownKernel(); });
    connect(m_pChkAuto, &QCheckBox::clicked, this, [this] {
        chkAuto_Click();
        ReportShownKernel();
    });
    // activated comes only from a user's choice, also when the same entry is chosen again.
    // setCurrentIndex does not raise it, which is why Form_Load calls the handler directly.
    connect(m_pCboBaseOn, &QComboBox::activated, this, [this](int) {
        cboBaseOn_Click();
        ReportShownKernel();
    });
    connect(m_pCboName, &QComboBox::activated, this, [this](int) {
        cboName_Click();
        ReportShownKernel();
    });
    // An edited name stands for no stored filter any more.
    connect(m_pCboName->lineEdit(), &QLineEdit::textEdited, this, [this] {
        // With no number selected, OK stores the text as a new filter instead of overwriting the
        // one it was loaded from.
        m_lSelectedNumber.reset();
        m_bChoosingName = false;
    });
    connect(m_pCmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_pCmdCancel, &QPushButton::clicked, this, [this] {
        m_bCancelled = true;
        reject();
    });
}

frmCustomFilter::~frmCustomFilter() = default;

void frmCustomFilter::Form_Load() {
    m_bCancelled = true;
    for (const BaseEntry& entry : kBaseEntries) m_pCboBaseOn->addItem(QString::fromLatin1(entry.sName), entry.iNumber);
    m_pCboBaseOn->setCurrentIndex(1);   // "<reset>"
    cboBaseOn_Click();
    m_pCboBaseOn->setCurrentIndex(0);   // "<none>"
    cboBaseOn_Click();
    if (!m_tStart.cKernel.Empty()) ShowKernel(m_tStart);
    ListFilters();
}

// Only remembers the values; Form_Load shows them, and an empty kernel there leaves the identity
// filter.
void frmCustomFilter::SetValues(const KernelParams& tValues) { m_tStart = tValues; }

// The grid holds offsets up to 3 each way; a larger kernel shows its middle.
void frmCustomFilter::ShowKernel(const KernelParams& tKernel) {
    // Only the centred block is written, so callers clear the grid first or old cells would remain
    // around a small kernel. With a half size of 1, cells 16 to 18, 23 to 25 and 30 to 32 are set.
    const std::int32_t a = std::min(tKernel.cKernel.Half(), 3);
    for (std::int32_t x = -a; x <= a; ++x)
        for (std::int32_t y = -a; y <= a; ++y)
            SetCellText(FilterGridCell(x, y), QString::number(tKernel.cKernel.At(x, y)));
    // Comes after the cells because with automatic weight on each cell writes a new sum here; the
    // kernel's own weight has to win.
    m_pTxtWeight->setText(QString::number(tKernel.lWeight));
}

// Each entry carries its filter number as item data, which cboName_Click reads back. If reading
// fails, the user is told and the form stays usable with no stored names listed.
void frmCustomFilter::ListFilters() {
    try {
        for (const CustomFilterEntry& entry : m_pLibrary->ListFilters())
            m_pCboName->addItem(QString::fromStdString(entry.sName), entry.lNumber);
    } catch (const std::exception& e) {
        reportStoreError("Error trying to read the stored filters: ", e);
    }
    // The name box keeps its text and stands for no entry.
    m_pCboName->setCurrentIndex(-1);
    // Has to follow the index change, which replaces the text of the box.
    m_pCboName->setEditText(QStringLiteral("New Filter"));
    m_lSelectedNumber.reset();
}

// Index must be from 0 to 48. The change handling is called by hand so that the cell's colour and
// an automatic weight follow the new text.
void frmCustomFilter::SetCellText(int Index, const QString& sText) {
    m_pTxtValue[static_cast<std::size_t>(Index)]->setText(sText);
    txtValue_Change(Index);
}

void frmCustomFilter::cboBaseOn_Click() {
    const int iEntry = m_pCboBaseOn->currentIndex();
    if (iEntry < 0) return;
    const int iNumber = m_pCboBaseOn->itemData(iEntry).toInt();
    if (iNumber == -1) return;
    for (int i = 0; i < kFilterGridCells; ++i) SetCellText(i, i == kCentre ? QStringLiteral("1") : QStringLiteral("0"));
    m_pTxtWeight->setText(QStringLiteral("1"));
    if (iNumber == -2) return;
    ShowKernel(StandardKernel(iNumber));
}

void frmCustomFilter::cboName_Click() {
    // The list box also matches its text against the entries when it loses the focus; a
    // typed name, or the default one, is a new name all the same, so only a choice made in
    // the drop-down, with the arrow keys or the wheel counts.
    if (!m_bChoosingName) return;
    const int iEntry = m_pCboName->currentIndex();
    if (iEntry < 0) return;
    // This is the stored filter's number, not the position in the list; cmdOK_Click hands it to
    // SaveFilter to overwrite that filter.
    m_lSelectedNumber = m_pCboName->itemData(iEntry).toInt();
    GridWriter cWriter(*this);
    try {
        // The writer receives the weight before the cells, so with automatic weight on the sum of
        // the cells replaces the stored weight.
        m_pLibrary->LoadFilter(*m_lSelectedNumber, cWriter);
    } catch (const std::exception& e) {
        reportStoreError("Error trying to load the filter: ", e);
    }
}

// A cell that counts as 0 gets the button colour, so the filter's shape stands out. Text that is
// not yet a number, such as "-", keeps the previous colour.
void frmCustomFilter::txtValue_Change(int Index) {
    QLineEdit* pCell = m_pTxtValue[static_cast<std::size_t>(Index)];
    const QString sText = pCell->text();
    if (IsFilterNumeric(sText))
        SetBoxBackground(pCell, ReadFilterNumber(sText.toStdString()) != 0.0 ? WindowBackgroundColour() : ButtonFaceColour());
    if (m_pChkAuto->isChecked()) CalculateWeight();
}

void frmCustomFilter::chkAuto_Click() {
    if (m_pChkAuto->isChecked()) CalculateWeight();
}

// Because each partial sum is rounded, the result can differ from the rounded total: cells 0.5 and
// 0.5 give 0, then 0 again, not 1. Cells whose text is not a number are left out.
void frmCustomFilter::CalculateWeight() {
    double dSum = 0.0;
    for (const QLineEdit* pCell : m_pTxtValue) {
        const QString sText = pCell->text();
        if (!IsFilterNumeric(sText)) continue;
        // Rounded at each step, halves to even.
        dSum = std::nearbyint(dSum + ReadFilterNumber(sText.toStdString()));
    }
    m_pTxtWeight->setText(QString::number(static_cast<qint64>(dSum)));
}

// The stored layout keeps 8 bits of each cell's magnitude: a larger cell would come back as
// another number. The first such cell, or nullptr.
QLineEdit* frmCustomFilter::UnstorableCell() const {
    // The cell is rounded before the test, so 255.4 passes as 255 while 255.5 becomes 256 and is
    // refused. The 32-bit reader is used because a 16-bit one would saturate, and the widening to
    // 64 bits lets abs take the lowest 32-bit value.
    for (QLineEdit* pCell : m_pTxtValue)
        if (std::abs(static_cast<std::int64_t>(FilterWeightNumber(textOf(pCell)))) > kLargestStored) return pCell;
    return nullptr;
}

// The half size of the smallest centred kernel that holds every cell that is not 0; -1 when
// every cell is 0.
std::int32_t frmCustomFilter::ShownHalf() const {
    // Distances from the centre are taken per axis and the larger one wins: a single value in row
    // 3, column 5 gives 0 for rows and 2 for columns, hence a 5x5 kernel. A value in the centre
    // alone gives 0.
    std::int32_t lRows = -1;
    std::int32_t lColumns = -1;
    for (std::int32_t r = 0; r < 7; ++r)
        for (std::int32_t c = 0; c < 7; ++c)
            if (ReadFilterNumber(textOf(m_pTxtValue[static_cast<std::size_t>(7 * r + c)])) != 0.0) {
                lRows = std::max(lRows, std::abs(r - 3));
                lColumns = std::max(lColumns, std::abs(c - 3));
            }
    return std::max(lRows, lColumns);
}

// lHalf must be from 0 to 3, since a larger one would index outside the grid; both callers take it
// from ShownHalf and turn away -1 first. Half size 1 reads the 3x3 block from cell 16 to cell 32.
KernelParams frmCustomFilter::ShownKernel(std::int32_t lHalf) const {
    KernelParams tKernel{Kernel(2 * lHalf + 1), FilterWeightNumber(textOf(m_pTxtWeight))};
    for (std::int32_t x = -lHalf; x <= lHalf; ++x)
        for (std::int32_t y = -lHalf; y <= lHalf; ++y)
            tKernel.cKernel.At(x, y) =
                FilterWeightNumber(textOf(m_pTxtValue[static_cast<std::size_t>(FilterGridCell(x, y))]));
    return tKernel;
}

// Gives nothing in the cases that cmdOK_Click refuses, and before the form is loaded, but without
// a message, so half-typed input does not interrupt the user.
std::optional<KernelParams> frmCustomFilter::ShownValues() const {
    if (!Loaded() || UnstorableCell() != nullptr) return std::nullopt;
    const std::int32_t a = ShownHalf();
    if (a <= 0) return std::nullopt;
    return ShownKernel(a);
}

bool frmCustomFilter::PreviewWanted() const { return m_pChkPreview->isChecked(); }

void frmCustomFilter::ReportShownKernel() {
    if (const std::optional<KernelParams> tShown = ShownValues()) ReportChange(*tShown);
}

// Each refusal returns with the dialog still open. The size test must come before ShownKernel,
// because a half size of -1 would ask for a kernel of size -1.
void frmCustomFilter::cmdOK_Click() {
    if (QLineEdit* pCell = UnstorableCell()) {
        ShowMessage("Filter values must lie between -255 and 255.", host::MB_OK | host::MB_ICONINFORMATION);
        pCell->setFocus();
        pCell->selectAll();
        return;
    }
    const std::int32_t a = ShownHalf();
    if (a < 0) {
        ShowMessage("This filter would always cause the output image to be black.  Please enter a value.",
                    host::MB_OK | host::MB_ICONINFORMATION);
        return;
    }
    if (a == 0) {
        ShowMessage("Filters must be at least 3x3 in size.", host::MB_OK | host::MB_ICONINFORMATION);
        return;
    }
    // Set before saving, so that the accepted kernel does not depend on the store.
    m_tAccepted = ShownKernel(a);
    m_bCancelled = false;

    CustomFilterTexts cTexts;
    cTexts.sWeight = textOf(m_pTxtWeight);
    for (std::size_t i = 0; i < cTexts.sCells.size(); ++i) cTexts.sCells[i] = textOf(m_pTxtValue[i]);
    try {
        // With no number selected the library picks one beyond the listed count: with 3 names
        // listed, the new filter gets at least 4.
        m_pLibrary->SaveFilter(m_pCboName->currentText().toStdString(), cTexts, m_lSelectedNumber, m_pCboName->count());
    } catch (const std::exception& e) {
        // The filter is accepted and will be applied; only keeping it failed.
        reportStoreError("Error trying to save the filter: ", e);
    }
    accept();
}

// Applies to the cells and the weight box alike. Selected text is about to be replaced and does
// not count: "123" with one character selected has 2 left, so another digit fits. Only digits and
// the minus sign can be typed, and their order is not checked here.
bool frmCustomFilter::KeyAllowed(QLineEdit* pBox, const QKeyEvent* pKey) const {
    // Must come first: Ctrl+V carries a control character and Shift+Insert no text, so the tests
    // below would let both through.
    if (pKey->matches(QKeySequence::Paste)) return false;
    const QString sText = pKey->text();
    if (sText.size() != 1) return true;   // not a character: movement, Delete and so on
    const QChar c = sText[0];
    if ((c >= u'0' && c <= u'9') || c == u'-')
        return pBox->text().size() - pBox->selectedText().size() < kMaxTyped;
    if (c == u'\b') return true;
    // Enter, Esc and Tab belong to the dialog; other control keys type nothing.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

void frmCustomFilter::BeginNameChoice() {
    // The list box handles the key or the wheel right after this, on the same call.
    m_bChoosingName = true;
    // A timer of 0 fires once control is back in the event loop, after activated has run
    // cboName_Click. A later match made when the focus leaves then finds the flag cleared.
    QTimer::singleShot(0, this, [this] { m_bChoosingName = false; });
}

// Returning true swallows an event. The name box is watched to learn whether an entry is being
// chosen by hand, and the number boxes to hold back keys that KeyAllowed refuses.
bool frmCustomFilter::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pCboName->view()) {
        // While the drop-down shows, and until the choice made in it has been handled.
        if (pEvent->type() == QEvent::Show) m_bChoosingName = true;
        // Clearing is put off because the list may hide before activated arrives, and
        // cboName_Click would then ignore the choice.
        if (pEvent->type() == QEvent::Hide) QTimer::singleShot(0, this, [this] { m_bChoosingName = false; });
        return TwipDialog::eventFilter(pWatched, pEvent);
    }
    if (pWatched == m_pCboName && pEvent->type() == QEvent::Wheel) BeginNameChoice();
    // Past this point the event is a key press, which the cast below relies on.
    if (pEvent->type() != QEvent::KeyPress) return TwipDialog::eventFilter(pWatched, pEvent);
    const auto* pKey = static_cast<const QKeyEvent*>(pEvent);
    if (pWatched == m_pCboName || pWatched == m_pCboName->lineEdit()) {
        if (pKey->key() == Qt::Key_Up || pKey->key() == Qt::Key_Down || pKey->key() == Qt::Key_PageUp ||
            pKey->key() == Qt::Key_PageDown)
            BeginNameChoice();
        // Enter in the name box is the dialog's default button, never a choice of entry.
        if (pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter) {
            if (!m_pCboName->view()->isVisible()) {
                m_pCmdOK->click();
                // Swallowed so that neither the combo box nor the dialog handles the same Enter
                // again. With the drop-down open the key goes on and picks the entry.
                return true;
            }
        }
        return TwipDialog::eventFilter(pWatched, pEvent);
    }
    // The name box has been dealt with above, so a line edit that gets here is a cell or the
    // weight box.
    auto* pBox = qobject_cast<QLineEdit*>(pWatched);
    if (pBox != nullptr && !KeyAllowed(pBox, pKey)) return true;
    return TwipDialog::eventFilter(pWatched, pEvent);
}

}  // namespace tintorel
