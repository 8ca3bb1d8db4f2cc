/*
 * Runs the workbench's main window: it builds the menus, opens pictures as child windows of an MDI
 * area, and passes menu choices on to the active picture. A picture from a file, the clipboard, a
 * drop, recovery or a combination starts in NewDocument, and ShowDocument puts it in the MDI area.
 * The list m_loaded, shared by the document walks, the combination and the closing code, holds
 * this window first, then documents and dialogs in the order they were added. Menu work runs
 * inside Guarded, which turns an exception into a message box. Closing goes through
 * MDIForm_QueryUnload, which stops a running operation and asks about unsaved pictures before the
 * documents are let go.
 */
#include "shell/mfrmMain.h"

#include <unistd.h>

#include <new>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <QVBoxLayout>

#include "documents/DocumentNames.h"
#include "documents/FileNameBytes.h"
#include "documents/ImageView.h"
#include "documents/RecoveryStore.h"
#include "documents/frmImage.h"
#include "host/core/Error.h"
#include "host/core/gdi.h"
#include "host/core/seams.h"
#include "host/qt/QtClipboard.h"
#include "platform/CaughtFailure.h"
#include "platform/GCommonDialog.h"
#include "platform/ProgressBar.h"
#include "platform/cRegistry.h"
#include "shell/BrowserOpener.h"
#include "dialogs/DialogFactory.h"
#include "shell/DropTarget.h"
#include "shell/DialogPlacement.h"
#include "shell/DialogPreview.h"
#include "shell/HistoryCommands.h"
#include "shell/ParameterAskers.h"
#include "shell/PicturePrinter.h"
#include "shell/ShellEx.h"
#include "shell/StatusStrip.h"
#include "shell/TempFiles.h"
#include "shell/ViewCommands.h"
#include "shell/WindowArrangement.h"

namespace tintorel {
namespace {

const QString kHash = QStringLiteral("#");

int showMessage(const QString& sText, std::uint32_t uType) { return host::MessageBox(sText.toStdString(), "", uType); }

// Each caller gets its own object, set to the product's section under the current user, so a value
// key or default set on one, as WebAddress does, cannot carry over to the next.
cRegistry productKey() {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kProductKey);
    return cR;
}

// "&" in a menu caption marks the access key; a literal one is "&&".
QString escapeAmpersands(const QString& s) {
    QString sOut = s;
    sOut.replace(u'&', QStringLiteral("&&"));
    return sOut;
}

}  // namespace

// The leading "&" must stay single, since it marks the index as access key, while those in the
// path are doubled. "&1)  /a&b.png" has its first ")  " at 2, so the first 5 characters are kept
// and the rest is escaped, giving "&1)  /a&&b.png". Searching for the first match keeps a ")  "
// inside the path from moving the split. A caption without that prefix is escaped whole.
QString MRUMenuText(const std::string& sMenuCaption) {
    const QString sCaption = NameFromBytes(sMenuCaption);
    // "&" + index + ")  " comes first; everything after it is the path as shown.
    const qsizetype iPrefix = sCaption.indexOf(QStringLiteral(")  "));
    if (!sCaption.startsWith(u'&') || iPrefix < 0) return escapeAmpersands(sCaption);
    return sCaption.left(iPrefix + 3) + escapeAmpersands(sCaption.mid(iPrefix + 3));
}

// Both the window's own close action and the clean-up of child menus in ShowDocument read this
// list, so a key added here is claimed by the one and given up by the other.
QList<QKeySequence> CloseImageKeys() {
    return {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)};
}

mfrmMain::mfrmMain(DialogFactory& cDialogs, QWidget* pParent)
    : QMainWindow(pParent),
      m_cDialogs(cDialogs),
      m_pMdiArea(new QMdiArea),
      m_pStatus(new StatusStrip),
      m_pBrowser(new BrowserOpener(this)) {
    setObjectName("mfrmMain");
    setWindowTitle(QStringLiteral("Corvantis DIB Section Image Processing Sample"));
    // The application workspace colour of the window system is the palette's dark role.
    m_pMdiArea->setBackground(palette().brush(QPalette::Dark));
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* pCentral = new QWidget;
    auto* pLayout = new QVBoxLayout(pCentral);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(m_pMdiArea, 1);
    pLayout->addWidget(m_pStatus);
    setCentralWidget(pCentral);
    resize(1000, 700);
    // The main window takes position 0 of the list, so the first document comes after it. Code
    // that walks the list has to expect entries that are not documents. It is appended directly
    // because AddLoadedWindow's destroyed handler would be of no use for the list's own owner.
    m_loaded.append(this);
    // The MDI area and the status strip must exist by now, because BuildMenus hands both to
    // ViewCommands by reference.
    BuildMenus();
    new DropTarget(
        this, [this](const QString& sFile) { Guarded([&] { OpenImageFile(sFile); }); },
        [this](const QImage& cPicture) {
            Guarded([&] {
                host::PlainBitmap cPlain;
                if (!hostqt::PlainFromImage(cPicture, cPlain)) cPlain = {};
                OpenPastedPicture(host::CreateBitmapFromPlain(cPlain), "the dropped data holds no picture");
            });
        });
    connect(m_pBrowser, &BrowserOpener::Failed, this,
            [this] { SetStatus(QStringLiteral("No web browser could be started."), kHash, kHash); });
    // Qt also sends this signal with a null window when no child is active; the cast then yields
    // null and nothing is activated.
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* pWindow) {
        if (auto* pImage = qobject_cast<frmImage*>(pWindow)) pImage->Form_Activate();
    });
    if (auto* pGui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The connection is direct because the session manager object is only good during the
        // signal: cancel() has to be called before the handler returns. allowsInteraction() asks
        // for the right to show dialogs, and release() hands that right back so that other
        // programs can ask their own questions.
        connect(
            pGui, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& cManager) {
                const bool bInteract = cManager.allowsInteraction();
                if (!EndSession(bInteract)) cManager.cancel();
                if (bInteract) cManager.release();
            },
            Qt::DirectConnection);
    }
}

