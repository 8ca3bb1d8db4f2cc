/*
 * Turns raw bytes into a short printable quotation for messages.
 */
#include "host/core/quoted_field.h"

namespace tintorel::host {

std::string QuotedField(std::string_view sField) {
    constexpr std::size_t kShown = 16;
    std::string s = "\"";
    for (std::size_t i = 0; i < sField.size() && i < kShown; ++i) {
        const unsigned char c = static_cast<unsigned char>(sField[i]);
        s.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
    }
    // Judged on the full length: 16 bytes come out whole, 17 give 16 and the dots.
    if (sField.size() > kShown) s.append("...");
    s.push_back('"');
    return s;
}

}  // namespace tintorel::host
