#pragma once

#include <string>
#include <vector>

namespace tintorel {

// What the workbench's command line asks for: `tintorel [--help] [--version] [--] [FILE ...]`.
struct CommandLine {
    enum class Action { kOpen, kHelp, kVersion, kBadOption };
    Action eAction = Action::kOpen;
    std::vector<std::string> files;   // the names as their bytes, in the order given
    std::string sBadOption;           // for kBadOption
};

// Reads the arguments after the program's name. --help (or -h) and --version win over
// everything before a "--"; an argument after "--" is always a file, as is "-" and anything
// not starting with "-". Qt's own options must have been taken out already, so this runs on
// what QApplication leaves, except that asking for help or the version needs no display:
// main looks for those first (bHelpOnly), before the application is made.
CommandLine ParseCommandLine(int argc, const char* const* argv, bool bHelpOnly = false);

// The texts printed for --help and --version, each ending with a newline.
std::string UsageText();
std::string VersionText();

}  // namespace tintorel