mfrmMain::~mfrmMain() {
    // The documents go before the window's own members: nothing they do on the way out may
    // reach back into a half-destroyed main window.
    disconnect(m_pMdiArea, nullptr, this, nullptr);
    // This also removes the destroyed handlers set by AddLoadedWindow, so deleting the documents
    // below does not call back into PruneLoadedWindows.
    for (const QPointer<QWidget>& p : m_loaded)
        if (p && p != this) disconnect(p, nullptr, this, nullptr);
    // Documents() returns a list of its own, so deleting pictures inside the loop does not disturb
    // the walk.
    for (frmImage* pImage : Documents()) {
        pImage->CloseWithApplication();
        delete pImage;
    }
}

void mfrmMain::BuildMenus() {
    QMenuBar* pBar = menuBar();
    // The number in an object name is also the index into the m_a... array and the Index given to
    // the click handler. The three have to change together when an item is moved.
    const auto item = [this](QMenu* pMenu, const char* sName, const QString& sCaption, const QKeySequence& cKey,
                             auto fnClick) {
        QAction* pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(sName);
        if (!cKey.isEmpty()) pAction->setShortcut(cKey);
        connect(pAction, &QAction::triggered, this, fnClick);
        return pAction;
    };
    const auto separator = [](QMenu* pMenu, const char* sName) {
        QAction* pAction = pMenu->addSeparator();
        pAction->setObjectName(sName);
        return pAction;
    };

    QMenu* pFile = pBar->addMenu(QStringLiteral("&File"));
    pFile->setObjectName("mnuFileTop");
    m_aFile[0] = item(pFile, "mnuFile(0)", QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                      [this] { mnuFile_Click(0); });
    m_aFile[1] = item(pFile, "mnuFile(1)", QStringLiteral("&Save..."), QKeySequence(Qt::CTRL | Qt::Key_S),
                      [this] { mnuFile_Click(1); });
    m_aFile[2] = separator(pFile, "mnuFile(2)");
    m_aFile[3] = item(pFile, "mnuFile(3)", QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                      [this] { mnuFile_Click(3); });
    m_aFile[4] = separator(pFile, "mnuFile(4)");
    // Items 5 to 8 are the four recent-file slots. They start without text and hidden, and
    // UpdateMRUMenu fills and shows them; mnuFile_Click turns the item number back into a list
    // entry by subtracting 4.
    for (int i = 5; i <= 8; ++i) {
        const QByteArray sName = "mnuFile(" + QByteArray::number(i) + ")";
        m_aFile[static_cast<std::size_t>(i)] = item(pFile, sName.constData(), QString(), QKeySequence(),
                                                    [this, i] { mnuFile_Click(i); });
        m_aFile[static_cast<std::size_t>(i)]->setVisible(false);
    }
    m_aFile[9] = separator(pFile, "mnuFile(9)");
    m_aFile[9]->setVisible(false);
    m_aFile[10] = item(pFile, "mnuFile(10)", QStringLiteral("&Close"), QKeySequence(), [this] { mnuFile_Click(10); });
    // Print Preview sits below Print, outside the numbered items.
    QAction* pPreview = new QAction(QStringLiteral("Print Pre&view..."), pFile);
    pPreview->setObjectName("mnuFilePrintPreview");
    connect(pPreview, &QAction::triggered, this, [this] {
        if (!RefusedWhileBusy()) Guarded([this] { PrintActiveImage(true); });
    });
    // Inserting before separator 4 places the item directly below Print without taking a number,
    // so the indexes of the recent files and Close stay as they are.
    pFile->insertAction(m_aFile[4], pPreview);

    QMenu* pEdit = pBar->addMenu(QStringLiteral("&Edit"));
    pEdit->setObjectName("mnuEditTOP");
    m_aEdit[1] = item(pEdit, "mnuEdit(1)", QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                      [this] { mnuEdit_Click(1); });
    m_aEdit[2] = item(pEdit, "mnuEdit(2)", QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                      [this] { mnuEdit_Click(2); });

    m_pViewCommands = new ViewCommands(*pBar, *m_pMdiArea, *m_pStatus, this);

    QMenu* pImage = pBar->addMenu(QStringLiteral("&Image"));
    pImage->setObjectName("mnuImageTOP");
    QMenu* pColors = pBar->addMenu(QStringLiteral("&Colors"));
    pColors->setObjectName("mnuColorTOP");
    BuildOperationMenus(pImage, pColors);
    m_pHistoryCommands = new HistoryCommands(*this, pEdit, pImage);
    BuildCancelCommand();

    m_pWindowMenu = pBar->addMenu(QStringLiteral("&Window"));
    m_pWindowMenu->setObjectName("mnuWindowTop");
    // The order of names and captions has to match kCodes in mnuWindow_Click, which looks up the
    // arrangement by the same index.
    const char* kWindowNames[] = {"mnuWindow(0)", "mnuWindow(1)", "mnuWindow(2)", "mnuWindow(3)"};
    const QString kWindowCaptions[] = {QStringLiteral("Tile &Horizontally"), QStringLiteral("Tile &Vertically"),
                                       QStringLiteral("&Cascade"), QStringLiteral("&Arrange Icons")};
    for (int i = 0; i < 4; ++i)
        m_aWindow[static_cast<std::size_t>(i)] = item(m_pWindowMenu, kWindowNames[i], kWindowCaptions[i],
                                                      QKeySequence(), [this, i] { mnuWindow_Click(i); });
    connect(m_pWindowMenu, &QMenu::aboutToShow, this, [this] { RefreshWindowList(); });

    QMenu* pHelp = pBar->addMenu(QStringLiteral("&Help"));
    pHelp->setObjectName("mnuHelpTOP");
    m_aHelp[0] = item(pHelp, "mnuHelp(0)", QStringLiteral("Corvantis on the &Web"), QKeySequence(Qt::Key_F1),
                      [this] { mnuHelp_Click(0); });
    m_aHelp[1] = separator(pHelp, "mnuHelp(1)");
    m_aHelp[2] = item(pHelp, "mnuHelp(2)", QStringLiteral("&About..."), QKeySequence(), [this] { mnuHelp_Click(2); });

    // The window system's keys for closing the active child window; no menu shows them.
    m_pCloseImage = new QAction(this);
    m_pCloseImage->setObjectName("closeActiveImage");
    m_pCloseImage->setShortcuts(CloseImageKeys());
    m_pCloseImage->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only when its action belongs to a widget. As this action is in no menu, it
    // has to be added to the window itself.
    addAction(m_pCloseImage);
    connect(m_pCloseImage, &QAction::triggered, this, [this] { m_pMdiArea->closeActiveSubWindow(); });
}

