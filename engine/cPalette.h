#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/palette_index.h"

namespace tintorel {

// Error numbers of cPalette::LoadFromFile, source "tintorel.cPalette". The descriptions name
// the file and, for a bad field, its line and field.
namespace palette_errors {
inline constexpr std::int32_t kOverflow = 6;       // a whole number outside 0..255 ("256", "-1")
inline constexpr std::int32_t kFileTooLarge = 7;   // larger than kMaxFileBytes
inline constexpr std::int32_t kTypeMismatch = 13;  // a field that is not a whole number ("x", "")
inline constexpr std::int32_t kFileNotFound = 53;
inline constexpr std::int32_t kFileAccess = 75;    // cannot be opened or read, or not a file
// Far beyond any real palette (about two million colour lines), small enough to read whole.
inline constexpr std::int64_t kMaxFileBytes = 16 * 1024 * 1024;
}  // namespace palette_errors

// A list of colours, numbered from 1, read from a palette text file, with a nearest-colour
// search. Errors carry the source "tintorel.cPalette".
class cPalette {
public:
    // The nearest entry by the sum of absolute channel differences; the lower number wins
    // ties; 0 when the palette is empty.
    std::int32_t ClosestIndex(std::int32_t Red, std::int32_t Green, std::int32_t Blue) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(m_aEntries.size()); }
    // An entry's channels; 0 for a number outside 1..Count().
    std::int32_t Red(std::int32_t iIndex) const;
    std::int32_t Green(std::int32_t iIndex) const;
    std::int32_t Blue(std::int32_t iIndex) const;

    // Reads the file: CR LF lines, fields split at single spaces, lines of exactly three
    // fields are colours (red, green, blue, each a whole number 0..255); every other line is
    // skipped. On failure the palette is left empty and a tintorel::Error is raised with one
    // of the palette_errors numbers.
    bool LoadFromFile(const std::string& sFileName);

    struct Entry {
        std::uint8_t red, green, blue;
    };

private:
    const Entry* EntryAt(std::int32_t iIndex) const;
    void BuildSearch();

    std::vector<Entry> m_aEntries;
    // A search grid over the colour cube, 16 x 16 x 16 cells of 16 levels each way: per cell,
    // in ascending order, the entries that can be nearest to some colour in it. Empty when the
    // palette is empty or too large for the grid to pay; then the index searches instead.
    std::vector<std::uint32_t> m_aCellStart;   // 4097 offsets into m_aCandidates
    std::vector<std::uint32_t> m_aCandidates;  // entry positions, from 0
    detail::PaletteIndex m_cIndex;             // over m_aEntries, when there is no grid
};

}  // namespace tintorel
