#pragma once

#include <string>

#include <QString>

namespace tintorel {

// File names are bytes to the system, and not every byte string is valid UTF-8. These two
// carry a name between its bytes and the text the windows show without losing any byte: a
// byte that is not part of a valid UTF-8 sequence becomes the lone surrogate U+DC80 + (byte -
// 0x80), which no valid UTF-8 text can produce, and turns back into that byte. So a name
// given on the command line opens and saves under its own bytes; the windows show such a
// byte as an unknown character.
QString NameFromBytes(const std::string& sBytes);
std::string BytesOfName(const QString& sName);

}  // namespace tintorel