// The Image and Colors menus, item for item from the operation table in its order: the
// submenus appear where their first entry stands, and an entry's separator goes above it.
void mfrmMain::BuildOperationMenus(QMenu* pImageMenu, QMenu* pColorsMenu) {
    QList<QMenu*> submenus;
    for (const OperationInfo& op : operations()) {
        if (op.menu.empty()) continue;   // a batch-only variant
        // Whatever is not marked "&Colors" lands in the Image menu, including an entry with a menu
        // name unknown here.
        QMenu* pTop = op.menu == "&Colors" ? pColorsMenu : pImageMenu;
        QMenu* pMenu = pTop;
        if (!op.submenu.empty()) {
            const QString sSubmenu = QString::fromUtf8(op.submenu.data(), static_cast<qsizetype>(op.submenu.size()));
            pMenu = nullptr;
            // Title and parent are both compared, so submenus of the same name under Image and
            // Colors stay separate. An entry that comes later in the table joins the submenu
            // already made for its title.
            for (QMenu* p : submenus)
                if (p->title() == sSubmenu && p->parent() == pTop) pMenu = p;
            if (pMenu == nullptr) {
                pMenu = pTop->addMenu(sSubmenu);
                submenus.append(pMenu);
            }
        }
        if (op.bSeparatorBefore) pMenu->addSeparator();
        QAction* pAction =
            pMenu->addAction(QString::fromUtf8(op.caption.data(), static_cast<qsizetype>(op.caption.size())));
        pAction->setObjectName(QStringLiteral("op:") +
                               QString::fromUtf8(op.batchName.data(), static_cast<qsizetype>(op.batchName.size())));
        // The action keeps a pointer into the table returned by operations(), so that table must
        // outlive the menus and its entries must not move.
        const OperationInfo* pOp = &op;
        connect(pAction, &QAction::triggered, this, [this, pOp] { RunMenuOperation(*pOp); });
    }
}

