/*
 * Converts each non-empty name from bytes and has the main window open it, in list order.
 */
#include "shell/StartupFiles.h"

#include "documents/FileNameBytes.h"
#include "shell/mfrmMain.h"

namespace tintorel {

void OpenStartupFiles(mfrmMain& cMain, const std::vector<std::string>& files) {
    for (const std::string& sFile : files)
        if (!sFile.empty()) cMain.OpenImageFile(NameFromBytes(sFile));
}

}  // namespace tintorel
