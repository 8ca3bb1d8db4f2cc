#pragma once

// The operation words of tintorel-batch ("soften", "hue=2.5", "add=b.bmp,1,0,1,0", ...): what
// each one means and how --help lists them. The forms and options of the command line are
// read elsewhere (arguments.h); this part knows only the operations and their values.

#include <string>

#include "engine/OperationTable.h"

namespace tintorel::batch {

// One OP word: its operation with the values given. sFile is the file the operation reads:
// a kernel, a palette or the second picture of a combination.
struct Step {
    std::string sWord;   // the argument as given, for messages
    OperationCall call;
    std::string sFile;
};

// Parses one OP word; raises UsageError (arguments.h) naming the word and the fault. Files
// are not read here.
Step ParseOperationWord(const std::string& sWord);

// The "Operations:" part of --help and the notes on their values, one operation a line.
std::string OperationsHelp();

}  // namespace tintorel::batch
