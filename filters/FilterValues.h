#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tintorel {

// The custom-filter grid: 7 rows of 7 cells, cell i in row i / 7 and column i % 7 counted
// from the top left, so cell 24 is the centre.
inline constexpr std::int32_t kFilterGridCells = 49;

// The cell that holds a kernel's At(x, y), for |x| and |y| up to 3: row 3 + x, column 3 + y.
// A grid row holds the values of one x, a grid column those of one y, and a kernel smaller
// than 7x7 takes the centred block.
constexpr std::int32_t FilterGridCell(std::int32_t x, std::int32_t y) { return (3 + x) * 7 + (3 + y); }

// Size of the stored "Values": a sign byte and a magnitude byte per cell, then one 0.
inline constexpr std::size_t kFilterValuesBytes = 99;

using FilterCells = std::array<std::int32_t, kFilterGridCells>;

// The number at the start of a cell or weight text: an optional minus sign, digits and an
// optional decimal fraction ("12", "-3.5", ".5", "7abc" reads 7). A text that does not begin
// with a number, "" and "-" included, reads as 0.
double ReadFilterNumber(std::string_view sText);

// The text's number rounded to a whole number, halves to the even neighbour, as a cell
// (16-bit) or a weight (32-bit). A number beyond the type's range gives its nearest end.
std::int16_t FilterCellNumber(std::string_view sText);
std::int32_t FilterWeightNumber(std::string_view sText);

// The 99-byte "Values" of a grid: byte 2i is 1 when cell i is negative, byte 2i + 1 the low
// 8 bits of its magnitude (300 keeps 44), byte 98 is 0.
std::vector<std::uint8_t> EncodeFilterValues(const std::array<std::int16_t, kFilterGridCells>& iCells);

// The grid held by a "Values" array: cell i is byte 2i + 1, negated when byte 2i is not 0.
// Cells the array does not reach (a short or empty array) are 0.
FilterCells DecodeFilterValues(const std::vector<std::uint8_t>& yValues);

}  // namespace tintorel
