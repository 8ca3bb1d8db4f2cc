/*
 * Turns the texts of the filter grid into numbers, and packs cell numbers into the stored byte
 * array and back. ReadFilterNumber takes the number at the front of a text; the cell and weight
 * readers round it through wholeNumber and hold it within their integer type. Encoding keeps a
 * sign and 8 bits of magnitude per cell, so only cells from -255 to 255 survive the trip through
 * DecodeFilterValues. Nothing here keeps state or reports bad input: unreadable text and absent
 * bytes become 0.
 */
#include "filters/FilterValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace tintorel {

namespace {

bool isDigit(char cChar) {
    return cChar >= '0' && cChar <= '9';
}

// The fraction is measured up from the floor, so negatives work too: -2.5 has floor -3 and
// fraction 0.5, and as -3 is odd the result is -2. An infinity gives a NaN fraction, fails each
// comparison and comes out unchanged, for wholeNumber to saturate.
double roundHalfEven(double dValue) {
    const double dFloor = std::floor(dValue);
    const double dFraction = dValue - dFloor;
    if (dFraction < 0.5) return dFloor;
    if (dFraction > 0.5) return dFloor + 1.0;
    return std::fmod(dFloor, 2.0) == 0.0 ? dFloor : dFloor + 1.0;
}

template <class Int>
Int wholeNumber(std::string_view sText) {
    const double dRounded = roundHalfEven(ReadFilterNumber(sText));
    constexpr double dLowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double dHighest = static_cast<double>(std::numeric_limits<Int>::max());
    // Converting a double outside the type's range is undefined; saturate instead.
    if (dRounded <= dLowest) return std::numeric_limits<Int>::min();
    if (dRounded >= dHighest) return std::numeric_limits<Int>::max();
    return static_cast<Int>(dRounded);
}

}  // namespace

double ReadFilterNumber(std::string_view sText) {
    std::size_t iEnd = 0;
    const bool bNegative = iEnd < sText.size() && sText[iEnd] == '-';
    if (bNegative) ++iEnd;
    const std::size_t iDigitsStart = iEnd;
    while (iEnd < sText.size() && isDigit(sText[iEnd])) ++iEnd;
    bool bAnyDigit = iEnd > iDigitsStart;
    // Looks at the whole part only, so that a range error below can be told apart as too large or
    // too small.
    bool bNonZeroDigit = sText.substr(iDigitsStart, iEnd - iDigitsStart).find_first_not_of('0') != std::string_view::npos;
    if (iEnd < sText.size() && sText[iEnd] == '.') {
        std::size_t iFraction = iEnd + 1;
        while (iFraction < sText.size() && isDigit(sText[iFraction])) ++iFraction;
        // A point needs a digit on at least one side: "5." reads 5, but a lone "." leaves
        // bAnyDigit false and gives 0.
        if (iFraction > iEnd + 1 || bAnyDigit) {
            bAnyDigit = bAnyDigit || iFraction > iEnd + 1;
            iEnd = iFraction;
        }
    }
    if (!bAnyDigit) return 0.0;

    // from_chars reads without the locale's decimal separator; the sign is put back after.
    const std::string_view sNumber = sText.substr(iDigitsStart, iEnd - iDigitsStart);
    double dValue = 0.0;
    const auto [pEnd, error] = std::from_chars(sNumber.data(), sNumber.data() + sNumber.size(), dValue,
                                               std::chars_format::fixed);
    (void)pEnd;
    if (error == std::errc::result_out_of_range) {
        // Too many digits for a double: a huge whole part, or a vanishing fraction.
        dValue = bNonZeroDigit ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        dValue = 0.0;
    }
    return bNegative ? -dValue : dValue;
}

std::int16_t FilterCellNumber(std::string_view sText) {
    return wholeNumber<std::int16_t>(sText);
}

std::int32_t FilterWeightNumber(std::string_view sText) {
    return wholeNumber<std::int32_t>(sText);
}

std::vector<std::uint8_t> EncodeFilterValues(const std::array<std::int16_t, kFilterGridCells>& iCells) {
    std::vector<std::uint8_t> yValues(kFilterValuesBytes, 0);
    for (std::size_t i = 0; i < iCells.size(); ++i) {
        const std::int32_t lCell = iCells[i];   // widened: the magnitude of -32768 needs 17 bits
        if (lCell < 0) yValues[2 * i] = 1;
        // The sign and the magnitude are cut independently: -256 is stored as 1 and 0, which
        // decodes to 0.
        yValues[2 * i + 1] = static_cast<std::uint8_t>(std::abs(lCell) & 0xFF);
    }
    return yValues;
}

FilterCells DecodeFilterValues(const std::vector<std::uint8_t>& yValues) {
    const auto byteAt = [&](std::size_t iIndex) -> std::int32_t {
        return iIndex < yValues.size() ? yValues[iIndex] : 0;
    };
    FilterCells lCells{};
    for (std::size_t i = 0; i < lCells.size(); ++i) {
        const std::int32_t lMagnitude = byteAt(2 * i + 1);
        lCells[i] = byteAt(2 * i) != 0 ? -lMagnitude : lMagnitude;
    }
    return lCells;
}

}  // namespace tintorel
