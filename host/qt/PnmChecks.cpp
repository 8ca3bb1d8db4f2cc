#include "host/qt/FormatChecks.h"

#include <algorithm>

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The next number of the header, after white space and comments (from "#" to the line's end).
std::int64_t number(const checks::Bytes& b, std::size_t& uPos) {
    for (;;) {
        while (b.has(uPos, 1) && isSpace(b.p[uPos])) ++uPos;
        if (!b.has(uPos, 1)) truncated();
        if (b.p[uPos] != '#') break;
        while (b.has(uPos, 1) && b.p[uPos] != '\n' && b.p[uPos] != '\r') ++uPos;
    }
    if (b.p[uPos] < '0' || b.p[uPos] > '9') invalid("the picture's header is damaged");
    std::int64_t lValue = 0;
    for (; b.has(uPos, 1) && b.p[uPos] >= '0' && b.p[uPos] <= '9'; ++uPos)
        lValue = std::min<std::int64_t>(lValue * 10 + (b.p[uPos] - '0'), std::int64_t{1} << 40);
    return lValue;
}

}  // namespace

bool IsPnmFile(const checks::Bytes& b) {
    return b.has(0, 3) && b.p[0] == 'P' && b.p[1] >= '1' && b.p[1] <= '6' && isSpace(b.p[2]);
}

std::string CheckPnm(const checks::Bytes& b, std::int64_t lMaxPixels) {
    const char cKind = static_cast<char>(b.p[1]);
    const bool bBitmap = cKind == '1' || cKind == '4';
    std::size_t uPos = 2;
    const std::int64_t lWidth = number(b, uPos);
    const std::int64_t lHeight = number(b, uPos);
    checkSize(lWidth, lHeight, lMaxPixels);
    const std::int64_t lMaxValue = bBitmap ? 1 : number(b, uPos);
    if (lMaxValue < 1 || lMaxValue > 65535) invalid("the picture's largest value is outside 1 to 65535");
    ++uPos;   // the one white space character before the samples
    const std::int64_t lSamples = lWidth * lHeight * (cKind == '3' || cKind == '6' ? 3 : 1);
    std::int64_t lNeeded = 0;
    switch (cKind) {
        case '4': lNeeded = (lWidth + 7) / 8 * lHeight; break;
        case '5':
        case '6': lNeeded = lSamples * (lMaxValue > 255 ? 2 : 1); break;
        case '1': lNeeded = lSamples; break;            // the digits may stand without spaces
        default: lNeeded = 2 * lSamples - 1; break;     // a digit and a space each, at the least
    }
    if (!b.has(uPos, static_cast<std::size_t>(lNeeded))) truncated();
    return {};
}

}  // namespace tintorel::hostqt
