#pragma once

#include <array>
#include <cstdint>

#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QString>
#include <QStringList>


class QWidget;

namespace tintorel {

// Flags of the file dialogs, with the window system's values.
inline constexpr std::int32_t OFN_READONLY = 0x1;
inline constexpr std::int32_t OFN_OVERWRITEPROMPT = 0x2;
inline constexpr std::int32_t OFN_HIDEREADONLY = 0x4;
inline constexpr std::int32_t OFN_ENABLEHOOK = 0x20;
inline constexpr std::int32_t OFN_ENABLETEMPLATE = 0x40;
inline constexpr std::int32_t OFN_ALLOWMULTISELECT = 0x200;
inline constexpr std::int32_t OFN_FILEMUSTEXIST = 0x1000;

// Extended error codes reported after a dialog that returned 0 without the user cancelling.
inline constexpr std::int32_t FNERR_INVALIDFILENAME = 0x3002;
inline constexpr std::int32_t PDERR_NODEFAULTPRN = 0x1008;

// What a file dialog is asked to show: DlgGetOpenFileName's or DlgGetSaveFileName's
// arguments, converted for the chooser.
struct FileDialogRequest {
    bool bSave = false;
    QWidget* pOwner = nullptr;
    QString sFileName;          // initial name, possibly with a folder
    QString sInitDir;           // "" for the default folder
    QString sTitle;             // "" for the default title
    QString sDefaultExt;        // appended to a chosen name without an extension
    QStringList descriptions;   // one per filter entry, as the user sees it
    QStringList nameFilters;    // the same entries as QFileDialog name filters
    QStringList extensions;     // per entry, what a name without an extension gets
    int iFilterIndex = 1;       // 1 selects the first entry
    std::int32_t lFlags = 0;    // the flags word built from the arguments
};

// What the user answered.
struct FileDialogAnswer {
    bool bAccepted = false;
    QString sPath;              // full path of the chosen file
    int iFilterIndex = 1;       // entry selected when the dialog closed, from 1
};

// Shows file, colour and font dialogs. The default shows Qt's dialogs; tests install a
// stand-in that answers in place of the user.
class CommonDialogHost {
public:
    virtual ~CommonDialogHost() = default;
    virtual FileDialogAnswer ChooseFile(const FileDialogRequest& tRequest) = 0;
    // False when cancelled; cColour holds the choice otherwise.
    virtual bool ChooseColour(QWidget* pOwner, QColor& cColour, bool bFullOpen) = 0;
    virtual bool ChooseFont(QWidget* pOwner, QFont& cFont) = 0;
};

// Installs a host (nullptr: Qt's dialogs); the caller keeps ownership.
void SetCommonDialogHost(CommonDialogHost* pHost);
CommonDialogHost& CurrentCommonDialogHost();

// Gives dlg the request's filters, selection, must-exist or overwrite check, default
// extension, folder and title; Qt's own dialog is configured through this. An open dialog
// gets no default suffix from Qt, which would add it even to a name that exists as typed:
// ChosenPath decides instead.
void ConfigureFileDialog(QFileDialog& dlg, const FileDialogRequest& tRequest);

// The file a chosen or typed name stands for. Saving, a name without an extension gets the
// default one. Opening, a name that names an existing file is taken as it is; otherwise it
// gets the default extension as saving does.
QString ChosenPath(const QString& sPath, const QString& sDefaultExt, bool bSave);

// Qt's file dialog with that rule for a typed name, checked before the dialog's own
// must-exist check.
class CommonFileDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit CommonFileDialog(const FileDialogRequest& tRequest);

    void accept() override;

private:
    QString m_sDefaultExt;
};

// The common dialogs behind functions whose arguments the caller passes by reference: on
// return they hold the user's choices. Each caller makes an instance for one call.
class GCommonDialog {
public:
    // 1 when the user confirmed the last dialog, 0 when it was cancelled or failed.
    std::int32_t APIReturn() const { return m_lApiReturn; }
    // After a dialog that returned 0: why it failed (0 when the user simply cancelled).
    std::int32_t ExtendedError() const { return m_lExtendedError; }

