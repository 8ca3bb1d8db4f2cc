// Bytes as tintorel-batch's command line (arguments separated by NUL bytes): the parser, and
// its number readers against plain reference readers.
#include <string>
#include <string_view>
#include <vector>

#include "batch/arguments.h"
#include "batch/output_formats.h"
#include "engine/OperationTable.h"
#include "fuzz_support.h"

using namespace tintorel;

namespace {

// Optional sign, then digits only, within 32 bits.
std::optional<std::int32_t> referenceInt32(std::string_view s) {
    bool bNegative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        bNegative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t lValue = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        lValue = lValue * 10 + (c - '0');
        if (lValue > std::int64_t{1} << 31) return std::nullopt;
    }
    if (bNegative) lValue = -lValue;
    if (lValue > 0x7FFFFFFF || lValue < -(std::int64_t{1} << 31)) return std::nullopt;
    return static_cast<std::int32_t>(lValue);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    std::vector<std::string> args;
    std::string sCurrent;
    for (std::size_t i = 0; i < uSize; ++i) {
        if (pData[i] == 0) {
            args.push_back(std::move(sCurrent));
            sCurrent.clear();
        } else {
            sCurrent.push_back(static_cast<char>(pData[i]));
        }
    }
    if (!sCurrent.empty()) args.push_back(std::move(sCurrent));

    for (const std::string& s : args) {
        FUZZ_CHECK(batch::ParseInt32(s) == referenceInt32(s));
        if (const auto f = batch::ParseDecimal(s)) FUZZ_CHECK(*f == *f);   // finite, never NaN
    }
    try {
        const batch::Options o = batch::ParseArguments(args);
        if (o.bHelp) return 0;
        FUZZ_CHECK(!o.steps.empty());
        for (const batch::Step& step : o.steps) {
            FUZZ_CHECK(!step.call.Empty());
            const std::string_view sName = std::string_view(step.sWord).substr(0, step.sWord.find('='));
            FUZZ_CHECK(findOperation(sName) == &step.call.Operation());
            FUZZ_CHECK(step.call.Operation().bBatch);
            for (const ValueField& f : step.call.Operation().value)
                if (f.kind == FieldKind::File) FUZZ_CHECK(!step.sFile.empty());
        }
        FUZZ_CHECK(o.iThreads >= 0 && o.iThreads <= 1024);
        FUZZ_CHECK(o.iJobs >= 0 && o.iJobs <= batch::kMaxJobs);
        FUZZ_CHECK(batch::FindOutputFormat(o.sFormat) != nullptr);
        // The many-pictures form takes standard input for no picture; the other form has
        // both of its files.
        if (o.sInto) {
            FUZZ_CHECK(!o.sInto->empty());
            for (const std::string& sInput : o.inputs) FUZZ_CHECK(sInput != "-");
        } else {
            FUZZ_CHECK(o.inputs.empty() && !o.sFilesFrom && o.iJobs == 0);
        }
    } catch (const batch::UsageError& e) {
        // A bad word or value is quoted short: the line is printable and short, however long
        // or strange the arguments.
        FUZZ_CHECK(fuzz::IsShortPrintableLine(e.what(), 200));
        FUZZ_CHECK(e.what()[0] != '\0');
    }
    return 0;
}
