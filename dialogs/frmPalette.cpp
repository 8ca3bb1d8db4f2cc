/*
 * Lets the user pick one of the known palette files and shows its colours as a grid of swatches.
 * Form_Load fills the table and the list and selects the entry to start on. Both that first
 * selection and each later choice run through cboPalette_Click, which turns the entry into
 * m_sFileName, and LoadPalette, which reads the file and has DrawPalette paint an image for the
 * swatch widget to keep. SetValues has to come before Form_Load, the one place where the start
 * file is looked at.
 */
#include "dialogs/frmPalette.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "dialogs/ElidingList.h"
#include "dialogs/PreviewCheckBox.h"
#include "host/core/Error.h"
#include "host/core/seams.h"

namespace tintorel {

// Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
// rectangle itself.
SwatchBox::SwatchBox(QWidget* pParent) : QWidget(pParent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void SwatchBox::SetPicture(QImage cPicture) {
    m_cPicture = std::move(cPicture);
    update();
}

void SwatchBox::paintEvent(QPaintEvent*) {
    QPainter cPainter(this);
    cPainter.fillRect(rect(), ButtonFaceColour());
    if (!m_cPicture.isNull()) cPainter.drawImage(0, 0, m_cPicture);
}

frmPalette::frmPalette(const QString& sProgramFolder, QWidget* pParent)
    : TwipDialog(pParent),
      m_sProgramFolder(sProgramFolder),
      m_pLblPalette(Named(new QLabel(QStringLiteral("Palette:"), this), "lblPalette")),
      m_pCboPalette(Named(new ElidingList(this), "cboPalette")),
      m_pPicPalette(Named(new SwatchBox(this), "picPalette")),
      m_pCmdOK(Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      m_pCmdCancel(Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel")),
      m_pChkPreview(new PreviewCheckBox("PreviewPalette", [this](bool bOn) { ReportPreviewSwitched(bOn); }, this)) {
    setWindowTitle(QStringLiteral("Palette"));

    SetClientSize(6015, 5415);
    Place(m_pLblPalette, 60, 120, 915, 315);
    Place(m_pCboPalette, 720, 60, 2595, 315);
    Place(m_pPicPalette, 60, 480, 4515, 4515);
    Place(m_pCmdOK, 4680, 60, 1275, 375);
    Place(m_pCmdCancel, 4680, 480, 1275, 375);
    Place(m_pChkPreview, 60, 5055, 1455, 255);

    m_pLblPalette->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pCboPalette->setEditable(false);
    m_pCmdOK->setDefault(true);

    // QComboBox emits activated for the user's choices and not for setCurrentIndex, so opening the
    // dialog reports nothing. cboPalette_Click runs first because the report sends the m_sFileName
    // it sets.
    connect(m_pCboPalette, &QComboBox::activated, this, [this](int) {
        cboPalette_Click();
        ReportChange(PaletteParams{BytesOfName(m_sFileName)});
    });
    connect(m_pCmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(m_pCmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmPalette::Form_Load() {
    // Only cmdOK_Click turns this to false, so every other way out counts as a cancel.
    m_bCancelled = true;
    m_aPalettes = {{QStringLiteral("Internet Explorer 256 Colour Palette"),
                    QDir::toNativeSeparators(m_sProgramFolder + QStringLiteral("/216ie.pal"))}};
    // Each entry carries its row number from 1 up, which leaves 0, toInt's answer for missing
    // data, to mean no row.
    for (std::size_t i = 0; i < m_aPalettes.size(); ++i)
        m_pCboPalette->addItem(m_aPalettes[i].sName, static_cast<int>(i + 1));
    // Selecting the entry loads and draws its palette before the dialog shows.
    int iStart = 0;
    // Both names have been through toNativeSeparators, so the exact comparison is not upset by the
    // kind of slash. With no match the first entry stays chosen.
    for (std::size_t i = 0; i < m_aPalettes.size(); ++i)
        if (m_aPalettes[i].sFile == m_sStartFile) iStart = static_cast<int>(i);
    m_pCboPalette->setCurrentIndex(iStart);
    cboPalette_Click();
}

void frmPalette::SetValues(const PaletteParams& tValues) {
    m_sStartFile = QDir::toNativeSeparators(NameFromBytes(tValues.sFile));
}

std::optional<PaletteParams> frmPalette::ShownValues() const {
    if (!Loaded() || m_pCboPalette->currentIndex() < 0) return std::nullopt;
    return PaletteParams{BytesOfName(m_sFileName)};
}

bool frmPalette::PreviewWanted() const { return m_pChkPreview->isChecked(); }

void frmPalette::cboPalette_Click() {
    const int iEntry = m_pCboPalette->currentIndex();
    if (iEntry >= 0) {
        // A row outside the table keeps the former file name, which is then loaded again.
        const int iRow = m_pCboPalette->itemData(iEntry).toInt();
        if (iRow >= 1 && iRow <= static_cast<int>(m_aPalettes.size()))
            m_sFileName = m_aPalettes[static_cast<std::size_t>(iRow - 1)].sFile;
    }
    LoadPalette();
}

void frmPalette::LoadPalette() {
    // Emptied before the load, so that a failure does not leave the previous palette's swatches
    // beside the new name.
    m_pPicPalette->SetPicture({});
    std::string sError;
    try {
        if (m_cPalette.LoadFromFile(QFile::encodeName(m_sFileName).toStdString())) DrawPalette();
        return;
    } catch (const Error& e) {
        // The text is copied because what() lasts no longer than the exception, and the message is
        // shown after the handler has ended.
        sError = e.what();
    }
    ShowMessage("Error trying to load palette:" + sError, host::MB_OK);
}

void frmPalette::DrawPalette() {
    QImage cGrid(m_pPicPalette->size(), QImage::Format_RGB32);
    cGrid.fill(ButtonFaceColour());
    QPainter cPainter(&cGrid);
    int x = 3;
    int y = 3;
    for (std::int32_t i = 1; i <= m_cPalette.Count(); ++i) {
        cPainter.fillRect(x, y, 14, 14, QColor(m_cPalette.Red(i), m_cPalette.Green(i), m_cPalette.Blue(i)));
        x += 18;
        // x runs 3, 21, ... 273 for 16 swatches; the next would be 291, past 290, and starts a new
        // row. 256 colours fill 16 rows, the last at y = 273.
        if (x > 290) {
            x = 3;
            y += 18;
        }
    }
    // The painter has to let go of the image before it is moved away.
    cPainter.end();
    m_pPicPalette->SetPicture(std::move(cGrid));
}

void frmPalette::cmdOK_Click() {
    if (m_pCboPalette->currentIndex() < 0) {
        ShowMessage("Please choose a palette.", host::MB_OK | host::MB_ICONINFORMATION);
        return;
    }
    m_bCancelled = false;
    accept();
}

}  // namespace tintorel