    // Confirmed: FileName is the chosen file's full path, FileTitle its name, FilterIndex
    // the chosen entry (from 1), Filter that entry (description, a zero character, pattern),
    // flags the flags word, and ReadOnly true when the word holds OFN_READONLY. Cancelled:
    // FileName, FileTitle and Filter "", FilterIndex -1, flags 0, ReadOnly as passed.
    bool DlgGetOpenFileName(QString& FileName, QString& FileTitle, bool FileMustExist, bool MultiSelect,
                            bool& ReadOnly, bool HideReadOnly, QString& Filter, std::int32_t& FilterIndex,
                            const QString& InitDir, const QString& DlgTitle, const QString& DefaultExt,
                            QWidget* Owner, std::int32_t& flags);
    // As above; cancelled gives FilterIndex 0. With OverWritePrompt the dialog asks before
    // an existing file is chosen.
    bool DlgGetSaveFileName(QString& FileName, QString& FileTitle, bool OverWritePrompt, QString& Filter,
                            std::int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                            const QString& DefaultExt, QWidget* Owner, std::int32_t& flags);

    // The file name part of a path; "" for an empty one.
    QString DlgGetFileTitle(const QString& sFileName) const;

    // Colour is a 0x00BBGGRR value; -1 after a cancelled dialog.
    bool DlgChooseColor(std::int32_t& Color, bool AnyColor, bool FullOpen, bool DisableFullOpen, QWidget* Owner,
                        std::int32_t flags);
    // The 16 custom colours, filled with the system colours 0 to 15 on first use; -1 for
    // another index, and a write there does nothing.
    std::int32_t CustomColor(int iIndex);
    void SetCustomColor(int iIndex, std::int32_t lColour);

    bool DlgChooseFont(QFont& CurFont, QWidget* Owner, std::int32_t& Color, int MinSize, int MaxSize,
                       std::int32_t flags);

    // There is no printing here: both return false with PDERR_NODEFAULTPRN and leave their
    // arguments as they were.
    bool DlgPrint(std::int32_t& FromPage, std::int32_t& ToPage, std::int32_t& Copies, QWidget* Owner);
    bool DlgPageSetup(std::int32_t& LeftMargin, std::int32_t& TopMargin, std::int32_t& RightMargin,
                      std::int32_t& BottomMargin, QWidget* Owner);

    // Forwards dialog notifications by name to an event target. No target is ever set and
    // both file dialogs clear the hook flag, so it forwards nothing and returns 0.
    std::int32_t DialogHook(std::intptr_t hDlg, std::uint32_t uMsg, std::intptr_t wParam, std::intptr_t lParam);
    // The notification name DialogHook would forward: "InitDialog", "FileChange", ...; "" for none.
    static const char* HookEventName(std::uint32_t uMsg, std::int32_t lNotification);

    // A caller's filter text ("desc|pattern|desc|pattern", ":" counting as "|") as a list of
    // zero-ended strings followed by one more zero character.
    static QString ConvertFilter(const QString& sFilter);
    // Entry iIndex (from 1) of a converted list: description, zero character, pattern.
    static QString FilterEntry(const QString& sConverted, int iIndex);
    // The part of s before its first zero character.
    static QString StrZ(const QString& s);
    // The extension that an entry's type gives a name typed without one: its first pattern's
    // ("*.PNG;*.APNG" gives "PNG"), or sDefaultExt when that is no plain extension ("*.*").
    static QString TypeExtension(const QString& sPatterns, const QString& sDefaultExt);
    // A pattern list such as "*.BMP;*.JPG" as a QFileDialog pattern list that matches the
    // extensions in any letter case and ".jpeg" with ".jpg"; "*.*" matches every file.
    static QString PatternsForQt(const QString& sPatterns);

private:
    bool RunFileDialog(bool bSave, QString& FileName, QString& FileTitle, std::int32_t lFlagsWord, QString& Filter,
                       std::int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                       const QString& DefaultExt, QWidget* Owner, std::int32_t& flags);

    std::int32_t m_lApiReturn = 0;
    std::int32_t m_lExtendedError = 0;
    bool m_bCustomColoursSet = false;
    std::array<std::int32_t, 16> m_lCustomColours{};
};

}  // namespace tintorel
