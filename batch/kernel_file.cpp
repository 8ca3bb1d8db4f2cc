/*
 * Reads a convolution kernel from text and reports faults by line. ReadKernelFile loads the bytes
 * and passes them to ParseKernelText, which splits them into lines, takes the weight from the
 * first and fills the square of values from the rest. The pieces are views into the text, so the
 * text must outlive the parse. Faults in the content raise UsageError, which RunBatch turns into
 * exit code 2; a file that can't be read raises Error and gives 1.
 */
#include "batch/kernel_file.h"

#include <cstring>
#include <vector>

#include "batch/arguments.h"
#include "host/core/Error.h"
#include "host/core/FileBytes.h"
#include "host/core/quoted_field.h"

namespace tintorel::batch {
namespace {

// Kernel files are a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxKernelFileBytes = 1 << 20;

// Keeps blank lines between others, so that index n is always line n + 1 of the file, which the
// messages rely on. Only blank lines at the end are dropped.
std::vector<std::string_view> splitLines(std::string_view s) {
    std::vector<std::string_view> lines;
    while (!s.empty()) {
        const auto uEnd = s.find('\n');
        std::string_view sLine = s.substr(0, uEnd);
        // Removes the CR of a CR LF line end.
        if (!sLine.empty() && sLine.back() == '\r') sLine.remove_suffix(1);
        lines.push_back(sLine);
        if (uEnd == std::string_view::npos) break;
        s.remove_prefix(uEnd + 1);
    }
    while (!lines.empty() && lines.back().find_first_not_of(" \t\r\f\v") == std::string_view::npos) lines.pop_back();
    return lines;
}

std::vector<std::string_view> splitWhite(std::string_view s) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (true) {
        i = s.find_first_not_of(" \t\r\f\v", i);
        if (i == std::string_view::npos) return fields;
        const std::size_t uEnd = s.find_first_of(" \t\r\f\v", i);
        // For the last field uEnd is npos; the count is then far too large, and substr cuts it to
        // the end of the text.
        fields.push_back(s.substr(i, uEnd - i));
        if (uEnd == std::string_view::npos) return fields;
        i = uEnd;
    }
}

}  // namespace

KernelParams ParseKernelText(std::string_view sText, const std::string& sName) {
    // Builds the error without raising it, so the throw stays visible where it is used. Lines
    // count from 1.
    auto fault = [&](std::size_t uLine, const std::string& sWhy) -> UsageError {
        return UsageError("kernel file '" + sName + "', line " + std::to_string(uLine) + ": " + sWhy);
    };
    // Editors that mark UTF-8 text put the byte-order mark at the start; it is not a field.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (sText.starts_with(kByteOrderMark)) sText.remove_prefix(kByteOrderMark.size());
    const auto lines = splitLines(sText);
    // Text of white space alone also ends here, since splitLines drops its blank lines; lines[0]
    // below therefore exists.
    if (lines.empty()) throw UsageError("kernel file '" + sName + "' is empty");
    KernelParams k;
    const auto weight = splitWhite(lines[0]);
    // A blank first line gives no field and is refused too.
    if (weight.size() != 1) throw fault(1, "expected the weight alone");
    const auto lWeight = ParseInt32(weight[0]);
    if (!lWeight) throw fault(1, "the weight must be a whole number within 32 bits, not " + host::QuotedField(weight[0]));
    k.lWeight = *lWeight;
    const std::size_t uSize = lines.size() - 1;
    // The number of lines sets the size, and each line must then hold as many values. The check
    // comes before the Kernel is made, so only these four sizes reach it.
    if (uSize != 3 && uSize != 5 && uSize != 7 && uSize != 9)
        throw UsageError("kernel file '" + sName + "': expected 3, 5, 7 or 9 lines of values after the weight, found " +
                         std::to_string(uSize));
    k.cKernel = Kernel(static_cast<std::int32_t>(uSize));
    const std::int32_t a = k.cKernel.Half();
    // Line k of the values (from 0) holds the horizontal offset k - a, its item j the vertical
    // offset j - a.
    for (std::size_t uLine = 1; uLine <= uSize; ++uLine) {
        const auto fields = splitWhite(lines[uLine]);
        if (fields.size() != uSize)
            throw fault(uLine + 1, "expected " + std::to_string(uSize) + " values, found " + std::to_string(fields.size()));
        for (std::size_t uItem = 0; uItem < uSize; ++uItem) {
            const auto lValue = ParseInt32(fields[uItem]);
            if (!lValue) throw fault(uLine + 1, host::QuotedField(fields[uItem]) + " is not a whole number within 32 bits");
            k.cKernel.At(static_cast<std::int32_t>(uLine - 1) - a, static_cast<std::int32_t>(uItem) - a) = *lValue;
        }
    }
    return k;
}

KernelParams ReadKernelFile(const std::string& sFileName) {
    const host::FileBytes file = host::ReadFileBytes(sFileName, kMaxKernelFileBytes);
    const std::string sCannot = "cannot read kernel file '" + sFileName + "': ";
    switch (file.eResult) {
        case host::FileRead::kDone: return ParseKernelText(file.sBytes, sFileName);
        case host::FileRead::kNotFound: throw Error(errors::kFileNotFound, kAppName, sCannot + std::strerror(file.iErrno));
        case host::FileRead::kFolder: throw Error(errors::kFileAccess, kAppName, sCannot + "it is a folder");
        case host::FileRead::kNoAccess: throw Error(errors::kFileAccess, kAppName, sCannot + std::strerror(file.iErrno));
        case host::FileRead::kChanged: throw Error(errors::kFileAccess, kAppName, sCannot + "it changed while it was read");
        // A usage error, unlike the read failures around it, because the fault lies in the file
        // that was named.
        case host::FileRead::kTooLarge: throw UsageError("kernel file '" + sFileName + "' is far too large to be a kernel");
    }
    // Reached only if eResult holds none of the values listed above.
    throw Error(errors::kFileAccess, kAppName, sCannot + "it can't be read");
}

}  // namespace tintorel::batch
