#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tintorel {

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
    // fields are colours (red, green, blue, each a whole number 0..255). On failure the
    // palette is left empty and a tintorel::Error is raised.
    bool LoadFromFile(const std::string& sFileName);

    struct Entry {
        std::uint8_t red, green, blue;
    };

private:
    std::vector<Entry> m_aEntries;
};

}  // namespace tintorel
