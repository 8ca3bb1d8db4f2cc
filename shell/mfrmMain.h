#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "documents/DocumentHost.h"
#include "engine/OperationTable.h"
#include "host/core/gdi.h"
#include "shell/cMRUFileList.h"

class QAction;
class QMdiArea;
class QMenu;

namespace tintorel {

class BrowserOpener;
class DialogFactory;
class ModalWindow;
class StatusStrip;
class ViewCommands;
class frmImage;

// The web page that Help > Corvantis on the Web opens, unless the setting "WebAddress" under
// the product key names another (only an http or https address is ever opened).
inline constexpr const char* kDefaultWebAddress = "https://www.corvantis.example/tintorel/";

// The text of a recent-file menu item: the list's MenuCaption, whose leading "&n" is the
// item's access key, with every "&" of the path part doubled so that it shows as itself.
QString MRUMenuText(const std::string& sMenuCaption);

// The keys that close the active picture window, asking as its close box does.
QList<QKeySequence> CloseImageKeys();

// The main window: a multiple-document window holding one frmImage per open picture, with the
// menus, the status strip and the recent-files list. Every command is dispatched here: it
// finds the active document (or says "Please select an Image to process."), asks a dialog for
// parameters where the operation has any, and calls the document. The Image and Colors menus
// are built from the shared operation table, so a menu command and its tintorel-batch word
// run the same code.
//
// The list of loaded windows (the main window at position 0, then documents and dialogs in
// the order they were made) is what the close walk and the combination read.
class mfrmMain : public QMainWindow, public DocumentHost {
    Q_OBJECT
public:
    // Why the window is asked to close.
    static constexpr int vbFormControlMenu = 0;   // the close box
    static constexpr int vbFormCode = 1;          // File > Close
    static constexpr int vbAppWindows = 2;        // the session ends without asking
    static constexpr int vbAppTaskManager = 3;    // a termination signal

    explicit mfrmMain(DialogFactory& cDialogs, QWidget* pParent = nullptr);
    ~mfrmMain() override;

    // Start-up: the recent-files list (maximum 4) from the settings store into the File menu,
    // the window shown, the screen's colour depth checked.
    void MDIForm_Load();
    // The close walk: unless the session or a termination signal ends the program, every
    // changed document is asked in opening order and a Cancel stops the close (bCancel) with
    // the recent-files list unwritten; otherwise the list is written.
    void MDIForm_QueryUnload(bool& bCancel, int iUnloadMode);
    // The desktop session is ending. With interaction allowed, the same walk as the close box
    // (false: the user cancelled the log-out); without, nothing is asked and the recent-files
    // list is written. Once it has gone ahead, closing later asks nothing again.
    bool EndSession(bool bAllowsInteraction);
    // A termination signal: asks nothing, writes the recent-files list and closes.
    void Terminate();

    // DocumentHost
    std::int32_t NewImageIndex() override;
    void SetStatus(const QString& sMain, const QString& sImage, const QString& sSize) override;
    void SetProgressMax(std::int32_t lValue) override;
    void SetProgressValue(std::int32_t lValue) override;
    void SetShowProgress(bool bShow) override;
    int ProgressPixels() const override;
    void AddMRUFile(const QString& sFIle) override;
    frmImage* LoadedImage(std::int32_t lPosition) const override;
    std::optional<std::int32_t> AskSaveQuality(std::int32_t lInitial) override;

    // Temporary files and the shell, for the commands that reach outside the program.
    QString TempDir() const;
    QString TempFileName(const QString& sPrefix, const QString& sPathName) const;
    bool ShellEx(const QString& sFIle, std::int32_t eShowCmd, const QString& sParameters,
                 const QString& sDefaultDir, const QString& sOperation, QWidget* Owner);
    QString WebAddress() const;

    // Menu commands by their item index, as the menus call them.
    void mnuFile_Click(int Index);
    void mnuEdit_Click(int Index);
    void mnuWindow_Click(int Index);
    void mnuHelp_Click(int Index);
    // An Image or Colors command from the operation table.
    void RunMenuOperation(const OperationInfo& op);

    bool GetActiveImage(frmImage*& pImage);
    void OpenImageFile(const QString& sName);
    void SaveActiveImage();
    void UpdateMRUMenu();
    void PasteImage();
    // Opens a picture from the desktop (the clipboard, a drop) as a new "Image n", taking the
    // bitmap over; 0 says that there was none, with sNoPicture as the reason.
    void OpenPastedPicture(host::HBITMAP hBitmap, const char* sNoPicture);
    // File > Print (or Print Preview): the active picture on a page.
    void PrintActiveImage(bool bPreview);
    void CombineImages();
    void ShowAbout();

    // The loaded windows, in load order.
    int LoadedWindowCount() const;
    QWidget* LoadedWindow(int iPosition) const;
    // The open documents in opening order.
    QList<frmImage*> Documents() const;

    // Opens the web page; the program installs it as the shell's opener. When it reports that
    // no browser could be started, the status line says so.
    BrowserOpener& Browser() const { return *m_pBrowser; }

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    StatusStrip* Status() const { return m_pStatus; }
    const cMRUFileList& MRUFiles() const { return m_cMRU; }
    // The File menu item of a recent-file slot 1 to 4, and the separator below them.
    QAction* MRUSlot(int iSlot) const { return m_aFile[static_cast<std::size_t>(iSlot + 4)]; }
    QAction* MRUSeparator() const { return m_aFile[9]; }
    QMenu* WindowMenu() const { return m_pWindowMenu; }

protected:
    void closeEvent(QCloseEvent* pEvent) override;

private:
    void BuildMenus();
    void BuildOperationMenus(QMenu* pImageMenu, QMenu* pColorsMenu);
    void RefreshWindowList();
    frmImage* NewDocument();
    void ShowDocument(frmImage* pImage);
    void AddLoadedWindow(QWidget* pWindow);
    void PruneLoadedWindows() const;
    void LoadMRU();
    void SaveMRU();
    void CheckScreenDepth();
    void Arrange(int eArrange);
    // Runs a command so that nothing thrown leaves it: an error is shown as a warning.
    template <class Fn>
    void Guarded(Fn&& fn);
    // Asks the values of the operation's declared struct, if a dialog asks them, and runs it.
    template <class P>
    void AskAndRun(frmImage& cImage, const OperationInfo& op, const P& tDeclared);
    // Shows a parameter dialog and applies its result to the picture.
    template <class Dialog, class Fn>
    void AskThenApply(frmImage& cImage, Dialog& cDialog, Fn&& fnApply);
    // Keeps a dialog in the list of loaded windows while it exists.
    void ShowModal(ModalWindow& cWindow);

    DialogFactory& m_cDialogs;
    QMdiArea* m_pMdiArea;
    StatusStrip* m_pStatus;
    BrowserOpener* m_pBrowser;
    QMenu* m_pWindowMenu = nullptr;
    QList<QAction*> m_windowListActions;
    std::array<QAction*, 11> m_aFile{};
    std::array<QAction*, 3> m_aEdit{};
    std::array<QAction*, 4> m_aWindow{};
    std::array<QAction*, 3> m_aHelp{};
    QAction* m_pCloseImage = nullptr;
    ViewCommands* m_pViewCommands = nullptr;
    cMRUFileList m_cMRU;
    std::int32_t m_lNewImageCounter = 0;
    mutable QList<QPointer<QWidget>> m_loaded;
    int m_iUnloadMode = vbFormControlMenu;
    bool m_bAskingDone = false;   // the session or a signal ends the program: ask nothing more
};

}  // namespace tintorel
