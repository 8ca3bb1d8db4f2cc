/*
 * A document window that holds one picture, shows it in a scrolling view, and loads, saves and
 * changes it. The editing commands meet in TryOperation, which begins a history step when there is
 * already a picture, runs the operation in the background and returns an error number and text for
 * its callers to turn into messages. Opening, recovering, combining and saving also set the file
 * name and caption, and closing asks about unsaved changes first. The window deletes itself once a
 * close is accepted.
 */
#include "documents/frmImage.h"

#include <cstdio>
#include <cstdlib>

#include <QCloseEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

#include "documents/DocumentHost.h"
#include "documents/DocumentNames.h"
#include "documents/FileNameBytes.h"
#include "documents/ImageView.h"
#include "host/core/Error.h"
#include "host/core/seams.h"
#include "documents/SaveChoice.h"
#include "pixel/picture_file.h"
#include "platform/CaughtFailure.h"
#include "platform/GCommonDialog.h"

namespace tintorel {
namespace {

// Passed to SetStatus for the parts a caller has no text for: title and size while a file opens,
// the message when a window is activated.
const QString kHash = QStringLiteral("#");

int showMessage(const QString& sText, std::uint32_t uType) { return host::MessageBox(sText.toStdString(), "", uType); }

// The document's commands name operations of the table; a name it lacks is a fault of this
// program, stopped here in every build.
const OperationInfo& operation(std::string_view sBatchName) {
    const OperationInfo* pOp = findOperation(sBatchName);
    if (pOp == nullptr) {
        // The name is a string_view, which need not end in a null character, so its length is
        // passed along with it.
        std::fprintf(stderr, "tintorel: no operation \"%.*s\" in the table\n", static_cast<int>(sBatchName.size()),
                     sBatchName.data());
        std::abort();
    }
    return *pOp;
}

}  // namespace

// The byte form of a path, which the picture reader, the picture writer and the palette operation
// take in place of a QString.
std::string LocalPath(const QString& sPath) { return BytesOfName(sPath); }

// The view is created as a child of m_pClient, and members are initialised in the order the class
// declares them, so m_pClient must be declared before m_pView.
frmImage::frmImage(DocumentHost& cHost, QWidget* pParent)
    : QMdiSubWindow(pParent), m_cHost(cHost), m_cRelay(cHost), m_pClient(new QWidget), m_pView(new ImageView(m_pClient)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("frmImage");
    setWindowTitle(QStringLiteral("Image"));
    // Form_Load: the engine lives as long as the window and reports to the main window.
    m_cImage.SetThreadCount(0);
    m_cImage.SetListener(&m_cRelay);
    m_pView->setObjectName("picScrollBox");
    // Resizes of the client widget arrive through eventFilter, which lays out the view again.
    m_pClient->installEventFilter(this);
    setWidget(m_pClient);
    resize(400, 300);
    PrepareOperations();
}

// The running operation is stopped before any member goes, and the listener is cleared because
// m_cRelay is itself a member about to be destroyed.
frmImage::~frmImage() {
    StopOperationOnPicture();
    m_cImage.SetListener(nullptr);
}

void frmImage::SetFileName(const QString& sName) {
    m_sFIleName = sName;
    m_sFIleTitle = FileTitleOf(sName);
}

void frmImage::SetCaption(const QString& sName) {
    // Qt shows the "[*]" placeholder as a mark only while the window is flagged as modified. It is
    // added after PlainWindowTitle, so that call sees just the name.
    setWindowTitle(PlainWindowTitle(QStringLiteral("Image: ") + sName) + QStringLiteral("[*]"));
}

// The flag bOpened is set as the last step, so true means that the picture, view and names are all
// in place. A failure thrown on the way is shown to the user and gives false.
bool frmImage::OpenFile(const QString& sFIle, bool bIsTemp) {
    bool bOpened = false;
    const auto failure = CatchFailure([&] {
        m_cHost.SetStatus(QStringLiteral("Opening ") + sFIle + QStringLiteral("..."), kHash, kHash);
        OpenPictureFile(LocalPath(sFIle), m_cDIB);
        // A picture without pixels would leave the next filter writing through nothing.
        if (!m_cDIB.HasPixels() || m_cDIB.Width() <= 0 || m_cDIB.Height() <= 0)
            throw Error(errors::kInvalidPicture, kAppName, "the file holds no picture");
        if (!m_cDIBBuffer.Create(m_cDIB.Width(), m_cDIB.Height()))
            throw Error(errors::kOutOfMemory, kAppName, "there is not enough memory for the picture");
        Render();
        // A pasted picture has no file to go back to: it is changed until it is saved.
        if (bIsTemp) m_pHistory->ResetClean();
        // A temporary picture gets a made-up name such as "Image 3", which is stored as its file
        // name too; m_bHasFile is what tells it from a real path.
        const QString sName = bIsTemp ? QStringLiteral("Image ") + QString::number(m_cHost.NewImageIndex()) : sFIle;
        SetCaption(sName);
        SetFileName(sName);
        m_bHasFile = !bIsTemp;
        if (!bIsTemp) {
            m_cHost.SetStatus(QStringLiteral("Opened ") + sFIle + QStringLiteral("."), FileTitle(),
                              SizeText(m_cDIB.Width(), m_cDIB.Height()));
            m_cHost.AddMRUFile(sFIle);
        }
        m_pView->LayOutScrollBars();
        bOpened = true;
    });
    if (!failure) return bOpened;
    showMessage(QStringLiteral("An error occured trying to open this file: ") + QString::fromStdString(failure->sText),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
}

// A plain return inside the lambda means the user backed out: bSaved is still false and no message
// appears. Only a thrown failure is reported.
bool frmImage::SaveFile() {
    bool bSaved = false;
    const auto failure = CatchFailure([&] {
        QString sFileName = SuggestedSaveName(m_sFIleName);
        QString sFileTitle;
        QString sFilter = SaveFilter();
        // Type 1 is the first in the filter, the bitmap type, which agrees with the default
        // extension passed below.
        std::int32_t lFilterIndex = 1;
        std::int32_t lFlags = 0;
        GCommonDialog cDlg;
        if (!cDlg.DlgGetSaveFileName(sFileName, sFileTitle, true, sFilter, lFilterIndex, QString(), QString(),
                                     QStringLiteral("BMP"), this, lFlags))
            return;
        const SaveChoice tChoice = ChooseSaveFormat(sFileName, lFilterIndex);
        // The dialog asked about the name it returned; a name the type's extension was added
        // to is asked about here.
        if (tChoice.sPath != sFileName && QFileInfo::exists(tChoice.sPath) &&
            showMessage(tChoice.sPath + QStringLiteral(" already exists.\nDo you want to replace it?"),
                        host::MB_YESNO | host::MB_ICONEXCLAMATION) != host::IDYES)
            return;
        sFileName = tChoice.sPath;
        std::int32_t lQuality = hostqt::kDefaultQuality;
        if (hostqt::InfoOf(tChoice.eFormat).bAsksQuality) {
            const std::optional<std::int32_t> lAsked = m_cHost.AskSaveQuality(LastSaveQuality());
            // Declining the quality question ends the save before anything is written or
            // remembered.
            if (!lAsked) return;
            lQuality = *lAsked;
            KeepSaveQuality(lQuality);
        }
        // The write comes before the name, caption and clean mark change, so when it throws the
        // document keeps its old name and still counts as changed.
        hostqt::SavePicture(m_cDIB, LocalPath(sFileName), tChoice.eFormat, lQuality);
        SetFileName(sFileName);
        m_cHost.AddMRUFile(sFileName);
        SetCaption(sFileName);
        m_bHasFile = true;
        m_pHistory->SetClean();
        bSaved = true;
    });
    if (!failure) return bSaved;
    showMessage(QStringLiteral("An error occured trying to save this file: ") + QString::fromStdString(failure->sText),
                host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
}

// True means the caller may go on, not that a file was written: No gives true as well. Yes gives
// SaveFile's result, so backing out of the Save dialog or a failed write stops the close just as
// Cancel does.
bool frmImage::QuerySave() {
    const QString sText = QStringLiteral("The image '") + m_sFIleTitle + QStringLiteral("' has been changed.") +
                          QStringLiteral("\n\nDo you want to save it?");
    switch (showMessage(sText, host::MB_YESNOCANCEL | host::MB_ICONQUESTION)) {
        case host::IDYES: return SaveFile();
        case host::IDNO: return true;
        default: return false;
    }
}

// On false, lError and sError say why. An operation that ended without finishing and without a
// failure gives kNotRun and an empty text, which callers take as a reason to stay silent.
bool frmImage::TryOperation(const OperationCall& call, std::int32_t& lError, std::string& sError) {
    if (RefusedWhileRunning(lError)) return false;
    // A new document's first picture (a combination's) is no step: there is nothing before it.
    const bool bStep = m_cDIB.HasPixels();
    if (bStep && !BeginStep(lError, sError)) return false;
    // The document may be gone when this returns (closed meanwhile): only the outcome is read.
    const BackgroundOperation::Outcome tOutcome = RunInBackground(call, bStep);
    if (tOutcome.eEnd == BackgroundOperation::End::Finished) return true;
    lError = tOutcome.failure ? tOutcome.failure->lNumber : kNotRun;
    sError = tOutcome.failure ? tOutcome.failure->sText : std::string();
    return false;
}

// After TryOperation returns, only locals and the free function showMessage are used, since the
// document may no longer exist. Resample keeps to the same rule.
bool frmImage::RunOperation(const OperationCall& call) {
    std::int32_t lError = 0;
    std::string sError;
    if (TryOperation(call, lError, sError)) return true;
    if (lError == kNotRun) return false;
    showMessage(QString::fromStdString(sError), host::MB_OK | host::MB_ICONEXCLAMATION);
    return false;
}

// The kernel kept by LoadCustomFilter goes along with each call, so it has to be loaded before a
// custom filter is run.
void frmImage::ProcessImage(std::int32_t eType) { RunOperation(FilterCall(eType, m_tCustomKernel)); }

// The kernel is kept in two places: in the engine, and in m_tCustomKernel for the calls that
// ProcessImage builds. Both must be set together or they would disagree.
void frmImage::LoadCustomFilter(const KernelParams& tKernel) {
    m_cImage.SetFilterType(FilterType::Custom);
    m_cImage.SetFilterWeight(tKernel.lWeight);
    m_cImage.SetFilterKernel(tKernel.cKernel);
    m_tCustomKernel = tKernel;
}

void frmImage::ApplyPalette(const QString& sPalFile) {
    RunOperation(OperationCall(operation("palette"), PaletteParams{LocalPath(sPalFile)}));
}
void frmImage::Colourise(float fHue) { RunOperation(OperationCall(operation("colourise"), HueParams{fHue})); }
// This command and the next four have no parameters, so the table entry alone makes the call.
// Their results can be dropped because RunOperation has already shown any failure.
void frmImage::Lighten() { RunOperation(operation("lighten")); }
void frmImage::Fade() { RunOperation(operation("darken")); }
void frmImage::BlackAndWhite() { RunOperation(operation("bw")); }
void frmImage::GrayScale() { RunOperation(operation("grayscale")); }
void frmImage::NegativeImage() { RunOperation(operation("negative")); }
void frmImage::AddNoise(bool bRandom, std::int32_t lAmount) {
    RunOperation(OperationCall(operation("noise"), NoiseParams{lAmount, bRandom}));
}

bool frmImage::Resample(std::int32_t lW, std::int32_t lH) {
    std::int32_t lError = 0;
    std::string sError;
    if (TryOperation(OperationCall(operation("resample"), SizeParams{lW, lH}), lError, sError)) return true;
    if (lError == kNotRun) return false;
    // Running out of memory gets its own message with the requested size, as the user can choose a
    // smaller one; other failures show their own text.
    if (lError == errors::kOutOfMemory) {
        showMessage(QStringLiteral("The picture cannot be resampled to ") + SizeText(lW, lH) +
                        QStringLiteral(" pixels: a picture of that size cannot be made. It is left as it was."),
                    host::MB_OK | host::MB_ICONINFORMATION);
    } else {
        showMessage(QString::fromStdString(sError), host::MB_OK | host::MB_ICONEXCLAMATION);
    }
    return false;
}

bool frmImage::Combine(const CombinationChoice& fC) {
    const frmImage* pFirst = m_cHost.LoadedImage(fC.lSource1);
    const frmImage* pSecond = m_cHost.LoadedImage(fC.lSource2);
    // The sources are looked up again by index here, because a document may have been closed since
    // the choice was made.
    if (pFirst == nullptr || pSecond == nullptr) {
        showMessage(QStringLiteral("The pictures cannot be combined: a chosen source is no longer open."),
                    host::MB_OK | host::MB_ICONEXCLAMATION);
        return false;
    }
    // The parameters point at the source pictures and do not copy them. Each source's multiplier
    // comes before its offset.
    const CombineParams tParams{fC.lType,        &pFirst->Picture(), &pSecond->Picture(), fC.lMultiplier1,
                                fC.lOffset1,     fC.lMultiplier2,    fC.lOffset2};
    std::int32_t lError = 0;
    std::string sError;
    if (!TryOperation(OperationCall(operation("combine"), tParams), lError, sError)) {
        if (lError == kNotRun) return false;
        showMessage(QStringLiteral("The pictures cannot be combined: ") + QString::fromStdString(sError),
                    host::MB_OK | host::MB_ICONEXCLAMATION);
        return false;
    }
    // The number is taken only after success, so a failed combination uses none up.
    const QString sName = QStringLiteral("Image ") + QString::number(m_cHost.NewImageIndex());
    SetFileName(sName);
    SetCaption(sName);
    return true;
}

bool frmImage::CopyImage() { return m_cDIB.CopyToClipboard(false); }

bool frmImage::AdoptRecovered(cDIBSection&& cPicture, const QString& sName, bool bHasFile) {
    // The buffer is made before the picture is moved, so on false the caller still owns its
    // picture and m_cDIB is unchanged.
    if (!cPicture.HasPixels() || !m_cDIBBuffer.Create(cPicture.Width(), cPicture.Height())) return false;
    m_cDIB = std::move(cPicture);
    Render();
    SetCaption(sName);
    SetFileName(sName);
    m_bHasFile = bHasFile;
    // A recovered picture counts as changed until it is saved, even when it has a file, because
    // that file may lack the recovered work.
    m_pHistory->ResetClean();
    m_pView->LayOutScrollBars();
    return true;
}

void frmImage::Render() { m_pView->Render(m_cDIB); }

void frmImage::Form_Activate() {
    m_cHost.SetStatus(kHash, FileTitle(), SizeText(m_pView->picImage()->Picture().width(), m_pView->picImage()->Picture().height()));
}

void frmImage::Form_Resize() {
    if (isMinimized()) return;
    const QSize cClient = m_pClient->size();
    // A window smaller than the margins keeps the frame where it was.
    if (cClient.width() - 4 < 0 || cClient.height() - 4 < 0) return;
    // A margin of 2 on each side takes 4 off each extent: a 400 x 300 client gives a 396 x 296
    // view.
    m_pView->setGeometry(2, 2, cClient.width() - 4, cClient.height() - 4);
}

bool frmImage::eventFilter(QObject* pWatched, QEvent* pEvent) {
    if (pWatched == m_pClient && pEvent->type() == QEvent::Resize) Form_Resize();
    // The event is passed on after the layout, so the client widget still handles its own resize.
    return QMdiSubWindow::eventFilter(pWatched, pEvent);
}

void frmImage::closeEvent(QCloseEvent* pEvent) {
    // Stopped before Dirty is read, so the question and a possible save do not run alongside an
    // operation on the same picture.
    StopOperationOnPicture();
    // The question is skipped when the whole program is closing or nothing has changed. Ignoring
    // the event keeps the window open.
    if (!m_bClosingWithApp && Dirty() && !QuerySave()) {
        pEvent->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(pEvent);
}

}  // namespace tintorel
