/*
 * Turns the arguments into an Options or raises UsageError; no file is opened. ParseArguments
 * reads them from left to right, storing options at once but keeping the other words in two lists,
 * before and after "--", because --into may still follow and decides what those words mean.
 * checkForm then tests the chosen form and takes INPUT and OUTPUT off the list, so that what
 * remains can go to ParseOperationWord. The number parsers check the shape of a text themselves
 * before std::from_chars works out its value, and kernel files are read with ParseInt32 too.
 */
#include "batch/arguments.h"

#include <charconv>
#include <cmath>

#include "batch/output_formats.h"
#include "host/core/quoted_field.h"

namespace tintorel::batch {
namespace {

// Compares with '0' and '9' directly, so the answer doesn't depend on the locale. Empty text is no
// number, which lets callers strip a sign first and still refuse a lone "-".
bool isDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Strips one sign at most and wants digits alone after it: "-12" gives -12, while "+-12", " 12"
// and "12x" give nullopt.
std::optional<std::int32_t> ParseInt32(std::string_view sText) {
    std::string_view sDigits = sText;
    if (!sDigits.empty() && (sDigits[0] == '-' || sDigits[0] == '+')) sDigits.remove_prefix(1);
    if (!isDigits(sDigits)) return std::nullopt;
    // std::from_chars accepts a leading minus but no plus, so the plus must go before the
    // conversion.
    if (!sText.empty() && sText[0] == '+') sText.remove_prefix(1);
    std::int32_t lValue = 0;
    const auto [p, ec] = std::from_chars(sText.data(), sText.data() + sText.size(), lValue);
    // Digits alone can still be too large: "2147483648" passes the check above and fails here,
    // while "-2147483648" fits.
    if (ec != std::errc() || p != sText.data() + sText.size()) return std::nullopt;
    return lValue;
}

std::optional<float> ParseDecimal(std::string_view sText) {
    // Plain decimal notation only: an optional sign, digits, an optional fraction.
    std::string_view s = sText;
    // The sign comes off this copy only; sText keeps its minus for the conversion below.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    const auto uDot = s.find('.');
    const std::string_view sWhole = s.substr(0, uDot);
    // Without a dot the fraction must be set empty by hand: npos + 1 wraps to 0, and substr would
    // return the whole text as the fraction.
    const std::string_view sFraction = uDot == std::string_view::npos ? std::string_view() : s.substr(uDot + 1);
    if (sWhole.empty() && sFraction.empty()) return std::nullopt;
    // Either side of the dot may be missing, so "5." and ".5" pass. "1e5", "inf" and "1.2.3" are
    // refused, the last because its fraction is "2.3".
    if ((!sWhole.empty() && !isDigits(sWhole)) || (uDot != std::string_view::npos && !sFraction.empty() && !isDigits(sFraction)))
        return std::nullopt;
    if (!sText.empty() && sText[0] == '+') sText.remove_prefix(1);
    float fValue = 0;
    const auto [p, ec] = std::from_chars(sText.data(), sText.data() + sText.size(), fValue, std::chars_format::fixed);
    // A number beyond a float's range, such as a 1 with forty zeros, has the right shape but ends
    // here as nullopt.
    if (ec != std::errc() || p != sText.data() + sText.size() || !std::isfinite(fValue)) return std::nullopt;
    return fValue;
}

namespace {

// Reads an option's count from 1 to iMax. As 0 is refused, a 0 in Options can go on meaning that
// the option wasn't given.
int requireCount(const std::string& sOption, const std::string& sValue, int iMax, const char* sWhat) {
    const auto n = ParseInt32(sValue);
    if (!n || *n < 1 || *n > iMax)
        throw UsageError(sOption + ": expected a number of " + sWhat + " from 1 to " + std::to_string(iMax) + ", not " +
                         host::QuotedField(sValue));
    return *n;
}

// The checks that concern the forms, once every argument is read.
void checkForm(Options& o, std::vector<const std::string*>& operations, bool bDoubleDash) {
    if (!o.sInto) {
        // iJobs differs from 0 only when --jobs was read, since requireCount refuses 0.
        if (o.sFilesFrom || o.iJobs != 0) throw UsageError("--files-from and --jobs belong to the --into form (see --help)");
        // Three words are the least: the two names and one operation, so the indexing and the
        // erase below stay within the list.
        if (operations.size() < 3) throw UsageError("expected INPUT OUTPUT OP [OP ...] (see --help)");
        o.sInput = *operations[0];
        o.sOutput = *operations[1];
        // The list is the caller's own. Without this step ParseArguments would parse the two file
        // names as operations.
        operations.erase(operations.begin(), operations.begin() + 2);
        return;
    }
    if (o.sInto->empty()) throw UsageError("--into: the folder's name is empty");
    if (operations.empty()) throw UsageError("expected --into DIR OP [OP ...] -- INPUT ... (see --help)");
    // Without "--" the input names would have been read as operations. With --files-from the list
    // can supply all the inputs, so "--" may be left out.
    if (!bDoubleDash && !o.sFilesFrom)
        throw UsageError("expected the inputs after '--', as in --into DIR OP [OP ...] -- INPUT ... (see --help)");
    for (const std::string& sInput : o.inputs)
        if (sInput == kStandardStream)
            throw UsageError("'-' (standard input) is an INPUT of the single-picture form only; name a file called - as ./-");
    if (o.bNulSeparated && !o.sFilesFrom) throw UsageError("-0 belongs to --files-from");
}

}  // namespace

// Options may stand anywhere among the other arguments, as GNU tools allow; "--" ends them,
// so that the arguments after it are files or operations even when they begin with '-'.
Options ParseArguments(const std::vector<std::string>& args) {
    Options o;
    if (args.empty()) throw UsageError("no arguments given (see --help)");
    // These point into args, which outlives them, so moving or erasing entries copies no strings.
    std::vector<const std::string*> words, after;
    bool bDoubleDash = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& sOption = args[i];
        // Tested first, so that after "--" nothing is an option any more; a second "--" is an
        // ordinary word.
        if (bDoubleDash) {
            after.push_back(&sOption);
            continue;
        }
        // A lone "-" is a word, as it stands for a standard stream, and so is an empty argument.
        if (sOption.size() < 2 || sOption[0] != '-') {
            words.push_back(&sOption);
            continue;
        }
        // Takes the next argument as the value, whatever it begins with, and moves i past it so
        // that the loop doesn't read it again. sOption stays bound to the option itself, so
        // messages still name it.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(sOption + " needs a value");
            return args[++i];
        };
        if (sOption == "--") {
            bDoubleDash = true;
        } else if (sOption == "--help") {
            o.bHelp = true;
            // Returns before checkForm, so --help works without INPUT or OUTPUT. A fault in an
            // argument before it has already been raised.
            return o;
        } else if (sOption == "--time") {
            o.bTime = true;
        } else if (sOption == "--progress") {
            o.bProgress = true;
        } else if (sOption == "--threads") {
            o.iThreads = requireCount(sOption, value(), 1024, "threads");
        } else if (sOption == "--jobs") {
            o.iJobs = requireCount(sOption, value(), kMaxJobs, "pictures");
        } else if (sOption == "--seed") {
            const std::string& sValue = value();
            std::uint64_t uSeed = 0;
            const auto [p, ec] = std::from_chars(sValue.data(), sValue.data() + sValue.size(), uSeed);
            // Overflow shows in ec: 18446744073709551615 is accepted, and one more is refused.
            if (!isDigits(sValue) || ec != std::errc() || p != sValue.data() + sValue.size())
                throw UsageError("--seed: expected a whole number from 0 to 2^64 - 1, not " + host::QuotedField(sValue));
            o.uSeed = uSeed;
        } else if (sOption == "--into") {
            o.sInto = value();
        } else if (sOption == "--files-from") {
            o.sFilesFrom = value();
        } else if (sOption == "-0") {
            o.bNulSeparated = true;
        } else if (sOption == "--format") {
            const std::string& sValue = value();
            // Checked here because the run later dereferences FindOutputFormat(sFormat) without a
            // test of its own.
            if (FindOutputFormat(sValue) == nullptr)
                throw UsageError("--format: expected one of " + OutputFormatNames() + ", not " + host::QuotedField(sValue));
            o.sFormat = sValue;
        } else {
            throw UsageError("unknown option " + host::QuotedField(sOption) + " (see --help)");
        }
    }
    // In the single-picture form "--" only ends the options; in the --into form the words
    // after it are the inputs.
    if (o.sInto) {
        // Must come before checkForm, which looks through the inputs for "-".
        for (const std::string* p : after) o.inputs.push_back(*p);
    } else {
        // Appending keeps the order: "a.bmp -- -b.bmp OP" reads as INPUT a.bmp, OUTPUT -b.bmp and
        // one operation.
        words.insert(words.end(), after.begin(), after.end());
    }
    checkForm(o, words, bDoubleDash);
    // Runs after checkForm, so a fault in the form is reported before one in an operation, and the
    // words left are operations alone.
    for (const std::string* pWord : words) o.steps.push_back(ParseOperationWord(*pWord));
    return o;
}

