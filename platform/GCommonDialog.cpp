/*
 * Turns calls whose arguments are passed by reference into dialogs and writes the answers back.
 * For files, RunFileDialog splits the filter text into parallel lists, hands them to the current
 * CommonDialogHost in a FileDialogRequest, completes the returned path with ChosenPath and only
 * then changes the caller's arguments. The Qt host shows a CommonFileDialog, which
 * ConfigureFileDialog sets up from the same request. Colours and fonts go through the same host,
 * while printing fails at once. A dialog call first resets m_lApiReturn and m_lExtendedError, so
 * the two describe the latest call alone.
 */
#include "platform/GCommonDialog.h"

#include <algorithm>

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>

#include "platform/ScreenMetrics.h"

namespace tintorel {
namespace {

constexpr QChar kZero = QChar(u'\0');

// Qt's own dialogs.
class QtCommonDialogHost : public CommonDialogHost {
public:
    FileDialogAnswer ChooseFile(const FileDialogRequest& tRequest) override {
        CommonFileDialog dlg(tRequest);
        FileDialogAnswer tAnswer;
        // tAnswer starts as not accepted, so a cancelled dialog returns it untouched. Of several
        // chosen files only the first is reported, as the answer holds one path.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return tAnswer;
        tAnswer.bAccepted = true;
        tAnswer.sPath = dlg.selectedFiles().constFirst();
        // With the patterns hidden, the dialog reports the entry by its description.
        const QString sSelected = dlg.selectedNameFilter();
        qsizetype iEntry = tRequest.nameFilters.indexOf(sSelected);
        if (iEntry < 0) iEntry = tRequest.descriptions.indexOf(sSelected);
        // List positions count from 0 and entries from 1: the second filter is found at 1 and
        // reported as 2. A filter found in neither list gives -1 + 1 = 0, and the requested entry
        // is reported instead.
        tAnswer.iFilterIndex = static_cast<int>(iEntry) + 1;
        if (tAnswer.iFilterIndex < 1) tAnswer.iFilterIndex = tRequest.iFilterIndex;
        return tAnswer;
    }
    bool ChooseColour(QWidget* pOwner, QColor& cColour, bool) override {
        const QColor c = QColorDialog::getColor(cColour, pOwner);
        // A cancelled colour dialog returns an invalid colour; cColour then keeps the value it
        // came with.
        if (!c.isValid()) return false;
        cColour = c;
        return true;
    }
    bool ChooseFont(QWidget* pOwner, QFont& cFont) override {
        bool bOk = false;
        // On cancel getFont gives back the initial font, so only bOk tells a cancel from choosing
        // the same font again.
        const QFont f = QFontDialog::getFont(&bOk, cFont, pOwner);
        if (bOk) cFont = f;
        return bOk;
    }
};

QtCommonDialogHost g_qtHost;
CommonDialogHost* g_pHost = nullptr;

}  // namespace

// Only the last part of the path is searched for a dot, so one in a folder name doesn't count.
// With "PNG" as the default, "photo" becomes "photo.PNG" and "photo.v2" stays. A dot in first
// place is no extension: ".bmp" becomes ".bmp.PNG".
QString ChosenPath(const QString& sPath, const QString& sDefaultExt, bool bSave) {
    if (sDefaultExt.isEmpty() || sPath.isEmpty()) return sPath;
    if (!bSave && QFileInfo(sPath).isFile()) return sPath;
    const QString sName = QFileInfo(sPath).fileName();
    if (sName.lastIndexOf(u'.') > 0) return sPath;
    return sPath + u'.' + sDefaultExt;
}

// m_sDefaultExt stays empty when saving, which switches off the lookup in accept(): there the
// suffix set by ConfigureFileDialog completes the name.
CommonFileDialog::CommonFileDialog(const FileDialogRequest& tRequest)
    : QFileDialog(tRequest.pOwner), m_sDefaultExt(tRequest.bSave ? QString() : tRequest.sDefaultExt) {
    ConfigureFileDialog(*this, tRequest);
}

// Opening "photo" with the default "bmp" selects "photo.bmp" when only that file exists, before
// the base class checks that the file is there. If neither exists, the typed name is left for that
// check to deal with. Several chosen files pass through unchanged.
void CommonFileDialog::accept() {
    const QStringList files = selectedFiles();
    if (!m_sDefaultExt.isEmpty() && files.size() == 1) {
        const QString sPath = ChosenPath(files.constFirst(), m_sDefaultExt, false);
        if (sPath != files.constFirst() && QFileInfo(sPath).isFile()) {
            // The name box keeps what was typed while it has the focus; it lets go so that
            // the file chosen is the one it names.
            if (QWidget* pFocus = focusWidget()) pFocus->clearFocus();
            selectFile(sPath);
        }
    }
    QFileDialog::accept();
}

// The pointer is kept without ownership, so a host must be replaced, or removed with nullptr,
// before it is destroyed; the next dialog would otherwise go through a dangling pointer.
void SetCommonDialogHost(CommonDialogHost* pHost) { g_pHost = pHost; }
CommonDialogHost& CurrentCommonDialogHost() { return g_pHost != nullptr ? *g_pHost : g_qtHost; }

void ConfigureFileDialog(QFileDialog& dlg, const FileDialogRequest& tRequest) {
    dlg.setAcceptMode(tRequest.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (tRequest.bSave) {
        dlg.setFileMode(QFileDialog::AnyFile);
    } else if ((tRequest.lFlags & OFN_FILEMUSTEXIST) != 0) {
        // Several files can be chosen only when they must exist as well. Without OFN_FILEMUSTEXIST
        // the mode is AnyFile, which takes a single name, existing or not.
        dlg.setFileMode((tRequest.lFlags & OFN_ALLOWMULTISELECT) != 0 ? QFileDialog::ExistingFiles
                                                                     : QFileDialog::ExistingFile);
    } else {
        dlg.setFileMode(QFileDialog::AnyFile);
    }
    // The option is a negative, so a missing prompt flag is what turns it on.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, (tRequest.lFlags & OFN_OVERWRITEPROMPT) == 0);
    // The combo box shows the filter text's descriptions; the patterns Qt matches stay behind them.
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    if (!tRequest.sTitle.isEmpty()) dlg.setWindowTitle(tRequest.sTitle);
    dlg.setNameFilters(tRequest.nameFilters);
    // FilterIndex counts from 1; a value outside the list leaves the dialog's own first choice in
    // place and keeps at() within bounds.
    if (tRequest.iFilterIndex >= 1 && tRequest.iFilterIndex <= tRequest.nameFilters.size())
        dlg.selectNameFilter(tRequest.nameFilters.at(tRequest.iFilterIndex - 1));
    // In Save, a name typed without an extension gets the chosen type's, as the window
    // system's dialog gives it, so that the overwrite question asks about the file that is
    // written. Open takes an existing name as typed (see CommonFileDialog::accept).
    const auto suffixFor = [tRequest](int iIndex) {
        return iIndex >= 1 && iIndex <= tRequest.extensions.size() ? tRequest.extensions.at(iIndex - 1) : tRequest.sDefaultExt;
    };
    dlg.setDefaultSuffix(tRequest.bSave ? suffixFor(tRequest.iFilterIndex) : QString());
    // The handler runs while the dialog is open, after this function has returned, so it holds its
    // own copies of the request and suffixFor. The dialog can be held by reference because it is
    // both sender and context: the connection ends with it.
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, tRequest, suffixFor](const QString& sFilter) {
        // With the patterns hidden, the dialog names the entry by its description.
        qsizetype iEntry = tRequest.nameFilters.indexOf(sFilter);
        if (iEntry < 0) iEntry = tRequest.descriptions.indexOf(sFilter);
        const int iIndex = static_cast<int>(iEntry) + 1;
        // An unknown entry arrives here as index 0, for which suffixFor gives the default
        // extension.
        if (tRequest.bSave) dlg.setDefaultSuffix(suffixFor(iIndex));
        // Choosing another type to save as changes a name that ends in one type's extension
        // ("photo.bmp" becomes "photo.PNG"), so that the type chosen is the one written.
        auto* pName = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The name box is an inner widget of Qt's dialog, looked up by its object name. Where
        // there is no such widget, the name stays as it is.
        if (!tRequest.bSave || pName == nullptr || iIndex < 1 || iIndex > tRequest.extensions.size()) return;
        const QString sName = pName->text();
        const qsizetype iDot = sName.lastIndexOf(u'.');
        // Qt's dialog has put the new type's first pattern there ("photo.[pP][nN][gG]").
        const QString sExtension = sName.mid(iDot + 1);
        // The name's ending counts as a type when it equals a listed extension in any letter case,
        // or the pattern form of one. For "JPG", PatternsForQt gives two patterns; section keeps
        // the first, "*.[jJ][pP][gG]", and mid(2) drops the "*.".
        const bool bTypes = std::any_of(tRequest.extensions.begin(), tRequest.extensions.end(), [&](const QString& s) {
            return sExtension.compare(s, Qt::CaseInsensitive) == 0 || sExtension == GCommonDialog::PatternsForQt("*." + s).section(u' ', 0, 0).mid(2);
        });
        // Without a dot iDot is -1 and sExtension is the whole name, so a file called just "png"
        // would pass for an extension; the iDot test stops that.
        if (iDot <= 0 || !bTypes) return;
        if (tRequest.nameFilters.at(iIndex - 1).endsWith(QLatin1String("(*)"))) return;   // "All Files" keeps the name
        pName->setText(sName.left(iDot + 1) + tRequest.extensions.at(iIndex - 1));
    });
    if (!tRequest.sInitDir.isEmpty()) dlg.setDirectory(tRequest.sInitDir);
    if (!tRequest.sFileName.isEmpty()) {
        const QFileInfo cInfo(tRequest.sFileName);
        // Set after InitDir, the file name's own folder wins. A bare name must not get this far,
        // since its absolute path would be the current folder and would replace InitDir.
        if (tRequest.sFileName.contains(u'/')) dlg.setDirectory(cInfo.absolutePath());
        dlg.selectFile(cInfo.fileName());
    }
}

