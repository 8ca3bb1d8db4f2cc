#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace tintorel {

// Texts are UTF-8; where a rule counts characters it counts code points. A code point starts
// at every byte that is not a continuation byte (10xxxxxx), so a malformed sequence still
// counts as some characters and never makes a position fall outside the text.

// Byte offset of the start of each code point of sText, in order.
std::vector<std::size_t> CodePointStarts(std::string_view sText);

std::size_t CodePointCount(std::string_view sText);

}  // namespace tintorel
