#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace tintorel::hostqt {

// Results of the shell's open verb, with the window system's values: above 32 is success.
inline constexpr std::int32_t SE_ERR_ACCESSDENIED = 5;
inline constexpr std::int32_t SE_ERR_NOASSOC = 31;
inline constexpr std::int32_t kShellSuccess = 42;

// True for an address the program may hand to the desktop: "http://" or "https://" (in any
// letter case) followed by a host, and no spaces or control characters.
bool IsWebAddress(const std::string& sAddress);

// Carries out a verb on a file, a program or an address, and answers as the window system's
// shell does: a number above 32 on success, an error code from 0 to 32 otherwise.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual std::int32_t Execute(QWidget* pOwner, const std::string& sOperation, const std::string& sFile,
                                 const std::string& sParameters, const std::string& sDirectory,
                                 std::int32_t eShowCmd) = 0;
};

// The desktop's handler for web addresses (QDesktopServices::openUrl). Only the verb "open"
// on an http or https address is carried out; any other file, program or address is refused
// with SE_ERR_ACCESSDENIED, so a changed setting cannot make the program run something.
// openUrl only says yes or no: no is SE_ERR_NOASSOC.
class QtShellOpener : public ShellOpener {
public:
    std::int32_t Execute(QWidget* pOwner, const std::string& sOperation, const std::string& sFile,
                         const std::string& sParameters, const std::string& sDirectory,
                         std::int32_t eShowCmd) override;
};

// Installs an opener (nullptr: the QtShellOpener); the caller keeps ownership.
void SetShellOpener(ShellOpener* pOpener);
ShellOpener& CurrentShellOpener();

}  // namespace tintorel::hostqt
