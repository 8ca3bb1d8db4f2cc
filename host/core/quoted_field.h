#pragma once

#include <string>
#include <string_view>

namespace tintorel::host {

// A field of a file or a command line as a message may repeat it: in double quotes, at most
// 16 characters, each byte that is not printable ASCII as '?', and "..." after a longer
// field. So a NUL cannot cut the message short, an escape byte never reaches a terminal, and
// a huge token gives a short line.
std::string QuotedField(std::string_view sField);

}  // namespace tintorel::host
