/*
 * Builds one printable line by walking the text's bytes once and escaping the control bytes;
 * quoted names go through the same pass.
 */
#include "batch/message_line.h"

namespace tintorel::batch {

std::string OneLine(const std::string& sMessage) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(sMessage.size());
    for (const char c : sMessage) {
        // Where char is signed, bytes from 0x80 up would be negative and, being below 0x20, get
        // escaped.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            s += c;
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c == '\r') {
            s += "\\r";
        } else {
            s += "\\x";
            s += kHex[u >> 4];
            s += kHex[u & 15];
        }
    }
    return s;
}

std::string ShownName(const std::string& sName) {
    std::string s(1, '\'');
    s += OneLine(sName);
    s += '\'';
    return s;
}

}  // namespace tintorel::batch