std::string UsageText() {
    // The format names and the operations come from the functions that know them, so this text
    // needs no edit when those lists change.
    std::string s =
        "Usage: tintorel-batch [options] INPUT OUTPUT OP [OP ...]\n"
        "       tintorel-batch [options] --into DIR OP [OP ...] -- INPUT ...\n"
        "\n"
        "Opens INPUT (BMP, DIB, GIF, JPEG, ...), runs each OP in turn exactly as the workbench's\n"
        "menu command does, and writes the result to OUTPUT as a 24-bit Windows bitmap (or in the\n"
        "format of --format). OUTPUT is replaced only when the whole chain succeeded; it may be\n"
        "INPUT. An INPUT of - is read from standard input, an OUTPUT of - written to standard output.\n"
        "\n"
        "With --into, each INPUT runs through the same chain and is written under DIR with the\n"
        "extension of --format: a relative INPUT keeps its relative path (photos/a.jpg gives\n"
        "DIR/photos/a.bmp, folders made as needed), any other only its name. Two inputs that would\n"
        "write the same file are refused before any work. A picture that fails gets one line and\n"
        "the others are still written; a last line counts the pictures written and failed.\n"
        "\n"
        "Options (anywhere before --):\n"
        "  --threads N       worker threads for the engine (default: all cores); results never depend on it\n"
        "  --seed N          seed of the random generator, so that a noise run can be repeated\n"
        "  --time            print each operation's milliseconds on stderr (with --into: their sums)\n"
        "  --progress        draw a progress bar on stderr (with --into: over the pictures)\n"
        "  --format EXT      the output's format: " + OutputFormatNames() + " (default: bmp)\n"
        "  --into DIR        the many-pictures form: write each INPUT's result under DIR\n"
        "  --files-from FILE with --into: read more INPUT names from FILE, one a line (- for standard input)\n"
        "  -0                with --files-from: the names end in NUL bytes, as find -print0 writes them\n"
        "  --jobs N          with --into: pictures in flight at once (default: one per core for\n"
        "                    pictures of up to a megapixel, fewer for larger ones, as the first\n"
        "                    picture's size and the memory allow; 1 with --seed and noise, so that\n"
        "                    the run repeats); the threads are shared among them\n"
        "  --help            print this text\n"
        "  --                end of the options: the arguments after it are files and operations\n"
        "                    (with --into: the inputs)\n"
        "\n"
        "Operations:\n";
    s += OperationsHelp();
    s += "Exit status: 0 on success, 2 for a malformed command line or kernel file (found before any\n"
         "picture is read), 1 for any other failure; OUTPUT is then left as it was. With --into, 1\n"
         "when any picture failed; no output file is ever left half written.\n";
    return s;
}

}  // namespace tintorel::batch
