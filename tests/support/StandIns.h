#pragma once

// Stand-ins that answer in place of the user and the desktop: message boxes, file choosers,
// the clipboard, the shell, and the parameter dialogs. Each one records what it was asked.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QTemporaryDir>

#include "engine/OperationTable.h"
#include "engine/cImageProcessDIB.h"
#include "host/core/seams.h"
#include "host/qt/QtShell.h"
#include "platform/GCommonDialog.h"
#include "dialogs/DialogFactory.h"
#include "shell/PicturePrinter.h"

namespace tintorel::test {

struct ShownMessage {
    std::string sText;
    std::uint32_t uType = 0;
};

// Answers message boxes from a queue; with none queued, OK for an OK box and Cancel for a
// question.
class MessageBoxStandIn : public host::MessageBoxes {
public:
    MessageBoxStandIn() { host::SetMessageBoxes(this); }
    ~MessageBoxStandIn() override { host::SetMessageBoxes(nullptr); }
    int Show(const std::string& sText, const std::string& sCaption, std::uint32_t uType) override;

    std::deque<int> answers;
    std::vector<ShownMessage> shown;
    // The texts shown, for messages in failures.
    QString Texts() const;
};

// Answers file dialogs from a queue of paths; an empty path cancels. With none queued, cancels.
class FileChooserStandIn : public CommonDialogHost {
public:
    FileChooserStandIn() { SetCommonDialogHost(this); }
    ~FileChooserStandIn() override { SetCommonDialogHost(nullptr); }
    FileDialogAnswer ChooseFile(const FileDialogRequest& tRequest) override;
    bool ChooseColour(QWidget*, QColor& cColour, bool) override;
    bool ChooseFont(QWidget*, QFont&) override { return false; }

    std::deque<QString> paths;
    int iAnswerFilterIndex = 0;   // 0: the request's own
    std::optional<QColor> colour;
    std::vector<FileDialogRequest> requests;
};

class ClipboardStandIn : public host::Clipboard {
public:
    ClipboardStandIn() { host::SetClipboard(this); }
    ~ClipboardStandIn() override { host::SetClipboard(nullptr); }
    bool Open() override { return true; }
    void Empty() override { bHasPicture = false; }
    bool SetBitmap(const host::PlainBitmap& cPicture) override {
        picture = cPicture;
        bHasPicture = true;
        return true;
    }
    bool GetBitmap(host::PlainBitmap& cPicture) override {
        if (!bHasPicture) return false;
        cPicture = picture;
        return true;
    }
    void Close() override {}

    bool bHasPicture = false;
    host::PlainBitmap picture;
};

struct ShellCall {
    std::string sOperation, sFile, sParameters, sDirectory;
    std::int32_t eShowCmd = -1;
};

class ShellStandIn : public hostqt::ShellOpener {
public:
    ShellStandIn() { hostqt::SetShellOpener(this); }
    ~ShellStandIn() override { hostqt::SetShellOpener(nullptr); }
    std::int32_t Execute(QWidget*, const std::string& sOperation, const std::string& sFile,
                         const std::string& sParameters, const std::string& sDirectory,
                         std::int32_t eShowCmd) override {
        calls.push_back({sOperation, sFile, sParameters, sDirectory, eShowCmd});
        return lResult;
    }
    std::int32_t lResult = hostqt::kShellSuccess;
    std::vector<ShellCall> calls;
};

// Answers the print dialog by printing to the PDF file sPdf at iDotsPerInch (an empty name
// cancels), and shows a preview by painting it there too. Records what was asked, in order.
class PrintStandIn : public PrintDialogHost {
public:
    PrintStandIn() { SetPrintDialogHost(this); }
    ~PrintStandIn() override { SetPrintDialogHost(nullptr); }
    bool ChoosePrinter(QPrinter& cPrinter, QWidget* pOwner) override;
    void Preview(QPrinter& cPrinter, QWidget* pOwner, const std::function<void(QPrinter&)>& fnPaint) override;

    QString sPdf;
    int iDotsPerInch = 300;
    std::vector<QString> asked;   // "print" or "preview", with the document's name: "print a.bmp"
};

// The combination dialog's answers.
struct CombinationAnswer {
    std::int32_t lType = 1;
    std::int32_t lSource1 = 0, lSource2 = 0;
    std::int32_t lOffset1 = 0, lOffset2 = 0, lMultiplier1 = 1, lMultiplier2 = 1;
};

// Parameter dialogs answering with the results set here; a result left empty cancels.
class DialogStandIns : public DialogFactory {
public:
    std::unique_ptr<NewSizeDialog> NewSize() override;
    std::unique_ptr<AddNoiseDialog> NewAddNoise() override;
    std::unique_ptr<ColouriseDialog> NewColourise() override;
    std::unique_ptr<PaletteDialog> NewPalette() override;
    std::unique_ptr<CustomFilterDialog> NewCustomFilter() override;
    std::unique_ptr<CombinationDialog> NewCombination(const std::vector<CombinationSource>& sources) override;
    std::unique_ptr<ModalWindow> NewAbout() override;
    std::unique_ptr<QualityDialog> NewQuality() override;

    std::optional<SizeParams> size;
    std::optional<NoiseParams> noise;
    std::optional<float> hue;
    std::optional<QString> palette;
    std::optional<KernelParams> kernel;
    std::optional<CombinationAnswer> combination;
    std::optional<std::int32_t> quality;
    std::int32_t startQuality = -1;          // what SetQuality was given
    std::optional<NoiseParams> startNoise;   // what the noise dialog opened with
    std::optional<float> startHue;           // what the hue dialog opened with

    int iMade = 0;                           // dialogs made so far
    int iShown = 0;
    std::pair<std::int32_t, std::int32_t> startSize{-1, -1};   // what SetSize was given
    std::vector<CombinationSource> offered;  // the sources the combination dialog was given
    int iLoadedWhileShown = -1;              // loaded windows while the last dialog showed
    std::function<int()> fnLoadedCount;
};

// A temporary folder for a test's files, TMPDIR and the settings store.
class TestFolder {
public:
    TestFolder();
    QString Path(const QString& sName) const { return m_dir.filePath(sName); }
    // Writes a noise picture as a 24-bit bitmap file and returns its path.
    QString WriteBitmap(const QString& sName, std::int32_t lWidth, std::int32_t lHeight, std::uint32_t uSeed) const;
    QString WriteBytes(const QString& sName, const QByteArray& bytes) const;
    QString WriteJpeg(const QString& sName, int iWidth, int iHeight) const;
    QString WriteGif(const QString& sName) const;   // 3 x 2
    // Files in the folder whose names start with sPrefix.
    QStringList FilesStartingWith(const QString& sPrefix) const;

private:
    QTemporaryDir m_dir;
};

// Points TINTOREL_SETTINGS at a fresh file and TMPDIR at a fresh folder for the whole run.
void UseTemporaryStores();

// A byte-for-byte comparison of two buffers' pixels (padding excluded).
bool SamePixels(const cDIBSection& cA, const cDIBSection& cB);

}  // namespace tintorel::test
