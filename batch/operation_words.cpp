#include "batch/operation_words.h"

#include <algorithm>

#include "batch/arguments.h"
#include "host/core/quoted_field.h"

namespace tintorel::batch {
namespace {

std::int32_t requireInt(std::string_view sText, const std::string& sWhere, const char* sWhat) {
    if (auto v = ParseInt32(sText)) return *v;
    throw UsageError(sWhere + ": " + sWhat + " must be a whole number within 32 bits, not " + host::QuotedField(sText));
}

// Splits at every comma.
std::vector<std::string_view> splitCommas(std::string_view s) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto uComma = s.find(',');
        parts.push_back(s.substr(0, uComma));
        if (uComma == std::string_view::npos) return parts;
        s.remove_prefix(uComma + 1);
    }
}

}  // namespace

Step ParseOperationWord(const std::string& sArg) {
    Step step;
    step.sWord = sArg;
    const auto uEquals = sArg.find('=');
    const std::string sName = sArg.substr(0, uEquals);
    const bool bHasValue = uEquals != std::string::npos;
    const std::string sValue = bHasValue ? sArg.substr(uEquals + 1) : std::string();
    step.pOperation = findOperation(sName);
    const std::string sWhere = host::QuotedField(sArg);
    // "combine" is the menu's command, whose dialog picks the kind; the batch names the kind.
    if (step.pOperation == nullptr || sName == "combine")
        throw UsageError("unknown operation " + host::QuotedField(sArg) + " (see --help)");
    const ParamKind eKind = step.pOperation->params;
    if (eKind == ParamKind::None) {
        if (bHasValue) throw UsageError(sWhere + ": " + sName + " takes no value");
        return step;
    }
    if (!bHasValue || sValue.empty()) throw UsageError(sWhere + ": " + sName + " needs a value (see --help)");
    OpArgs& a = step.args;
    switch (eKind) {
        case ParamKind::Kernel: step.sFile = sValue; break;
        case ParamKind::Palette:
            step.sFile = sValue;
            a.sPaletteFile = sValue;
            break;
        case ParamKind::Hue:
            if (auto f = ParseDecimal(sValue)) {
                a.fHue = *f;
            } else {
                throw UsageError(sWhere + ": the hue must be a decimal number, not " + host::QuotedField(sValue));
            }
            break;
        case ParamKind::Noise: {
            const auto parts = splitCommas(sValue);
            if (parts.size() > 2 || (parts.size() == 2 && parts[1] != "random"))
                throw UsageError(sWhere + ": expected noise=PERCENT or noise=PERCENT,random");
            a.noise.lPercent = requireInt(parts[0], sWhere, "PERCENT");
            a.noise.bRandom = parts.size() == 2;
            break;
        }
        case ParamKind::Size: {
            const auto uX = sValue.find('x');
            if (uX == std::string::npos) throw UsageError(sWhere + ": expected resample=WxH");
            a.size.lWidth = requireInt(std::string_view(sValue).substr(0, uX), sWhere, "W");
            a.size.lHeight = requireInt(std::string_view(sValue).substr(uX + 1), sWhere, "H");
            break;
        }
        case ParamKind::Combine: {
            if (step.pOperation->filterType == 1) {
                // add=FILE,M1,O1,M2,O2: the four numbers are the last four fields, so the
                // file name may hold commas of its own.
                auto parts = splitCommas(sValue);
                if (parts.size() < 5) throw UsageError(sWhere + ": expected add=FILE,M1,O1,M2,O2");
                const std::size_t n = parts.size();
                a.combine.lMultiplier1 = requireInt(parts[n - 4], sWhere, "M1");
                a.combine.lOffset1 = requireInt(parts[n - 3], sWhere, "O1");
                a.combine.lMultiplier2 = requireInt(parts[n - 2], sWhere, "M2");
                a.combine.lOffset2 = requireInt(parts[n - 1], sWhere, "O2");
                const std::size_t uFileEnd = static_cast<std::size_t>(parts[n - 4].data() - sValue.data()) - 1;
                step.sFile = sValue.substr(0, uFileEnd);
            } else {
                step.sFile = sValue;
            }
            if (step.sFile.empty()) throw UsageError(sWhere + ": the picture file is missing");
            a.combine.lType = step.pOperation->filterType;
            break;
        }
        case ParamKind::None: break;
    }
    return step;
}

std::string OperationsHelp() {
    std::string s;
    for (const OperationInfo& op : operations()) {
        if (op.batchName == "combine") continue;
        std::string sForm(op.batchName);
        switch (op.params) {
            case ParamKind::Kernel: sForm += "=FILE"; break;
            case ParamKind::Palette: sForm += "=FILE"; break;
            case ParamKind::Hue: sForm += "=HUE"; break;
            case ParamKind::Noise: sForm += "=PERCENT[,random]"; break;
            case ParamKind::Size: sForm += "=WxH"; break;
            case ParamKind::Combine: sForm += op.filterType == 1 ? "=FILE,M1,O1,M2,O2" : "=FILE"; break;
            case ParamKind::None: break;
        }
        std::string sCaption(op.caption);
        std::erase(sCaption, '&');
        if (op.batchName == "add") sCaption = "Combine: M1 x (picture + O1) + M2 x (FILE + O2)";
        if (op.batchName == "darkest") sCaption = "Combine: the darker pixel of picture and FILE";
        if (op.batchName == "lightest") sCaption = "Combine: the lighter pixel of picture and FILE";
        sForm.resize(std::max<std::size_t>(sForm.size() + 1, 26), ' ');
        s += "  " + sForm + sCaption + "\n";
    }
    s += "\n"
         "Numbers: M1, O1, M2, O2, PERCENT, W and H are whole numbers within 32 bits; HUE is a decimal\n"
         "number on the scale -1 (magenta), 0 (red), 2 (green), 4 (blue) up to 5.\n"
         "\n"
         "Palette file: a FILE named without a folder that is not in the current folder is taken from\n"
         "the program's own files, so palette=216ie.pal maps onto the workbench's Internet Explorer\n"
         "256 colour palette.\n"
         "\n"
         "Kernel file: the first line is the weight, then 2a+1 lines of 2a+1 integers separated by\n"
         "white space, for a size 2a+1 of 3, 5, 7 or 9. Item j of line k (both counted from 0) is\n"
         "the kernel value at horizontal offset k - a and vertical offset j - a (rows upwards on\n"
         "screen), as in the custom-filter editor's grid. A weight of 0 uses the sum as it is.\n"
         "\n";
    return s;
}

}  // namespace tintorel::batch