bool GCommonDialog::DlgGetOpenFileName(QString& FileName, QString& FileTitle, bool FileMustExist, bool MultiSelect,
                                       bool& ReadOnly, bool HideReadOnly, QString& Filter,
                                       std::int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                                       const QString& DefaultExt, QWidget* Owner, std::int32_t& flags) {
    std::int32_t lWord = 0;
    if (ReadOnly) lWord |= OFN_READONLY;
    if (HideReadOnly) lWord |= OFN_HIDEREADONLY;
    if (MultiSelect) lWord |= OFN_ALLOWMULTISELECT;
    if (FileMustExist) lWord |= OFN_FILEMUSTEXIST;
    const bool bOk = RunFileDialog(false, FileName, FileTitle, lWord, Filter, FilterIndex, InitDir, DlgTitle,
                                   DefaultExt, Owner, flags);
    if (bOk) {
        // ReadOnly is set here but not cleared: the word also carries the bits the caller had in
        // flags, so OFN_READONLY can come from either.
        if ((flags & OFN_READONLY) != 0) ReadOnly = true;
    } else {
        // RunFileDialog leaves FilterIndex alone on failure, because opening and saving report a
        // cancel with different values.
        FilterIndex = -1;
    }
    return bOk;
}

bool GCommonDialog::DlgGetSaveFileName(QString& FileName, QString& FileTitle, bool OverWritePrompt, QString& Filter,
                                       std::int32_t& FilterIndex, const QString& InitDir, const QString& DlgTitle,
                                       const QString& DefaultExt, QWidget* Owner, std::int32_t& flags) {
    std::int32_t lWord = OFN_HIDEREADONLY;
    if (OverWritePrompt) lWord |= OFN_OVERWRITEPROMPT;
    const bool bOk = RunFileDialog(true, FileName, FileTitle, lWord, Filter, FilterIndex, InitDir, DlgTitle,
                                   DefaultExt, Owner, flags);
    if (!bOk) FilterIndex = 0;
    return bOk;
}

