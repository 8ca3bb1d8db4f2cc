#pragma once

// The command line of tintorel-batch:
//   tintorel-batch [--threads N] [--seed N] [--quality N] [--time] [--progress] INPUT OUTPUT OP [OP ...]
// The options may also stand between or after the other arguments; "--" ends them.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/OperationTable.h"

namespace tintorel::batch {

// A malformed command line (exit code 2). The message names the argument and the fault.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One OP word with its parsed arguments. sFile is the file the operation reads: a kernel,
// a palette or the second picture of a combination.
struct Step {
    std::string sWord;   // the argument as given, for messages
    const OperationInfo* pOperation = nullptr;
    OpArgs args;
    std::string sFile;
};

struct Options {
    bool bHelp = false;
    int iThreads = 0;   // 0: all cores
    std::optional<std::uint64_t> uSeed;
    std::optional<int> iQuality;   // of a JPEG or WebP OUTPUT, 1 to 100; unset: the writer's default
    bool bTime = false;
    bool bProgress = false;
    std::string sInput;
    std::string sOutput;
    std::vector<Step> steps;
};

// Parses the arguments after the program name. Raises UsageError. Files are not read here.
Options ParseArguments(const std::vector<std::string>& args);

// A decimal integer within 32 bits (optional sign, digits only); nullopt otherwise.
std::optional<std::int32_t> ParseInt32(std::string_view sText);
// A finite decimal number such as "2", "-0.5" or "4.25"; nullopt otherwise.
std::optional<float> ParseDecimal(std::string_view sText);

// The text that --help prints.
std::string UsageText();

}  // namespace tintorel::batch
