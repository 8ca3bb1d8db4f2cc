#include "host/qt/FormatChecks.h"

#include <algorithm>
#include <cstring>

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

constexpr char kSignature[] = "/* XPM */";

}  // namespace

bool IsXpmFile(const checks::Bytes& b) {
    return b.has(0, sizeof kSignature - 1) && std::memcmp(b.p, kSignature, sizeof kSignature - 1) == 0;
}

std::string CheckXpm(const checks::Bytes& b, std::int64_t lMaxPixels) {
    // The values line is the first string of the array: "width height colours characters".
    const std::uint8_t* pEnd = b.p + b.n;
    const std::uint8_t* pOpen = std::find(std::find(b.p, pEnd, '{'), pEnd, '"');
    if (pOpen == pEnd) truncated();
    const std::uint8_t* pClose = std::find(pOpen + 1, pEnd, '"');
    if (pClose == pEnd) truncated();
    std::int64_t aValues[4] = {};
    const std::uint8_t* p = pOpen + 1;
    for (std::int64_t& lValue : aValues) {
        while (p < pClose && (*p == ' ' || *p == '\t')) ++p;
        if (p == pClose || *p < '0' || *p > '9') invalid("the XPM's values are damaged");
        for (; p < pClose && *p >= '0' && *p <= '9'; ++p) lValue = std::min<std::int64_t>(lValue * 10 + (*p - '0'), std::int64_t{1} << 40);
    }
    const auto [lWidth, lHeight, lColours, lCharacters] = aValues;
    checkSize(lWidth, lHeight, lMaxPixels);
    if (lColours < 1 || lCharacters < 1 || lCharacters > 15) invalid("the XPM's values are damaged");
    // Each colour and each row is a quoted string with a comma: a colour's at least its
    // characters, a key and a value; a row's its pixels.
    const std::int64_t lNeeded = lColours * (lCharacters + 7) + lHeight * (lWidth * lCharacters + 3);
    if (lNeeded > pEnd - pClose) truncated();
    return {};
}

}  // namespace tintorel::hostqt