// Shared by opening and saving. The request is built from copies, so the caller's arguments stay
// unchanged while the dialog is open. Success fills them from the answer; failure empties both
// names, the filter and the flags and leaves FilterIndex to the calling method.
bool GCommonDialog::RunFileDialog(bool bSave, QString& FileName, QString& FileTitle, std::int32_t lFlagsWord,
                                  QString& Filter, std::int32_t& FilterIndex, const QString& InitDir,
                                  const QString& DlgTitle, const QString& DefaultExt, QWidget* Owner,
                                  std::int32_t& flags) {
    m_lApiReturn = 0;
    m_lExtendedError = 0;
    // Hooks and templates are the window system's; the caller's other bits go through.
    lFlagsWord |= flags & ~(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE);

    const QString sConverted = ConvertFilter(Filter);
    FileDialogRequest tRequest;
    tRequest.bSave = bSave;
    tRequest.pOwner = Owner;
    tRequest.sFileName = StrZ(FileName);
    tRequest.sInitDir = InitDir;
    tRequest.sTitle = DlgTitle;
    tRequest.sDefaultExt = DefaultExt;
    tRequest.iFilterIndex = FilterIndex;
    tRequest.lFlags = lFlagsWord;
    // The three lists grow together, so one index fits them all. "Bitmaps|*.BMP" gives the
    // description "Bitmaps", the name filter "Bitmaps (*.[bB][mM][pP])" and the extension "BMP".
    // The first empty entry ends the loop.
    for (int i = 1;; ++i) {
        const QString sEntry = FilterEntry(sConverted, i);
        if (sEntry.isEmpty()) break;
        const qsizetype iZero = sEntry.indexOf(kZero);
        const QString sDescription = sEntry.left(iZero);
        tRequest.descriptions << sDescription;
        tRequest.nameFilters << sDescription + QStringLiteral(" (") + PatternsForQt(sEntry.mid(iZero + 1)) + u')';
        tRequest.extensions << TypeExtension(sEntry.mid(iZero + 1), DefaultExt);
    }

    FileDialogAnswer tAnswer = CurrentCommonDialogHost().ChooseFile(tRequest);
    // The extension follows the type selected when the dialog closed, not the one requested; an
    // index outside the list falls back to DefaultExt.
    const QString sTypeExt = tAnswer.iFilterIndex >= 1 && tAnswer.iFilterIndex <= tRequest.extensions.size()
                                 ? tRequest.extensions.at(tAnswer.iFilterIndex - 1)
                                 : DefaultExt;
    QString sPath = tAnswer.bAccepted ? ChosenPath(tAnswer.sPath, sTypeExt, bSave) : QString();
    // The dialog refuses a file that must exist and doesn't; a chooser that let one through
    // counts as a failed dialog.
    if (tAnswer.bAccepted && !bSave && (lFlagsWord & OFN_FILEMUSTEXIST) != 0 && !QFileInfo::exists(sPath)) {
        tAnswer.bAccepted = false;
        m_lExtendedError = FNERR_INVALIDFILENAME;
    }
    // An accepted answer with an empty path ends here too, with the extended error still 0, just
    // like a cancel.
    if (!tAnswer.bAccepted || sPath.isEmpty()) {
        FileName.clear();
        FileTitle.clear();
        flags = 0;
        Filter.clear();
        return false;
    }
    m_lApiReturn = 1;
    FileName = QDir::cleanPath(QFileInfo(sPath).absoluteFilePath());
    FileTitle = QFileInfo(FileName).fileName();
    flags = lFlagsWord;
    FilterIndex = tAnswer.iFilterIndex;
    // The entry is read from sConverted because Filter is being overwritten, and after FilterIndex
    // has taken the answer's value. An index outside the list gives an empty Filter.
    Filter = FilterEntry(sConverted, FilterIndex);
    return true;
}

