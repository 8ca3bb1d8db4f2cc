/*
 * Replaces the user in tests by answering message boxes, file choosers, print requests and
 * parameter dialogs, and makes the files and pixel comparisons that tests need. A test fills in
 * queues and optional results, the code under test calls through the usual interfaces, and the
 * test then reads back what was recorded. Parameter dialogs come from a factory that holds both
 * the answers and the records. Each dialog keeps a reference to that factory, which must therefore
 * outlive it. Accepting or cancelling is settled when a dialog is made, so its result has to be
 * set before then.
 */
#include "StandIns.h"

#include <cstring>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>

#include "pixel/bmp_file.h"
#include "support/pictures.h"

namespace tintorel::test {
namespace {

// Show returns at once: it counts the call, samples the loaded-window count if a callback is set,
// and turns the fixed answer into the cancelled flag. That flag starts true, so a dialog that was
// never shown reads as cancelled.
template <class Base>
class StandInDialog : public Base {
public:
    explicit StandInDialog(DialogStandIns& cOwner, bool bAnswer) : m_cOwner(cOwner), m_bAnswer(bAnswer) {}
    void Show(QWidget*) override {
        ++m_cOwner.iShown;
        if (m_cOwner.fnLoadedCount) m_cOwner.iLoadedWhileShown = m_cOwner.fnLoadedCount();
        m_bCancelled = !m_bAnswer;
    }
    QWidget* Window() override { return &m_cWindow; }
    bool Cancelled() const override { return m_bCancelled; }

protected:
    DialogStandIns& m_cOwner;

private:
    bool m_bAnswer;
    bool m_bCancelled = true;
    QWidget m_cWindow;
};

class SizeStandIn : public StandInDialog<NewSizeDialog> {
public:
    using StandInDialog::StandInDialog;
    void SetSize(std::int32_t lW, std::int32_t lH) override { m_cOwner.startSize = {lW, lH}; }
    // Read from the owner at the time of the call, so a size changed after the dialog was made is
    // the one returned.
    std::int32_t ImageWidth() const override { return m_cOwner.size ? m_cOwner.size->lWidth : 0; }
    std::int32_t ImageHeight() const override { return m_cOwner.size ? m_cOwner.size->lHeight : 0; }
};

class NoiseStandIn : public StandInDialog<AddNoiseDialog> {
public:
    using StandInDialog::StandInDialog;
    void SetValues(const NoiseParams& t) override { m_cOwner.startNoise = t; }
    bool Random() const override { return m_cOwner.noise && m_cOwner.noise->bRandom; }
    std::int32_t Percentage() const override { return m_cOwner.noise ? m_cOwner.noise->lPercent : 0; }
};

class QualityStandIn : public StandInDialog<QualityDialog> {
public:
    using StandInDialog::StandInDialog;
    void SetQuality(std::int32_t lQuality) override { m_cOwner.startQuality = lQuality; }
    std::int32_t Quality() const override { return m_cOwner.quality.value_or(0); }
};

class HueStandIn : public StandInDialog<ColouriseDialog> {
public:
    using StandInDialog::StandInDialog;
    void SetValues(const HueParams& t) override { m_cOwner.startHue = t.fHue; }
    // An unset hue reads as -1, which keeps it distinct from a hue of 0 set on purpose.
    float Hue() const override { return m_cOwner.hue.value_or(-1.0f); }
};

class PaletteStandIn : public StandInDialog<PaletteDialog> {
public:
    using StandInDialog::StandInDialog;
    void SetValues(const PaletteParams&) override {}
    QString FileName() const override { return m_cOwner.palette.value_or(QString()); }
};

class KernelStandIn : public StandInDialog<CustomFilterDialog> {
public:
    // Filter returns a reference, so the dialog holds its own copy and has something to refer to
    // even when no kernel was set. A kernel changed later isn't seen here.
    KernelStandIn(DialogStandIns& cOwner, bool bAnswer) : StandInDialog(cOwner, bAnswer) {
        if (cOwner.kernel) m_tKernel = *cOwner.kernel;
    }
    void SetValues(const KernelParams&) override {}
    const KernelParams& Filter() const override { return m_tKernel; }

private:
    KernelParams m_tKernel;
};

class CombinationStandIn : public StandInDialog<CombinationDialog> {
public:
    using StandInDialog::StandInDialog;
    void SetValues(const CombinationChoice&) override {}
    const CombinationAnswer& A() const { return *m_cOwner.combination; }
    std::int32_t CombinationType() const override { return A().lType; }
    // Index 1 picks the first source and any other index the second; Offset and Multiplier follow
    // the same rule.
    std::int32_t ImageSource(std::int32_t i) const override { return i == 1 ? A().lSource1 : A().lSource2; }
    std::int32_t Offset(std::int32_t i) const override { return i == 1 ? A().lOffset1 : A().lOffset2; }
    std::int32_t Multiplier(std::int32_t i) const override { return i == 1 ? A().lMultiplier1 : A().lMultiplier2; }
    std::int32_t NewImageWidth() const override { return 0; }
    std::int32_t NewImageHeight() const override { return 0; }
};

// Has no result to accept or cancel, so it does without StandInDialog: it adds to iShown but
// leaves iLoadedWhileShown as it was.
class AboutStandIn : public ModalWindow {
public:
    explicit AboutStandIn(DialogStandIns& cOwner) : m_cOwner(cOwner) {}
    void Show(QWidget*) override { ++m_cOwner.iShown; }
    QWidget* Window() override { return nullptr; }

private:
    DialogStandIns& m_cOwner;
};

}  // namespace

int MessageBoxStandIn::Show(const std::string& sText, const std::string&, std::uint32_t uType) {
    shown.push_back({sText, uType});
    if (!answers.empty()) {
        const int i = answers.front();
        answers.pop_front();
        return i;
    }
    // The low four bits hold the button set and the higher ones the icon and other flags. In Win32
    // terms 0x24, a Yes/No question with an icon, masks to 4 and so gets IDCANCEL.
    return (uType & 0xF) == host::MB_OK ? host::IDOK : host::IDCANCEL;
}

QString MessageBoxStandIn::Texts() const {
    QStringList texts;
    for (const ShownMessage& m : shown) texts << QString::fromStdString(m.sText);
    return texts.join(" | ");
}

namespace {
// The resolution sets the device units that painting works in: at 300 dots per inch, 8 inches are
// 2400 units wide.
void printToPdf(QPrinter& cPrinter, const QString& sPdf, int iDotsPerInch) {
    cPrinter.setOutputFormat(QPrinter::PdfFormat);
    cPrinter.setOutputFileName(sPdf);
    cPrinter.setResolution(iDotsPerInch);
}
}  // namespace

bool PrintStandIn::ChoosePrinter(QPrinter& cPrinter, QWidget*) {
    // Recorded before the cancel test, so a cancelled request shows up in asked too.
    asked.push_back("print " + cPrinter.docName());
    if (sPdf.isEmpty()) return false;
    printToPdf(cPrinter, sPdf, iDotsPerInch);
    return true;
}

void PrintStandIn::Preview(QPrinter& cPrinter, QWidget*, const std::function<void(QPrinter&)>& fnPaint) {
    asked.push_back("preview " + cPrinter.docName());
    if (sPdf.isEmpty()) return;
    printToPdf(cPrinter, sPdf, iDotsPerInch);
    // Painting finishes before Preview returns, so fnPaint may refer to the caller's locals.
    fnPaint(cPrinter);
}

// Each call uses up one queued path, an empty one included. With "a.bmp", "" and "b.bmp" queued,
// the calls accept, cancel, accept, and cancel from then on.
FileDialogAnswer FileChooserStandIn::ChooseFile(const FileDialogRequest& tRequest) {
    requests.push_back(tRequest);
    FileDialogAnswer tAnswer;
    if (paths.empty()) return tAnswer;
    const QString sPath = paths.front();
    paths.pop_front();
    if (sPath.isEmpty()) return tAnswer;
    tAnswer.bAccepted = true;
    tAnswer.sPath = sPath;
    tAnswer.iFilterIndex = iAnswerFilterIndex > 0 ? iAnswerFilterIndex : tRequest.iFilterIndex;
    return tAnswer;
}

// On cancel cColour keeps the caller's value. Unlike a path, the colour isn't used up and answers
// every later call.
bool FileChooserStandIn::ChooseColour(QWidget*, QColor& cColour, bool) {
    if (!colour) return false;
    cColour = *colour;
    return true;
}

// As in the other factory methods, iMade goes up even if the dialog is never shown, and
// has_value() fixes the answer now.
std::unique_ptr<NewSizeDialog> DialogStandIns::NewSize() {
    ++iMade;
    return std::make_unique<SizeStandIn>(*this, size.has_value());
}
std::unique_ptr<AddNoiseDialog> DialogStandIns::NewAddNoise() {
    ++iMade;
    return std::make_unique<NoiseStandIn>(*this, noise.has_value());
}
std::unique_ptr<ColouriseDialog> DialogStandIns::NewColourise() {
    ++iMade;
    return std::make_unique<HueStandIn>(*this, hue.has_value());
}
std::unique_ptr<PaletteDialog> DialogStandIns::NewPalette() {
    ++iMade;
    return std::make_unique<PaletteStandIn>(*this, palette.has_value());
}
std::unique_ptr<CustomFilterDialog> DialogStandIns::NewCustomFilter() {
    ++iMade;
    return std::make_unique<KernelStandIn>(*this, kernel.has_value());
}
std::unique_ptr<CombinationDialog> DialogStandIns::NewCombination(const std::vector<CombinationSource>& sources) {
    ++iMade;
    // Replaced on each call, so it holds the sources of the latest combination dialog.
    offered = sources;
    return std::make_unique<CombinationStandIn>(*this, combination.has_value());
}
std::unique_ptr<QualityDialog> DialogStandIns::NewQuality() {
    ++iMade;
    return std::make_unique<QualityStandIn>(*this, quality.has_value());
}
std::unique_ptr<ModalWindow> DialogStandIns::NewAbout() {
    ++iMade;
    return std::make_unique<AboutStandIn>(*this);
}

TestFolder::TestFolder() = default;

QString TestFolder::WriteBitmap(const QString& sName, std::int32_t lWidth, std::int32_t lHeight,
                                std::uint32_t uSeed) const {
    const QString sPath = Path(sName);
    SaveBitmapFile(makeNoisePicture(lWidth, lHeight, uSeed), QFile::encodeName(sPath).toStdString());
    return sPath;
}

QString TestFolder::WriteBytes(const QString& sName, const QByteArray& bytes) const {
    const QString sPath = Path(sName);
    QFile f(sPath);
    // A failed open or a short write ends the process, so no test goes on with a partial file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write a test file");
    return sPath;
}

// Red grows to the right and green downwards, while blue stays at 128. The division keeps values
// below 255: at width 4 the last column has red 3 * 255 / 4 = 191.
QString TestFolder::WriteJpeg(const QString& sName, int iWidth, int iHeight) const {
    QImage cImage(iWidth, iHeight, QImage::Format_RGB32);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) cImage.setPixel(x, y, qRgb(x * 255 / iWidth, y * 255 / iHeight, 128));
    const QString sPath = Path(sName);
    if (!cImage.save(sPath, "JPEG")) qFatal("cannot write a JPEG");
    return sPath;
}

