#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include <QMdiSubWindow>
#include <QString>

#include "documents/BackgroundOperation.h"
#include "documents/CombinationChoice.h"
#include "documents/DocumentHistory.h"
#include "documents/ProgressRelay.h"
#include "engine/OperationTable.h"
#include "engine/cImageProcessDIB.h"
#include "pixel/cDIBSection.h"

namespace tintorel {

class DocumentHost;
class ImageView;

// An image document: one child window of the main window per picture. It owns the picture's
// main buffer, its work buffer (always the main buffer's size) and its engine, knows the file
// it came from or was last saved to, tracks whether it was changed, and runs the picture
// operations through the shared operation table, relaying their progress to the main window.
//
// Names are paths with "/" as the separator; a document without a file is "Image " and a
// number from the main window's NewImageIndex.
//
// Closing the window on its own (its close box, Ctrl+F4) asks QuerySave when the picture was
// changed, and Cancel keeps it open; when the application closes, the main window has asked
// already and calls CloseWithApplication first so that nothing is asked twice.
class frmImage : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit frmImage(DocumentHost& cHost, QWidget* pParent = nullptr);
    ~frmImage() override;

    // Opens a picture file. bIsTemp: the file is a temporary copy of a pasted picture, so the
    // document gets an "Image n" name and the recent files are left alone. On failure a
    // message with the exclamation icon says why, and the caller discards the window.
    bool OpenFile(const QString& sFIle, bool bIsTemp);
    // Asks for a file name (suggesting the name with ".bmp") and a type (Windows bitmap
    // first), and writes the picture there in the format ChooseSaveFormat gives, asking the
    // quality of a JPEG or WebP; the old file stays whole when the write fails. False when
    // the user cancelled or the save failed (a message says why).
    bool SaveFile();
    // Asks whether to save a changed picture: Yes saves (the answer is the save's result),
    // No lets the close go on, Cancel stops it.
    bool QuerySave();

    // Changed since it was opened or last saved: the history is away from its clean state.
    bool Dirty() const;
    // The name is a file the picture was opened from or saved to (not an "Image n").
    bool HasFile() const { return m_bHasFile; }
    const QString& FileName() const { return m_sFIleName; }
    void SetFileName(const QString& sName);
    const QString& FileTitle() const { return m_sFIleTitle; }

    // Runs one declared operation with its values on the document's buffers: every operation
    // of the document runs here. Success: the document is changed and redrawn. An error
    // (raised before any pixel is written) shows a warning with its description, hides the
    // progress bar and leaves the document as it was.
    //
    // The operation runs on a worker thread while the window goes on (BackgroundOperation),
    // and this returns once it has ended. While any operation runs, another is refused with
    // "Busy: press Esc to cancel." in the status line. A cancelled operation leaves the
    // picture exactly as it was, takes no step, hides the bar and says "Cancelled.".
    bool RunOperation(const OperationCall& call);
    bool RunOperation(const OperationInfo& op) { return RunOperation(OperationCall(op)); }

    // The entries below each run one declared operation with the values given.
    void ProcessImage(std::int32_t eType);
    // Sets a user-defined kernel and its weight as the document's filter type 13;
    // ProcessImage(13) then runs it.
    void LoadCustomFilter(const KernelParams& tKernel);
    void ApplyPalette(const QString& sPalFile);
    void Colourise(float fHue);
    void Lighten();
    void Fade();
    void BlackAndWhite();
    void GrayScale();
    void NegativeImage();
    void AddNoise(bool bRandom, std::int32_t lAmount);
    // To the same size only marks the document changed. A size for which no picture can be
    // made leaves everything as it was and says so with the information icon.
    bool Resample(std::int32_t lW, std::int32_t lH);
    // Fills this new document with the combination of two open documents; false (with a
    // message) when it cannot, and the caller discards the window.
    bool Combine(const CombinationChoice& fC);
    bool CopyImage();
    // Shows a picture kept from a session that ended without closing, as a changed document
    // named sName; false when there is no memory for its work buffer.
    bool AdoptRecovered(cDIBSection&& cPicture, const QString& sName, bool bHasFile);

    // The picture's history: every operation that changes the picture is one step.
    DocumentHistory& History() const { return *m_pHistory; }
    void Undo();
    void Redo();
    // Runs the call again on this picture, without asking anything.
    void Repeat(const OperationCall& call);

    host::HDC ImageDibHDC() const { return m_cDIB.hdc(); }
    std::int32_t ImageWidth() const { return m_cDIB.Width(); }
    std::int32_t ImageHeight() const { return m_cDIB.Height(); }
    const cDIBSection& Picture() const { return m_cDIB; }
    const cDIBSection& WorkBuffer() const { return m_cDIBBuffer; }
    cImageProcessDIB& Engine() { return m_cImage; }

    // Draws the main buffer into the view at its size.
    void Render();
    // The document became the active one: the status line shows its title and size.
    void Form_Activate();
    // The application is closing and has asked already: close without a question.
    void CloseWithApplication() { m_bClosingWithApp = true; }
    ImageView* View() const { return m_pView; }

signals:
    // The document became changed (true) or unchanged (false).
    void DirtyChanged(bool bDirty);
    // The picture or its changed state moved (a step taken, undone or redone, a save): the
    // document's changed state after it.
    void ChangedStateMoved(bool bChanged);
    // An operation ran on the picture and became a step of its history.
    void OperationApplied(const tintorel::OperationCall& call);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    bool TryOperation(const OperationCall& call, std::int32_t& lError, std::string& sError);
    void Form_Resize();
    void SetCaption(const QString& sName);
    void PrepareOperations();
    // TryOperation's lError for an operation that did not run, or was cancelled: nothing to say.
    static constexpr std::int32_t kNotRun = INT32_MIN;
    bool RefusedWhileRunning(std::int32_t& lError);
    BackgroundOperation::Outcome RunInBackground(const OperationCall& call, bool bStep);
    void SettleOperation(const OperationCall& call, bool bStep, const BackgroundOperation::Outcome& tOutcome);
    // An operation that works on this document's picture is cancelled and waited for.
    void StopOperationOnPicture();
    // The step of an operation: taken before it runs, kept when it succeeded, or given back
    // into the picture when it did not.
    bool BeginStep(std::int32_t& lError, std::string& sError);
    void CommitStep(const OperationCall& call);
    void RevertStep();
    void ExchangePicture(cDIBSection& cOther);
    void MatchWorkBuffer();

    DocumentHost& m_cHost;
    QString m_sFIleName;
    QString m_sFIleTitle;
    bool m_bHasFile = false;
    bool m_bClosingWithApp = false;
    cDIBSection m_cDIB;
    cDIBSection m_cDIBBuffer;
    cImageProcessDIB m_cImage;
    ProgressRelay m_cRelay;
    KernelParams m_tCustomKernel;
    QWidget* m_pClient;
    ImageView* m_pView;
    std::unique_ptr<DocumentHistory> m_pHistory;
    std::unique_ptr<BackgroundOperation> m_pRun;
};

// A file name as the file system wants it.
std::string LocalPath(const QString& sPath);

}  // namespace tintorel