QString GCommonDialog::DlgGetFileTitle(const QString& sFileName) const {
    return sFileName.isEmpty() ? QString() : QFileInfo(sFileName).fileName();
}

bool GCommonDialog::DlgChooseColor(std::int32_t& Color, bool, bool FullOpen, bool, QWidget* Owner, std::int32_t) {
    m_lApiReturn = 0;
    m_lExtendedError = 0;
    // Qt keeps its custom colours for the whole process, so this object's sixteen are put in
    // before the dialog opens.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, QColorFromColorRef(CustomColor(i)));
    // A negative value, such as the -1 left by a cancelled call, is no colour; the dialog then
    // starts at black.
    QColor c = Color >= 0 ? QColorFromColorRef(Color) : QColor(Qt::black);
    const bool bOk = CurrentCommonDialogHost().ChooseColour(Owner, c, FullOpen);
    // Read back before the cancel test, so changes to the custom colours are kept even when no
    // colour is chosen.
    for (int i = 0; i < 16; ++i) m_lCustomColours[static_cast<std::size_t>(i)] = ColorRefFromQColor(QColorDialog::customColor(i));
    if (!bOk) {
        Color = -1;
        return false;
    }
    m_lApiReturn = 1;
    Color = ColorRefFromQColor(c);
    return true;
}

