#pragma once

#include <string>

namespace tintorel::batch {

// The message as one line of printable text: control bytes (a newline in a file name, an
// escape sequence) are shown escaped, as \n, \t, \r or \xNN. Other bytes pass, so that names
// in any language read as they are.
std::string OneLine(const std::string& sMessage);

// A file name for a message: 'name', in one line.
std::string ShownName(const std::string& sName);

}  // namespace tintorel::batch
