#include "platform/Utf8.h"

namespace tintorel {

namespace {
bool isContinuationByte(char cByte) {
    return (static_cast<unsigned char>(cByte) & 0xC0u) == 0x80u;
}
}  // namespace

std::vector<std::size_t> CodePointStarts(std::string_view sText) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < sText.size(); ++i) {
        // The first byte always starts a character, even a stray continuation byte.
        if (i == 0 || !isContinuationByte(sText[i])) starts.push_back(i);
    }
    return starts;
}

std::size_t CodePointCount(std::string_view sText) {
    return CodePointStarts(sText).size();
}

}  // namespace tintorel