std::int32_t GCommonDialog::CustomColor(int iIndex) {
    if (!m_bCustomColoursSet) {
        for (int i = 0; i < 16; ++i) {
            const std::optional<QColor> c = SystemColour(i);
            // A system colour that isn't available is stored as 0, which is black.
            m_lCustomColours[static_cast<std::size_t>(i)] = c ? ColorRefFromQColor(*c) : 0;
        }
        m_bCustomColoursSet = true;
    }
    if (iIndex < 0 || iIndex > 15) return -1;
    return m_lCustomColours[static_cast<std::size_t>(iIndex)];
}

void GCommonDialog::SetCustomColor(int iIndex, std::int32_t lColour) {
    // Forces the first fill to happen now. Without it, the first read after this write would fill
    // the array and overwrite the new colour.
    CustomColor(0);
    if (iIndex < 0 || iIndex > 15) return;
    m_lCustomColours[static_cast<std::size_t>(iIndex)] = lColour;
}

bool GCommonDialog::DlgChooseFont(QFont& CurFont, QWidget* Owner, std::int32_t&, int MinSize, int MaxSize,
                                  std::int32_t) {
    m_lApiReturn = 0;
    m_lExtendedError = 0;
    QFont f = CurFont;
    if (!CurrentCommonDialogHost().ChooseFont(Owner, f)) return false;
    // With limits 8 and 72, a size of 100 becomes 72. The limits apply only when they form a real
    // range, as std::clamp needs its low bound no higher than its high one. A font sized in pixels
    // reports a point size of -1 and is left alone.
    if (MinSize > 0 && MaxSize >= MinSize && f.pointSize() > 0) f.setPointSize(std::clamp(f.pointSize(), MinSize, MaxSize));
    CurFont = f;
    m_lApiReturn = 1;
    return true;
}

bool GCommonDialog::DlgPrint(std::int32_t&, std::int32_t&, std::int32_t&, QWidget*) {
    m_lApiReturn = 0;
    m_lExtendedError = PDERR_NODEFAULTPRN;
    return false;
}

bool GCommonDialog::DlgPageSetup(std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&, QWidget*) {
    m_lApiReturn = 0;
    m_lExtendedError = PDERR_NODEFAULTPRN;
    return false;
}

const char* GCommonDialog::HookEventName(std::uint32_t uMsg, std::int32_t lNotification) {
    constexpr std::uint32_t WM_INITDIALOG = 272, WM_NCDESTROY = 130, WM_NOTIFY = 0x4E;
    if (uMsg == WM_INITDIALOG) return "InitDialog";
    if (uMsg == WM_NCDESTROY) return "DialogClose";
    if (uMsg == WM_NOTIFY) {
        switch (lNotification) {
            case -602: return "FileChange";
            case -603: return "FolderChange";
            case -606: return "ConfirmOK";
            case -607: return "TypeChange";
            default: break;
        }
    }
    return "";
}

