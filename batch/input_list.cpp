/*
 * Reads the list of further inputs that --files-from names: readList fetches the bytes from a file
 * or standard input under one size limit, and ReadInputNames cuts them into names.
 */
#include "batch/input_list.h"

#include <cstring>

#include "batch/message_line.h"
#include "batch/standard_streams.h"
#include "host/core/Error.h"
#include "host/core/FileBytes.h"

namespace tintorel::batch {
namespace {

// A list of a billion bytes names some ten million pictures: more than any run means.
constexpr std::size_t kMaxListBytes = std::size_t{1} << 30;

std::string readList(const std::string& sListFile) {
    if (sListFile == "-") return ReadStandardInput(kMaxListBytes);
    host::FileBytes file = host::ReadFileBytes(sListFile, kMaxListBytes);
    // The move is written out because a member of a local object would otherwise be copied on
    // return, and a list can be large.
    if (file.Ok()) return std::move(file.sBytes);
    std::string sWhy = "it can't be read";
    switch (file.eResult) {
        case host::FileRead::kNotFound: sWhy = "File not found"; break;
        case host::FileRead::kFolder: sWhy = "it is a folder"; break;
        case host::FileRead::kChanged: sWhy = "it changed while it was read"; break;
        case host::FileRead::kTooLarge: sWhy = "it is larger than a gigabyte"; break;
        case host::FileRead::kNoAccess:
            // The system's reason is used only when there is an error number; otherwise the
            // general wording set above stays.
            if (file.iErrno != 0) sWhy = std::strerror(file.iErrno);
            break;
        case host::FileRead::kDone: break;
    }
    throw Error(errors::kFileAccess, kAppName, "cannot read the list " + ShownName(sListFile) + ": " + sWhy);
}

}  // namespace

std::vector<std::string> ReadInputNames(const std::string& sListFile, bool bNul) {
    const std::string sBytes = readList(sListFile);
    const char cEnd = bNul ? '\0' : '\n';
    std::vector<std::string> names;
    std::size_t uStart = 0;
    while (uStart < sBytes.size()) {
        std::size_t uEnd = sBytes.find(cEnd, uStart);
        if (uEnd == std::string::npos) uEnd = sBytes.size();
        // Skips empty names, so "a\n\nb" gives a and b. The last name needs no end mark, and
        // spaces are kept as part of a name.
        if (uEnd > uStart) names.push_back(sBytes.substr(uStart, uEnd - uStart));
        uStart = uEnd + 1;
    }
    return names;
}

}  // namespace tintorel::batch
