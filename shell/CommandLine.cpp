/*
 * Turns the arguments into one action with its files, and supplies the help and version texts. The
 * scan goes left to right and returns at once on help or version, while a bad option is only noted
 * so that a later --help can still win.
 */
#include "shell/CommandLine.h"

#include <string_view>

#ifndef TINTOREL_VERSION
// Used only when the build defines no version of its own.
#define TINTOREL_VERSION "1.2.0"
#endif

namespace tintorel {

CommandLine ParseCommandLine(int argc, const char* const* argv, bool bHelpOnly) {
    CommandLine cLine;
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view sArg = argv[i];
        if (bOptions && sArg == "--") {
            bOptions = false;
        } else if (bOptions && (sArg == "--help" || sArg == "-h")) {
            return {CommandLine::Action::kHelp, {}, {}};
        } else if (bOptions && sArg == "--version") {
            return {CommandLine::Action::kVersion, {}, {}};
        } else if (bOptions && sArg.size() > 1 && sArg.front() == '-') {
            // Only the first bad option is kept. With bHelpOnly unknown options are passed over,
            // since Qt's own are still among the arguments then.
            if (cLine.eAction == CommandLine::Action::kOpen && !bHelpOnly) {
                cLine.eAction = CommandLine::Action::kBadOption;
                cLine.sBadOption = sArg;
            }
        } else {
            cLine.files.emplace_back(sArg);
        }
    }
    // For "a.png --bad b.png" the result names "--bad" and holds no files.
    if (cLine.eAction == CommandLine::Action::kBadOption) cLine.files.clear();
    return cLine;
}

std::string UsageText() {
    return "Usage: tintorel [FILE ...]\n"
           "The image-processing workbench: opens each FILE in a window of its own, as File > Open does.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "  --             every argument after this is a file, even one starting with \"-\"\n"
           "\n"
           "Qt's own options (for example -platform or -style) are understood as well.\n"
           "tintorel-batch runs the same operations on files without a display.\n";
}

std::string VersionText() { return "tintorel " TINTOREL_VERSION "\n"; }

}  // namespace tintorel
