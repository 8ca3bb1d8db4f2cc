#pragma once

#include <vector>

#include <QImage>
#include <QString>
#include <QWidget>

#include "dialogs/DialogCommon.h"
#include "engine/cPalette.h"
#include "dialogs/DialogFactory.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tintorel {

class PreviewCheckBox;

// A picture box that keeps its drawing: a stored picture shown at its top-left corner.
class SwatchBox : public QWidget {
    Q_OBJECT
public:
    explicit SwatchBox(QWidget* pParent = nullptr);
    void SetPicture(QImage cPicture);
    const QImage& Picture() const { return m_cPicture; }

protected:
    void paintEvent(QPaintEvent* pEvent) override;

private:
    QImage m_cPicture;
};

// "Palette": the palettes the program knows, the chosen one loaded from its file and drawn
// as a grid of 14 x 14 swatches, 16 a row, 18 pixels apart from (3, 3). A file that cannot be
// read says "Error trying to load palette:" and its description and leaves the grid empty;
// FileName still names it, and OK accepts it. It opens on the known palette whose file
// SetValues names (the first otherwise) and reports each palette the user chooses. Its Preview
// check box sits below the swatches.
class frmPalette : public TwipDialog, public PaletteDialog {
    Q_OBJECT
public:
    // sProgramFolder: the folder where "216ie.pal" lies (see host::ProgramDataFile).
    explicit frmPalette(const QString& sProgramFolder, QWidget* pParent = nullptr);

    void Show(QWidget* pOwner) override { ShowModal(pOwner); }
    QWidget* Window() override { return this; }
    bool Cancelled() const override { return m_bCancelled; }
    QString FileName() const override { return m_sFileName; }
    void SetValues(const PaletteParams& tValues) override;
    std::optional<PaletteParams> ShownValues() const override;
    bool PreviewWanted() const override;

protected:
    void Form_Load() override;

private:
    struct KnownPalette {
        QString sName;
        QString sFile;
    };

    void cboPalette_Click();
    void LoadPalette();
    void DrawPalette();
    void cmdOK_Click();

    QString m_sProgramFolder;
    std::vector<KnownPalette> m_aPalettes;   // the table, row i at index i - 1
    bool m_bCancelled = true;
    QString m_sFileName;
    QString m_sStartFile;
    cPalette m_cPalette;

    QLabel* m_pLblPalette;
    QComboBox* m_pCboPalette;
    SwatchBox* m_pPicPalette;
    QPushButton* m_pCmdOK;
    QPushButton* m_pCmdCancel;
    PreviewCheckBox* m_pChkPreview;
};

}  // namespace tintorel