std::int32_t GCommonDialog::DialogHook(std::intptr_t, std::uint32_t, std::intptr_t, std::intptr_t) { return 0; }

QString GCommonDialog::ConvertFilter(const QString& sFilter) {
    QString s = sFilter;
    for (QChar& c : s)
        if (c == u'|' || c == u':') c = kZero;
    // The first zero ends the last pattern and the second ends the list. For a text with a
    // description but no pattern, the second zero ends an empty pattern instead, so the entry is
    // still found.
    s += kZero;
    s += kZero;
    return s;
}

// Walks the list from its start, two strings per entry. In "A|*.a|B|*.b" the first entry ends at
// position 5, so the second starts at 6, its description ends at 7 and its pattern at 11, and the
// five characters from 6 are returned. An empty description ends the search, as does an index past
// the last entry.
QString GCommonDialog::FilterEntry(const QString& sConverted, int iIndex) {
    if (iIndex < 1) return {};
    qsizetype iStart = 0;
    for (int i = 1;; ++i) {
        const qsizetype iDescEnd = sConverted.indexOf(kZero, iStart);
        if (iDescEnd < 0 || iDescEnd == iStart) return {};
        const qsizetype iPatternEnd = sConverted.indexOf(kZero, iDescEnd + 1);
        if (iPatternEnd < 0) return {};
        if (i == iIndex) return sConverted.mid(iStart, iPatternEnd - iStart);
        iStart = iPatternEnd + 1;
    }
}

QString GCommonDialog::StrZ(const QString& s) {
    const qsizetype i = s.indexOf(kZero);
    return i < 0 ? s : s.left(i);
}

QString GCommonDialog::TypeExtension(const QString& sPatterns, const QString& sDefaultExt) {
    const QString sFirst = sPatterns.section(u';', 0, 0).trimmed();
    const QString sExtension = sFirst.startsWith(QLatin1String("*.")) ? sFirst.mid(2) : QString();
    // "*.*" leaves "*" and "*.tar.gz" leaves "tar.gz"; neither is plain, so both give the default
    // extension.
    const bool bPlain = !sExtension.isEmpty() && !sExtension.contains(u'*') && !sExtension.contains(u'?') &&
                        !sExtension.contains(u'[') && !sExtension.contains(u'.');
    return bPlain ? sExtension : sDefaultExt;
}

// "*.BMP;*.JPG" becomes "*.[bB][mM][pP] *.[jJ][pP][gG] *.[jJ][pP][eE][gG]", separated by spaces as
// Qt's name filters expect.
QString GCommonDialog::PatternsForQt(const QString& sPatterns) {
    // Each letter becomes a class of both cases, so "*.BMP" also matches "photo.bmp".
    const auto anyCase = [](const QString& sPattern) {
        QString s;
        for (const QChar c : sPattern) {
            if (c.isLetter() && c.toLower() != c.toUpper()) {
                s += u'[';
                s += c.toLower();
                s += c.toUpper();
                s += u']';
            } else {
                s += c;
            }
        }
        return s;
    };
    QStringList out;
    for (QString sPattern : sPatterns.split(u';', Qt::SkipEmptyParts)) {
        sPattern = sPattern.trimmed();
        if (sPattern == QLatin1String("*.*") || sPattern == QLatin1String("*")) {
            // As a wildcard "*.*" would demand a dot and miss names without one.
            out << QStringLiteral("*");
            continue;
        }
        out << anyCase(sPattern);
        // Chopping three letters off "*.JPG" leaves "*.", so adding "jpeg" gives "*.jpeg"; the
        // next line does the reverse with four.
        if (sPattern.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive)) out << anyCase(sPattern.chopped(3) + "jpeg");
        if (sPattern.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive)) out << anyCase(sPattern.chopped(4) + "jpg");
    }
    // "*.jpg;*.jpeg" produces both patterns twice, as each adds the other.
    out.removeDuplicates();
    return out.join(u' ');
}

}  // namespace tintorel