// Runs each time the Window menu is about to open, so titles, change marks and the check mark are
// taken fresh and nothing has to update them in between. The old entries are deleted here and not
// when a window closes, which is why an entry may outlive its window while the menu is open.
void mfrmMain::RefreshWindowList() {
    for (QAction* pAction : m_windowListActions) {
        m_pWindowMenu->removeAction(pAction);
        delete pAction;
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    m_windowListActions.append(m_pWindowMenu->addSeparator());
    int iNumber = 1;
    for (QMdiSubWindow* pWindow : windows) {
        const QString sTitle = ShownWindowTitle(pWindow->windowTitle(), pWindow->isWindowModified());
        // Only a single digit can serve as access key: the third window "a&b.png" is listed as "&3
        // a&&b.png", the tenth starts with a plain "10 ".
        const QString sPrefix = iNumber <= 9 ? QStringLiteral("&%1 ").arg(iNumber) : QStringLiteral("%1 ").arg(iNumber);
        QAction* pAction = m_pWindowMenu->addAction(sPrefix + escapeAmpersands(sTitle));
        pAction->setCheckable(true);
        pAction->setChecked(pWindow == m_pMdiArea->currentSubWindow());
        // The window can be gone by the time its entry is chosen; the guarded pointer is then null
        // and the click does nothing.
        QPointer<QMdiSubWindow> pGuard(pWindow);
        connect(pAction, &QAction::triggered, this, [this, pGuard] {
            if (pGuard) m_pMdiArea->setActiveSubWindow(pGuard);
        });
        m_windowListActions.append(pAction);
        ++iNumber;
    }
}

// Handlers called by Qt must not let an exception escape into the event loop, so menu and drop
// work is wrapped in this. The progress bar is hidden before the message, since an operation that
// threw may have left it showing.
template <class Fn>
void mfrmMain::Guarded(Fn&& fn) {
    const auto failure = CatchFailure<FailureScope::AnyException>(fn);
    if (!failure) return;
    SetShowProgress(false);
    showMessage(QString::fromStdString(failure->sText), host::MB_OK | host::MB_ICONEXCLAMATION);
}

// The window is entered in the loaded list before it is shown and stays there until it is
// destroyed, not merely closed. Callers read the dialog's answer as soon as this returns.
void mfrmMain::ShowModal(ModalWindow& cWindow) {
    QWidget* pWindow = cWindow.Window();
    if (pWindow != nullptr) AddLoadedWindow(pWindow);
    cWindow.Show(this);
}

// The recent-file limit is set before the stored list is read, and it equals the number of slots
// BuildMenus made. The window is placed before show() so that it does not appear elsewhere first
// and jump. The depth check comes last because its message box waits for the user.
void mfrmMain::MDIForm_Load() {
    m_cMRU.SetMaxFileCount(4);
    LoadMRU();
    UpdateMRUMenu();
    PlaceOnScreen(*this);
    show();
    CheckScreenDepth();
}

void mfrmMain::CheckScreenDepth() {
    const host::HWND hDesktop = host::GetDesktopWindow();
    const host::HDC hDC = host::GetDC(hDesktop);
    // A depth of 8 or less brings the message, while 16 or 24 passes without one. It is a notice
    // only: start-up goes on in either case.
    if (host::GetDeviceCaps(hDC, host::BITSPIXEL) <= 8)
        showMessage(QStringLiteral("Screen colour depths below 16 bits/pixel are not supported by this sample."),
                    host::MB_OK | host::MB_ICONEXCLAMATION);
    host::ReleaseDC(hDesktop, hDC);
}

void mfrmMain::LoadMRU() {
    try {
        cRegistry cR = productKey();
        m_cMRU.Load(cR);
    } catch (const std::exception&) {
        // An unusable stored list leaves the list empty; start-up goes on.
    }
}

void mfrmMain::SaveMRU() {
    try {
        cRegistry cR = productKey();
        m_cMRU.Save(cR);
    } catch (const std::exception&) {
        // The list is not written; nothing else depends on it.
    }
}

// A running operation is ended first, so that the questions concern a settled picture. Documents
// are not asked when the session or a termination request forces the end, nor when m_bAskingDone
// says that it has been done. The first refusal stops the walk and sets bCancel; pictures saved
// before that stay saved, and the recent-file list is not written.
void mfrmMain::MDIForm_QueryUnload(bool& bCancel, int iUnloadMode) {
    CancelOperationAndWait();
    if (iUnloadMode != vbAppWindows && iUnloadMode != vbAppTaskManager && !m_bAskingDone) {
        PruneLoadedWindows();
        // The walk uses a copy because saving can open a dialog, such as the quality one, and
        // ShowModal then appends to m_loaded. A window destroyed in the meantime turns null in the
        // copy and is skipped.
        const QList<QPointer<QWidget>> walk = m_loaded;
        for (const QPointer<QWidget>& p : walk) {
            auto* pImage = qobject_cast<frmImage*>(p.data());
            if (pImage == nullptr || !pImage->Dirty()) continue;
            if (!pImage->QuerySave()) {
                bCancel = true;
                return;
            }
        }
    }
    SaveMRU();
}

// With interaction allowed, this asks like an ordinary close and returns false if the user
// refuses, which makes the caller cancel the logout. Without it, no question is put and changed
// pictures go to the recovery store instead. Setting m_bAskingDone keeps the close that follows
// from asking again.
bool mfrmMain::EndSession(bool bAllowsInteraction) {
    bool bCancel = false;
    MDIForm_QueryUnload(bCancel, bAllowsInteraction ? vbFormControlMenu : vbAppWindows);
    if (bCancel) return false;
    m_bAskingDone = true;
    for (frmImage* pImage : Documents()) pImage->CloseWithApplication();
    if (!bAllowsInteraction && m_pRecovery != nullptr) m_pRecovery->KeepChangedFiles();
    return true;
}

void mfrmMain::Terminate() {
    // A running operation writes the picture: it is put back first, and that is what is kept.
    CancelOperationAndWait();
    // The changed pictures are stored before close(), because closeEvent tells the documents to go
    // without saving.
    if (m_pRecovery != nullptr) m_pRecovery->KeepChangedFiles();
    m_iUnloadMode = vbAppTaskManager;
    close();
    QApplication::quit();
}

void mfrmMain::closeEvent(QCloseEvent* pEvent) {
    // The mode holds for one close only. File > Close sets vbFormCode; if the user then cancels,
    // the next close from the title bar must count as vbFormControlMenu again, so the member is
    // reset before anything can refuse.
    const int iMode = m_iUnloadMode;
    m_iUnloadMode = vbFormControlMenu;
    bool bCancel = false;
    MDIForm_QueryUnload(bCancel, iMode);
    if (bCancel) {
        pEvent->ignore();
        return;
    }
    // Everything has been asked: the documents go without another question.
    m_bAskingDone = true;
    for (frmImage* pImage : Documents()) pImage->CloseWithApplication();
    pEvent->accept();
}

// Numbers only go up and are not handed back, so a picture that fails after taking one leaves a
// gap in the names.
std::int32_t mfrmMain::NewImageIndex() { return ++m_lNewImageCounter; }

void mfrmMain::SetStatus(const QString& sMain, const QString& sImage, const QString& sSize) {
    m_pStatus->SetStatus(sMain, sImage, sSize);
}

void mfrmMain::SetProgressMax(std::int32_t lValue) { m_pStatus->prgMain()->SetMax(lValue); }
void mfrmMain::SetProgressValue(std::int32_t lValue) {
    m_pStatus->prgMain()->SetPosition(lValue);
    // The strip and its bar are painted now (the relay calls at most once in its repaint
    // interval), whatever else the event loop has waiting.
    m_pStatus->RepaintNow();
}

void mfrmMain::SetShowProgress(bool bShow) {
    ProgressBar* pBar = m_pStatus->prgMain();
    pBar->setVisible(bShow);
    // The bar is drawn now, before the operation's first position arrives.
    if (bShow) pBar->repaint();
}

int mfrmMain::ProgressPixels() const {
    const ProgressBar* pBar = m_pStatus->prgMain();
    return pBar->contentsRect().width();   // the child's width, also before it was first shown
}

void mfrmMain::AddMRUFile(const QString& sFIle) {
    m_cMRU.AddFile(BytesOfName(sFIle));   // a name that is not UTF-8 keeps its bytes
    UpdateMRUMenu();
}

// List entries count from 1. An entry whose FileExists is false is passed over without moving
// later ones up, so slot i stays tied to entry i, as mnuFile_Click expects.
void mfrmMain::UpdateMRUMenu() {
    for (std::int32_t i = 1; i <= m_cMRU.FileCount() && i <= cMRUFileList::kMenuSlots; ++i) {
        if (!m_cMRU.FileExists(i)) continue;
        QAction* pSlot = MRUSlot(i);
        pSlot->setVisible(true);
        pSlot->setText(MRUMenuText(m_cMRU.MenuCaption(i)));
    }
    m_aFile[9]->setVisible(m_cMRU.FileCount() > 0);
}

void mfrmMain::AddLoadedWindow(QWidget* pWindow) {
    m_loaded.append(pWindow);
    // Qt clears guarded pointers to an object before it sends destroyed, so the entry is already
    // null when the pruning runs and is dropped at once.
    connect(pWindow, &QObject::destroyed, this, [this] { PruneLoadedWindows(); });
}

// Removing an entry moves the later ones down: with this window, A and B at 0, 1 and 2, destroying
// A brings B to 1. A position is therefore good only until a window goes. Const getters call this
// too, so m_loaded changes even in them.
void mfrmMain::PruneLoadedWindows() const {
    m_loaded.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
}

int mfrmMain::LoadedWindowCount() const {
    PruneLoadedWindows();
    return static_cast<int>(m_loaded.size());
}

QWidget* mfrmMain::LoadedWindow(int iPosition) const {
    PruneLoadedWindows();
    return iPosition >= 0 && iPosition < m_loaded.size() ? m_loaded.at(iPosition).data() : nullptr;
}

// Gives null for the main window, for a dialog and for a position out of range, so a loop over
// positions has to test each result, as CombineImages does.
frmImage* mfrmMain::LoadedImage(std::int32_t lPosition) const {
    return qobject_cast<frmImage*>(LoadedWindow(lPosition));
}

QList<frmImage*> mfrmMain::Documents() const {
    QList<frmImage*> documents;
    PruneLoadedWindows();
    for (const QPointer<QWidget>& p : m_loaded)
        if (auto* pImage = qobject_cast<frmImage*>(p.data())) documents.append(pImage);
    return documents;
}

// The document is listed and watched by the undo commands, but not yet shown or owned by the MDI
// area. The caller must pass it to ShowDocument or delete it; deleting also takes it off the list.
frmImage* mfrmMain::NewDocument() {
    auto* pImage = new frmImage(*this);
    AddLoadedWindow(pImage);
    m_pHistoryCommands->Watch(*pImage);
    return pImage;
}

// From addSubWindow on, the MDI area owns the document. It is sized only after show(), and then
// made the active one. Recovery starts watching it last, and only when a recovery object has been
// set.
void mfrmMain::ShowDocument(frmImage* pImage) {
    m_pMdiArea->addSubWindow(pImage);
    // The child's own menu would claim the same keys, and a key claimed twice does nothing.
    if (QMenu* pMenu = pImage->systemMenu()) {
        for (QAction* pAction : pMenu->actions()) {
            QList<QKeySequence> keys = pAction->shortcuts();
            if (keys.removeIf([](const QKeySequence& k) { return CloseImageKeys().contains(k); }) > 0)
                pAction->setShortcuts(keys);
        }
    }
    pImage->show();
    m_pViewCommands->SizeNewWindow(*pImage);
    m_pMdiArea->setActiveSubWindow(pImage);
    if (m_pRecovery != nullptr) m_pRecovery->Watch(*pImage);
}

// On failure the user has already been told and pImage is null, so callers just return.
// currentSubWindow() is used because it still names the child while another program has the focus,
// when activeSubWindow() gives null.
bool mfrmMain::GetActiveImage(frmImage*& pImage) {
    pImage = qobject_cast<frmImage*>(m_pMdiArea->currentSubWindow());
    if (pImage != nullptr) return true;
    showMessage(QStringLiteral("Please select an Image to process."), host::MB_OK | host::MB_ICONINFORMATION);
    return false;
}

// An empty name means that the user is asked; cancelling the dialog leaves before a document is
// made. The document has to exist before the file can be read, so it is created first and deleted
// again if the open fails.
void mfrmMain::OpenImageFile(const QString& sName) {
    QString sFile = sName;
    if (sFile.isEmpty()) {
        QString sTitle;
        bool bReadOnly = false;
        QString sFilter = QStringLiteral(
            "Picture Files (*.BMP;*.GIF;*.JPG;*.DIB;*.PNG;*.TIF;*.TIFF;*.WEBP;*.PBM;*.PGM;*.PPM;*.TGA;*.ICO;*.XPM)|"
            "*.BMP;*.GIF;*.JPG;*.DIB;*.PNG;*.TIF;*.TIFF;*.WEBP;*.PBM;*.PGM;*.PPM;*.TGA;*.ICO;*.XPM|"
            "Bitmap Files (*.BMP;*.DIB)|*.BMP;*.DIB|GIF Files (*.GIF)|*.GIF|JPEG Files (*.JPG)|*.JPG|"
            "PNG Files (*.PNG)|*.PNG|TIFF Files (*.TIF;*.TIFF)|*.TIF;*.TIFF|WebP Files (*.WEBP)|*.WEBP|"
            "PBM, PGM and PPM Files (*.PBM;*.PGM;*.PPM)|*.PBM;*.PGM;*.PPM|TGA Files (*.TGA)|*.TGA|"
            "Icon Files (*.ICO)|*.ICO|XPM Files (*.XPM)|*.XPM|All FIles (*.*)|*.*");
        std::int32_t lFilterIndex = 1;
        std::int32_t lFlags = 0;
        GCommonDialog cDlg;
        if (!cDlg.DlgGetOpenFileName(sFile, sTitle, true, false, bReadOnly, false, sFilter, lFilterIndex, QString(),
                                     QString(), QStringLiteral("BMP"), this, lFlags))
            return;
    }
    frmImage* pImage = NewDocument();
    if (pImage->OpenFile(sFile, false)) {
        ShowDocument(pImage);
    } else {
        delete pImage;
    }
}

// A picture that had a file keeps that name, any other gets the next "Image" number. Returns null
// when the document cannot take the picture over; otherwise the MDI area owns the result.
frmImage* mfrmMain::OpenRecoveredPicture(cDIBSection&& cPicture, const QString& sName, bool bHasFile) {
    frmImage* pImage = NewDocument();
    const QString sShown = bHasFile ? sName : QStringLiteral("Image ") + QString::number(NewImageIndex());
    if (!pImage->AdoptRecovered(std::move(cPicture), sShown, bHasFile)) {
        delete pImage;
        return nullptr;
    }
    ShowDocument(pImage);
    return pImage;
}

void mfrmMain::SaveActiveImage() {
    frmImage* pImage = nullptr;
    if (GetActiveImage(pImage)) pImage->SaveFile();
}

// A clipboard that cannot be opened and one without a picture both leave the handle at 0, which
// OpenPastedPicture reports. The clipboard is closed before that call, so it is not held while a
// message box waits.
void mfrmMain::PasteImage() {
    host::HBITMAP hBitmap = 0;
    if (host::OpenClipboard(0)) {
        hBitmap = host::GetClipboardBitmap();
        host::CloseClipboard();
    }
    OpenPastedPicture(hBitmap, "the clipboard holds no picture");
}

// The bitmap takes the same way in as a file: it is copied to a DIB section, written to a
// temporary bitmap and opened from there. A failure in any of these steps is caught here, so that
// the message can say it came from pasting.
void mfrmMain::OpenPastedPicture(host::HBITMAP hBitmap, const char* sNoPicture) {
    std::string sPath;
    const auto failure = CatchFailure([&] {
        const host::Picture cPicture(hBitmap);
        if (hBitmap == 0) throw Error(errors::kInvalidPicture, kAppName, sNoPicture);
        cDIBSection cDIB;
        cDIB.CreateFromPicture(cPicture);
        if (!cDIB.HasPixels()) throw Error(errors::kOutOfMemory, kAppName, "Out of memory");
        sPath = WriteTempBitmap(cDIB, "TNTR");
        frmImage* pImage = NewDocument();
        if (pImage->OpenFile(QFile::decodeName(sPath.c_str()), true)) {
            ShowDocument(pImage);
            // The open named the temporary file; the picture now has a name of its own.
            SetStatus(QStringLiteral("Pasted as ") + pImage->FileTitle() + u'.', kHash, kHash);
        } else {
            delete pImage;
        }
    });
    if (failure)
        showMessage(QStringLiteral("An error occured whilst trying to paste this image: ") +
                        QString::fromStdString(failure->sText),
                    host::MB_OK | host::MB_ICONEXCLAMATION);
    // The path is declared outside the guarded block so that the temporary file is removed after a
    // failed open as well. It is still empty if the failure came before the file was written.
    if (!sPath.empty()) ::unlink(sPath.c_str());
}

void mfrmMain::PrintActiveImage(bool bPreview) {
    frmImage* pImage = nullptr;
    if (!GetActiveImage(pImage)) return;
    const QImage cPicture = DisplayImage(pImage->Picture());
    if (bPreview)
        PreviewPicture(cPicture, pImage->FileTitle(), this);
    else
        PrintPicture(cPicture, pImage->FileTitle(), this);
}

// Shows the dialog and hands its result to fnApply, unless it was cancelled or the picture
// was closed while it was open.
template <class Dialog, class Fn>
void mfrmMain::AskThenApply(frmImage& cImage, Dialog& cDialog, Fn&& fnApply) {
    // The dialog runs while the rest of the program stays alive, so the document may be deleted
    // meanwhile. After ShowModal it may be reached only through this pointer, not through cImage.
    QPointer<frmImage> pImage(&cImage);
    ShowModal(cDialog);
    const auto result = cDialog.Result();
    if (result && pImage) fnApply(*pImage, *result);
}

// An empty result means cancelled, which keeps it distinct from every quality the dialog can
// return.
std::optional<std::int32_t> mfrmMain::AskSaveQuality(std::int32_t lInitial) {
    std::unique_ptr<QualityDialog> pDlg = m_cDialogs.NewQuality();
    pDlg->SetQuality(lInitial);
    ShowModal(*pDlg);
    if (pDlg->Cancelled()) return std::nullopt;
    return pDlg->Quality();
}

// The operation's declared struct picks its dialog (AskerOf); the combination makes a new
// picture of the open ones instead of changing the active one.
template <class P>
void mfrmMain::AskAndRun(frmImage& cImage, const OperationInfo& op, const P& tDeclared) {
    // The branch is chosen at compile time, so AskerOf is needed only for structs that have a
    // dialog. A struct without one runs at once with its declared values.
    if constexpr (std::is_same_v<P, CombineParams>) {
        CombineImages();
    } else if constexpr (AskedByDialog<P>) {
        using Asker = AskerOf<P>;
        const auto pDlg = Asker::Make(m_cDialogs);
        pDlg->SetValues(Asker::Initial(cImage, tDeclared));
        if (QWidget* pWindow = pDlg->Window()) OpenBeside(*pWindow, cImage);
        // Being declared after the dialog, the preview is destroyed before it, so it does not
        // outlive the dialog it follows.
        DialogPreview cPreview(cImage, op);
        cPreview.Follow(*pDlg);
        AskThenApply(cImage, *pDlg, [&op](frmImage& c, const P& tValues) { Asker::Apply(c, op, tValues); });
    } else {
        cImage.RunOperation(OperationCall(op, tDeclared));
    }
}

void mfrmMain::CombineImages() {
    std::vector<CombinationSource> sources;
    for (int i = 0; i < LoadedWindowCount(); ++i)
        if (const frmImage* pImage = LoadedImage(i))
            sources.push_back({i, pImage->FileTitle(), pImage->ImageWidth(), pImage->ImageHeight()});
    std::unique_ptr<CombinationDialog> pDlg = m_cDialogs.NewCombination(sources);
    pDlg->SetValues(CombinationChoice{});
    ShowModal(*pDlg);
    const std::optional<CombinationChoice> tChoice = pDlg->Result();
    if (!tChoice) return;
    frmImage* pImage = NewDocument();
    ShowDocument(pImage);
    const QPointer<frmImage> pAlive(pImage);   // it may be closed while the combination runs
    // If the combination fails, the empty document is removed without a question about saving. If
    // the user has closed it already, pAlive is null and the pointer must not be touched.
    if (!pImage->Combine(*tChoice) && pAlive) {
        pImage->CloseWithApplication();
        delete pImage;
    }
}

void mfrmMain::ShowAbout() {
    std::unique_ptr<ModalWindow> pAbout = m_cDialogs.NewAbout();
    ShowModal(*pAbout);
}

void mfrmMain::RunMenuOperation(const OperationInfo& op) {
    if (RefusedWhileBusy()) return;
    Guarded([&] {
        frmImage* pImage = nullptr;
        if (!GetActiveImage(pImage)) return;
        // op.defaults is a variant; visiting it calls AskAndRun with the struct it holds, and that
        // type decides which dialog appears, if one does.
        std::visit([&](const auto& tDeclared) { AskAndRun(*pImage, op, tDeclared); }, op.defaults);
    });
}

void mfrmMain::mnuFile_Click(int Index) {
    // Only Save and Print are refused during an operation. Opening makes a separate document, and
    // Close stops the operation itself in MDIForm_QueryUnload.
    if ((Index == 1 || Index == 3) && RefusedWhileBusy()) return;
    Guarded([&] {
        switch (Index) {
            case 0: OpenImageFile(QString()); break;
            case 1: SaveActiveImage(); break;
            case 3: PrintActiveImage(false); break;
            case 5:
            case 6:
            case 7:
            // Items 5 to 8 stand for entries 1 to 4: item 6 opens entry 2. The name goes back from
            // stored bytes to text the same way as in the menu caption.
            case 8: OpenImageFile(NameFromBytes(m_cMRU.file(Index - 4))); break;
            case 10:
                m_iUnloadMode = vbFormCode;
                close();
                break;
            default: break;
        }
    });
}

void mfrmMain::mnuEdit_Click(int Index) {
    if (RefusedWhileBusy()) return;
    Guarded([&] {
        if (Index == 1) {
            frmImage* pImage = nullptr;
            if (GetActiveImage(pImage)) pImage->CopyImage();
        } else if (Index == 2) {
            PasteImage();
        }
    });
}

void mfrmMain::Arrange(int eArrange) { ArrangeWindows(*m_pMdiArea, eArrange); }

void mfrmMain::mnuWindow_Click(int Index) {
    static constexpr int kCodes[] = {kArrangeTileHorizontal, kArrangeTileVertical, kArrangeCascade, kArrangeIcons};
    if (Index >= 0 && Index < 4) Arrange(kCodes[Index]);
}

void mfrmMain::mnuHelp_Click(int Index) {
    Guarded([&] {
        if (Index == 0) ShellEx(WebAddress(), 10, QString(), QString(), QStringLiteral("open"), this);
        if (Index == 2) ShowAbout();
    });
}

// The qualified name is needed here and in the next two methods: a plain TempDir() would find the
// member itself and call it without end.
QString mfrmMain::TempDir() const { return QFile::decodeName(tintorel::TempDir().c_str()); }

QString mfrmMain::TempFileName(const QString& sPrefix, const QString& sPathName) const {
    return QFile::decodeName(tintorel::TempFileName(sPrefix.toStdString(), LocalPath(sPathName)).c_str());
}

bool mfrmMain::ShellEx(const QString& sFIle, std::int32_t eShowCmd, const QString& sParameters,
                       const QString& sDefaultDir, const QString& sOperation, QWidget* Owner) {
    return tintorel::ShellEx(sFIle.toStdString(), eShowCmd, sParameters.toStdString(), sDefaultDir.toStdString(),
                             sOperation.toStdString(), Owner);
}

QString mfrmMain::WebAddress() const {
    cRegistry cR = productKey();
    cR.SetValueKey("WebAddress");
    // The default answers for a value that was never stored. The test below covers one that is
    // stored but is not text or is empty, so the Help command has an address in those cases too.
    cR.SetDefault(SettingValue(kDefaultWebAddress));
    const SettingValue v = cR.Value();
    const std::string* pAddress = v.AsString();
    return pAddress != nullptr && !pAddress->empty() ? QString::fromStdString(*pAddress)
                                                     : QString::fromUtf8(kDefaultWebAddress);
}

}  // namespace tintorel