QString TestFolder::WriteGif(const QString& sName) const {
    // A 3 x 2 GIF with a two-colour table: red on the top row, blue below.
    static const unsigned char kGif[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf0, 0x00, 0x00, 0xff, 0x00,
        0x00, 0x00, 0x00, 0xff, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00,
        0x00, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x84, 0x83, 0x05, 0x00, 0x3b};
    // The length is passed because the data contains zero bytes, where a plain C string would end.
    return WriteBytes(sName, QByteArray(reinterpret_cast<const char*>(kGif), sizeof kGif));
}

QStringList TestFolder::FilesStartingWith(const QString& sPrefix) const {
    // Hidden is needed to list dot files on Unix. The results are bare names, to be passed through
    // Path before opening.
    return QDir(m_dir.path()).entryList({sPrefix + "*"}, QDir::Files | QDir::Hidden);
}

void UseTemporaryStores() {
    // Static, so the folder lasts until the process exits and a second call reuses it.
    static QTemporaryDir s_dir;
    qputenv("TINTOREL_SETTINGS", QFile::encodeName(s_dir.filePath("settings.sqlite")));
    QDir().mkpath(s_dir.filePath("tmp"));
    qputenv("TMPDIR", QFile::encodeName(s_dir.filePath("tmp")));
}

bool SamePixels(const cDIBSection& cA, const cDIBSection& cB) {
    if (cA.Width() != cB.Width() || cA.Height() != cB.Height() || !cA.HasPixels() || !cB.HasPixels()) return false;
    // Only the pixel bytes of a row are compared, three per pixel, and each buffer advances by its
    // own stride. At width 5 that is 15 bytes, leaving out any padding after them. Buffers without
    // pixels never match, even each other.
    const std::size_t uRow = static_cast<std::size_t>(cA.Width()) * 3;
    for (std::int32_t y = 0; y < cA.Height(); ++y)
        if (std::memcmp(cA.DIBSectionBitsPtr() + static_cast<std::size_t>(y) * cA.BytesPerScanLine(),
                        cB.DIBSectionBitsPtr() + static_cast<std::size_t>(y) * cB.BytesPerScanLine(), uRow) != 0)
            return false;
    return true;
}

}  // namespace tintorel::test
