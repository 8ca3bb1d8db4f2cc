#pragma once

// The command line of tintorel-batch, in two forms:
//   tintorel-batch [options] INPUT OUTPUT OP [OP ...]
//   tintorel-batch [options] --into DIR OP [OP ...] -- [INPUT ...]
// Options may stand anywhere before "--", which ends them. In the first form the words are
// INPUT, OUTPUT and the operations; in the second the words before "--" are the operations
// and those after it the inputs, whatever they begin with.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "batch/operation_words.h"

namespace tintorel::batch {

// A malformed command line (exit code 2). The message names the argument and the fault.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name that stands for standard input (as INPUT) or standard output (as OUTPUT).
inline constexpr std::string_view kStandardStream = "-";
// The most pictures --jobs lets be in flight at once.
inline constexpr int kMaxJobs = 256;

struct Options {
    bool bHelp = false;
    int iThreads = 0;   // 0: all cores
    std::optional<std::uint64_t> uSeed;
    bool bTime = false;
    bool bProgress = false;
    std::string sFormat = "bmp";   // the output's format, by its usual extension
    std::string sInput;            // the single-picture form
    std::string sOutput;
    std::optional<std::string> sInto;        // the many-pictures form: the output folder
    std::vector<std::string> inputs;         // its inputs after "--"
    std::optional<std::string> sFilesFrom;   // and a file naming more, "-" for standard input
    bool bNulSeparated = false;              // -0: that file's names end in NUL, not newline
    int iJobs = 0;                           // pictures in flight; 0: the program decides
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
