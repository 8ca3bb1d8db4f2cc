#pragma once

#include <string>
#include <string_view>

#include "engine/OperationTable.h"

namespace tintorel::batch {

// Reads a kernel text: the weight on the first line, then 2a+1 lines of 2a+1 whole numbers
// (32-bit) separated by white space, for a size of 3, 5, 7 or 9. Item j of line k (both from
// 0, not counting the weight's line) is the kernel's At(k - a, j - a). Blank lines at the end are allowed, CR LF line ends too, and a UTF-8
// byte-order mark before the weight. Raises batch::UsageError naming the line for text of
// any other shape; a bad field is quoted short and printable.
KernelParams ParseKernelText(std::string_view sText, const std::string& sName);

// Reads the file and parses it; a file that can't be read raises tintorel::Error.
KernelParams ReadKernelFile(const std::string& sFileName);

}  // namespace tintorel::batch
