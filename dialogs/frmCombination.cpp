/*
 * Lets the user choose two open pictures and a way to combine them, and works out the size of the
 * result. SetValues fills in the kind and the numbers at once but only stores the sources, which
 * Form_Load looks up after it has filled the lists, so SetValues has to run before loading. The
 * members behind the getters are filled at two times: the sources and the size with each pick in a
 * list, the kind and the four numbers only by OK. ReportShownValues reads the kind and the numbers
 * from the controls and so can report values that OK has not stored.
 */
#include "dialogs/frmCombination.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "dialogs/TextFit.h"
#include "host/core/seams.h"

namespace tintorel {
namespace {

// The tag that marks the addition's own fields, and the one that holds back a list's
// handling while the dialog loads.
const char* const kTag = "tag";
const QString kAddTag = QStringLiteral("Add");
const QString kDontTag = QStringLiteral("DONT");

QString tagOf(const QObject* pControl) { return pControl->property(kTag).toString(); }

}  // namespace

frmCombination::frmCombination(std::vector<CombinationSource> sources, QWidget* pParent)
    : TwipDialog(pParent), m_aSources(std::move(sources)) {
    setWindowTitle(QStringLiteral("Image Combination"));
    const char* const kSourceNames[] = {"lblSource(0)", "lblSource(1)"};
    const char* const kListNames[] = {"cboSource(0)", "cboSource(1)"};
    const char* const kOffsetLabels[] = {"lblOffset(0)", "lblOffset(1)"};
    const char* const kOffsetNames[] = {"txtOffset(0)", "txtOffset(1)"};
    const char* const kMultiplierLabels[] = {"lblMultiplier(0)", "lblMultiplier(1)"};
    const char* const kMultiplierNames[] = {"txtMultiplier(0)", "txtMultiplier(1)"};
    const char* const kOptionNames[] = {"optCombine(0)", "optCombine(1)", "optCombine(2)"};
    // The order fixes the kinds: ShownType and SetValues count the button at index 0 as kind 1,
    // index 1 as 2 and index 2 as 3.
    const QString kOptionCaptions[] = {QStringLiteral("&Add Images"), QStringLiteral("&Darkest"),
                                       QStringLiteral("&Lightest")};
    for (int i = 0; i < 2; ++i) {
        m_pLblSource[i] = Named(new QLabel(QStringLiteral("Source Image &%1:").arg(i + 1), this), kSourceNames[i]);
        m_pCboSource[i] = Named(new QComboBox(this), kListNames[i]);
        MarkUserText(m_pCboSource[i]);   // file titles, of any length
        m_pLblSource[i]->setBuddy(m_pCboSource[i]);
        m_pLblOffset[i] = Named(new QLabel(QStringLiteral("Offset:"), this), kOffsetLabels[i]);
        m_pTxtOffset[i] = Named(new QLineEdit(QStringLiteral("0"), this), kOffsetNames[i]);
        m_pLblMultiplier[i] = Named(new QLabel(QStringLiteral("Multiplier:"), this), kMultiplierLabels[i]);
        m_pTxtMultiplier[i] = Named(new QLineEdit(QStringLiteral("1"), this), kMultiplierNames[i]);
        for (QWidget* pAdd : std::initializer_list<QWidget*>{m_pLblOffset[i], m_pTxtOffset[i], m_pLblMultiplier[i],
                                                             m_pTxtMultiplier[i]})
            pAdd->setProperty(kTag, kAddTag);
    }
    for (int i = 0; i < 3; ++i) m_pOptCombine[i] = Named(new QRadioButton(kOptionCaptions[i], this), kOptionNames[i]);
    m_pLblInfo = Named(new QLabel(this), "lblInfo");
    m_pFraSep = Named(NewSeparator(this), "fraSep");
    m_pCmdOK = Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    m_pCmdCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");

    // Two columns, source 1 on the left and source 2 on the right.
    SetClientSize(5235, 3615);
    for (int i = 0; i < 2; ++i) {
        const int iColumn = 120 + i * 2580;
        Place(m_pLblSource[i], iColumn, 120, 2415, 255);
        Place(m_pCboSource[i], iColumn, 390, 2415, 315);
        Place(m_pLblOffset[i], iColumn + 240, 1200, 855, 255);
        Place(m_pTxtOffset[i], iColumn + 1140, 1155, 1035, 315);
        Place(m_pLblMultiplier[i], iColumn + 240, 1560, 855, 255);
        Place(m_pTxtMultiplier[i], iColumn + 1140, 1515, 1035, 315);
    }
    Place(m_pOptCombine[0], 120, 840, 4935, 255);
    Place(m_pOptCombine[1], 120, 1935, 2415, 255);
    Place(m_pOptCombine[2], 120, 2235, 2415, 255);
    Place(m_pLblInfo, 120, 2595, 4935, 255);
    Place(m_pFraSep, -60, 2940, 5400, 75);
    Place(m_pCmdOK, 2880, 3120, 1095, 375);
    Place(m_pCmdCancel, 4020, 3120, 1095, 375);

    // Checked before the signals are connected, so optCombine_Click does not run here; the Add
    // fields are enabled from creation, which already fits.
    m_pOptCombine[0]->setChecked(true);
    m_pCmdOK->setDefault(true);

    // activated comes from the user's picks, not from setCurrentIndex, so Form_Load has to call
    // cboSource_Click itself. The click handling goes first because the report reads the source
    // and size it stores.
    for (int i = 0; i < 2; ++i)
        connect(m_pCboSource[i], &QComboBox::activated, this, [this, i](int) {
            cboSource_Click(i);
            ReportShownValues();
        });
    // toggled also fires when SetValues checks another button, which keeps the Add fields in step;
    // clicked does not, so SetValues reports nothing. The bOn test skips the button being switched
    // off.
    for (QRadioButton* pOption : m_pOptCombine) {
        connect(pOption, &QRadioButton::toggled, this, [this](bool bOn) { if (bOn) optCombine_Click(); });
        connect(pOption, &QRadioButton::clicked, this, [this] { ReportShownValues(); });
    }
    for (QLineEdit* pBox : {m_pTxtOffset[0], m_pTxtOffset[1], m_pTxtMultiplier[0], m_pTxtMultiplier[1]})
        connect(pBox, &QLineEdit::textEdited, this, [this] { ReportShownValues(); });
    connect(m_pCmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_pCmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// lIndex counts from 1: 2 reads element 1, and a number other than 1 or 2 gives 0. Offset and
// Multiplier follow the same rule.
std::int32_t frmCombination::ImageSource(std::int32_t lIndex) const {
    return lIndex == 1 || lIndex == 2 ? m_lSource[static_cast<std::size_t>(lIndex - 1)] : 0;
}

std::int32_t frmCombination::Offset(std::int32_t lIndex) const {
    return lIndex == 1 || lIndex == 2 ? m_lOffset[static_cast<std::size_t>(lIndex - 1)] : 0;
}

std::int32_t frmCombination::Multiplier(std::int32_t lIndex) const {
    return lIndex == 1 || lIndex == 2 ? m_lMultiplier[static_cast<std::size_t>(lIndex - 1)] : 0;
}

void frmCombination::Form_Load() {
    m_bCancelled = true;
    // Each row carries the picture's position as its data, so two pictures with the same title
    // stay apart and a row number is never taken for a position.
    for (const CombinationSource& source : m_aSources)
        for (QComboBox* pList : m_pCboSource) pList->addItem(source.sFileTitle, source.lPosition);
    // Selecting in the first list must not work out the size while the second list has no
    // selection yet.
    const int iFirst = m_pCboSource[0]->findData(m_tStart.lSource1);
    const int iSecond = m_pCboSource[1]->findData(m_tStart.lSource2);
    // The stored sources count only as a pair: with positions 3, 5 and 8 on offer, 5 and 8 select
    // rows 1 and 2, while 5 and 9 fall back to rows 0 and 1.
    const bool bNamed = iFirst >= 0 && iSecond >= 0;
    m_pCboSource[0]->setProperty(kTag, kDontTag);
    m_pCboSource[0]->setCurrentIndex(bNamed ? iFirst : 0);
    cboSource_Click(0);
    m_pCboSource[0]->setProperty(kTag, QString());
    // With a single picture on offer both lists select it. The tag is cleared by now, so the call
    // for the second list works out the size for the final pair.
    m_pCboSource[1]->setCurrentIndex(bNamed ? iSecond : m_pCboSource[1]->count() > 1 ? 1 : 0);
    cboSource_Click(1);
}

void frmCombination::SetValues(const CombinationChoice& tValues) {
    m_tStart = tValues;
    // Kinds 1 to 3 become button indexes 0 to 2; any other number selects Add.
    const std::int32_t lOption = tValues.lType >= 1 && tValues.lType <= 3 ? tValues.lType - 1 : 0;
    m_pOptCombine[static_cast<std::size_t>(lOption)]->setChecked(true);
    m_pTxtOffset[0]->setText(QString::number(tValues.lOffset1));
    m_pTxtOffset[1]->setText(QString::number(tValues.lOffset2));
    m_pTxtMultiplier[0]->setText(QString::number(tValues.lMultiplier1));
    m_pTxtMultiplier[1]->setText(QString::number(tValues.lMultiplier2));
}

std::int32_t frmCombination::ShownType() const {
    return m_pOptCombine[0]->isChecked() ? 1 : m_pOptCombine[1]->isChecked() ? 2 : 3;
}

void frmCombination::ReportShownValues() {
    // All four numbers are needed, also for Darkest and Lightest, so a text in a disabled box that
    // does not convert holds the report back too.
    const auto o1 = WholeNumber(m_pTxtOffset[0]->text()), o2 = WholeNumber(m_pTxtOffset[1]->text());
    const auto m1 = WholeNumber(m_pTxtMultiplier[0]->text()), m2 = WholeNumber(m_pTxtMultiplier[1]->text());
    if (!o1 || !o2 || !m1 || !m2) return;
    ReportChange(CombinationChoice{ShownType(), m_lSource[0], m_lSource[1], *o1, *o2, *m1, *m2, m_lNewWidth,
                                   m_lNewHeight});
}

// The pointer goes into m_aSources and stays valid only while that vector is unchanged; null means
// that no picture has that position.
const CombinationSource* frmCombination::SourceAt(std::int32_t lPosition) const {
    const auto it = std::find_if(m_aSources.begin(), m_aSources.end(),
                                 [lPosition](const CombinationSource& s) { return s.lPosition == lPosition; });
    return it != m_aSources.end() ? &*it : nullptr;
}

void frmCombination::cboSource_Click(int Index) {
    QComboBox* pList = m_pCboSource[static_cast<std::size_t>(Index)];
    if (tagOf(pList).isEmpty()) {
        const CombinationSource* p1 = SourceAt(m_pCboSource[0]->currentData().toInt());
        const CombinationSource* p2 = SourceAt(m_pCboSource[1]->currentData().toInt());
        if (p1 != nullptr && p2 != nullptr) {
            // For example, 800 x 600 with 640 x 900 gives 640 x 600.
            m_lNewWidth = std::min(p1->lWidth, p2->lWidth);
            m_lNewHeight = std::min(p1->lHeight, p2->lHeight);
            m_pLblInfo->setText(QStringLiteral("Output image size: %1 x %2").arg(m_lNewWidth).arg(m_lNewHeight));
        }
    }
    // This runs even while the tag holds back the size, so the first source is stored during
    // loading. An empty list has index -1 and leaves the stored source alone.
    if (pList->currentIndex() >= 0) m_lSource[static_cast<std::size_t>(Index)] = pList->currentData().toInt();
}

void frmCombination::optCombine_Click() {
    const bool bAdd = m_pOptCombine[0]->isChecked();
    for (QWidget* pControl : findChildren<QWidget*>())
        if (tagOf(pControl) == kAddTag) pControl->setEnabled(bAdd);
}

void frmCombination::cmdOK_Click() {
    m_lCombinationType = ShownType();
    // Converted in this order; values converted before a failure stay stored.
    const std::pair<QLineEdit*, std::int32_t*> fields[] = {{m_pTxtOffset[0], &m_lOffset[0]},
                                                           {m_pTxtOffset[1], &m_lOffset[1]},
                                                           {m_pTxtMultiplier[0], &m_lMultiplier[0]},
                                                           {m_pTxtMultiplier[1], &m_lMultiplier[1]}};
    for (const auto& [pBox, plValue] : fields) {
        const std::optional<std::int32_t> lValue = WholeNumber(pBox->text());
        if (!lValue) {
            ShowMessage("Error in entries.", host::MB_OK | host::MB_ICONINFORMATION);
            // A disabled box cannot take the focus, so for Darkest and Lightest the message alone
            // appears.
            if (pBox->isEnabled()) {
                pBox->setFocus();
                pBox->selectAll();
            }
            return;
        }
        *plValue = *lValue;
    }
    m_bCancelled = false;
    accept();
}

}  // namespace tintorel
