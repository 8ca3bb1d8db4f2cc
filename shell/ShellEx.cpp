/*
 * Passes web addresses to the current shell opener and turns its result code into success or a
 * numbered error record. Anything that is not a web address never reaches the opener and takes the
 * same error path as a refused call. Failures come back through the return value and the optional
 * record, so callers need not catch an exception for them.
 */
#include "shell/ShellEx.h"

#include "host/core/Error.h"
#include "host/qt/QtShell.h"

namespace tintorel {

ShellError ShellErrorFor(std::int32_t r) {
    ShellError t;
    // The base number for results without one of their own: r = 11 gives 0x80040423, which is
    // -2147220445 as a signed value. Adding as unsigned avoids signed overflow. Cases that set
    // lNumber replace it.
    t.lNumber = static_cast<std::int32_t>(static_cast<std::uint32_t>(r) + 0x80040418u);
    t.sSource = ErrorSource(".GShell");
    switch (r) {
        case 0: t.lNumber = 7; t.sDescription = "Out of memory"; break;
        case 2: t.lNumber = 53; t.sDescription = "File not found"; break;
        case 3: t.lNumber = 76; t.sDescription = "Path not found"; break;
        case 5: t.lNumber = 75; t.sDescription = "Path/file access error"; break;
        case 8: t.lNumber = 7; t.sDescription = "Out of memory"; break;
        case 11: t.sDescription = "The executable file is invalid or corrupt"; break;
        case 26: t.lNumber = 75; t.sDescription = "A sharing violation occurred."; break;
        case 27: t.sDescription = "This file type does not have a valid file association."; break;
        case 28:
            t.lNumber = 286;
            t.sDescription = "The file could not be opened due to time out. Please try again in a moment.";
            break;
        case 29:
            t.lNumber = 285;
            t.sDescription =
                "The file could not be opened because the DDE transaction failed. Please try again in a moment.";
            break;
        case 30:
            // Shares 285 with result 29, so only the description tells the two apart, just as 0
            // and 8 both give 7.
            t.lNumber = 285;
            t.sDescription =
                "The file could not be opened because the target application is busy. Please try again in a moment.";
            break;
        case 31: t.sDescription = "No application is associated with this file type."; break;
        case 32: t.lNumber = 48; t.sDescription = "The specified dynamic-link library was not found."; break;
        default: t.sDescription = "An error occurred occurred whilst trying to open or print the selected file."; break;
    }
    return t;
}

bool ShellEx(const std::string& sFIle, std::int32_t eShowCmd, const std::string& sParameters,
             const std::string& sDefaultDir, const std::string& sOperation, QWidget* Owner, ShellError* pError) {
    std::string sUpper = sFIle;
    // Only ASCII letters change, so the test does not depend on the locale and bytes of other
    // characters stay as they are. The copy serves the test alone; the opener gets sFIle as given.
    for (char& c : sUpper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The text may stand anywhere, so "setup.exe?v=1" counts too. The 0 takes effect only when
    // parameters or a folder are given, as the other call passes 1.
    if (sUpper.find(".EXE") != std::string::npos) eShowCmd = 0;

    // This starting value is what a refused address ends with; it lies within 0 to 32 and so
    // counts as a failure below.
    std::int32_t r = hostqt::SE_ERR_ACCESSDENIED;
    if (hostqt::IsWebAddress(sFIle)) {
        hostqt::ShellOpener& cOpener = hostqt::CurrentShellOpener();
        r = sParameters.empty() && sDefaultDir.empty() ? cOpener.Execute(Owner, sOperation, sFIle, "", "", 1)
                                                       : cOpener.Execute(Owner, sOperation, sFIle, sParameters,
                                                                         sDefaultDir, eShowCmd);
    }
    // Results above 32 mean success, as with ShellExecute, and negative ones count as success too,
    // so ShellErrorFor gets only 0 to 32 from here.
    if (r > 32 || r < 0) return true;
    if (pError != nullptr) *pError = ShellErrorFor(r);
    return false;
}

}  // namespace tintorel
