/*
 * Opens web addresses in the desktop's browser and refuses every other shell request. Execute
 * accepts only an open operation without parameters whose target passes IsWebAddress. Callers
 * reach an opener through CurrentShellOpener, which gives the Qt one unless SetShellOpener has put
 * another in its place.
 */
#include "host/qt/QtShell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace tintorel::hostqt {
namespace {

QtShellOpener g_qtOpener;
ShellOpener* g_pOpener = nullptr;

// Only s is folded to lower case, so sPrefix must be given in lower case.
bool startsWithNoCase(const std::string& s, const char* sPrefix) {
    for (std::size_t i = 0; sPrefix[i] != '\0'; ++i) {
        if (i >= s.size()) return false;
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
        if (c != sPrefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(const std::string& sAddress) {
    std::size_t uSchemeEnd = 0;
    if (startsWithNoCase(sAddress, "https://")) {
        uSchemeEnd = 8;
    } else if (startsWithNoCase(sAddress, "http://")) {
        uSchemeEnd = 7;
    } else {
        return false;
    }
    if (sAddress.size() <= uSchemeEnd || sAddress[uSchemeEnd] == '/') return false;
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
    // refused as control characters.
    for (const char c : sAddress)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    const QUrl cUrl(QString::fromStdString(sAddress), QUrl::StrictMode);
    const QString sScheme = cUrl.scheme().toLower();
    return cUrl.isValid() && (sScheme == QLatin1String("http") || sScheme == QLatin1String("https")) &&
           !cUrl.host().isEmpty();
}

std::int32_t QtShellOpener::Execute(QWidget*, const std::string& sOperation, const std::string& sFile,
                                    const std::string& sParameters, const std::string&, std::int32_t) {
    // The length test turns the prefix match into a whole-word one: "OPEN" passes, "openas"
    // doesn't.
    const bool bOpen = sOperation.empty() || (sOperation.size() == 4 && startsWithNoCase(sOperation, "open"));
    if (!bOpen || !sParameters.empty() || !IsWebAddress(sFile))
        return SE_ERR_ACCESSDENIED;
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(sFile), QUrl::StrictMode)) ? kShellSuccess
                                                                                             : SE_ERR_NOASSOC;
}

// The pointer is kept, not owned, so the opener must outlive its use; null brings back the Qt one.
void SetShellOpener(ShellOpener* pOpener) { g_pOpener = pOpener; }
ShellOpener& CurrentShellOpener() { return g_pOpener != nullptr ? *g_pOpener : g_qtOpener; }

}  // namespace tintorel::hostqt
