#include "engine/cPalette.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/core/Error.h"
#include "host/core/FileBytes.h"
#include "host/core/quoted_field.h"

namespace tintorel {
namespace {

constexpr std::int32_t kCellBits = 4;
constexpr std::int32_t kCellSize = 1 << kCellBits;
constexpr std::int32_t kCells = 256 / kCellSize;
constexpr std::size_t kMaxGridEntries = 4096;

const std::string& paletteSource() {
    static const std::string s = ErrorSource(".cPalette");
    return s;
}

[[noreturn]] void fail(std::int32_t lNumber, const std::string& sDescription) {
    throw Error(lNumber, paletteSource(), sDescription);
}

std::string quoted(const std::string& sFileName) {
    std::string s = "'";
    s.append(sFileName).append("'");
    return s;
}

// The whole file as 8-bit text, read by the name's bytes: a regular file, or a pipe or a
// character device read once as a stream. At most kMaxFileBytes are read, so that a runaway
// file cannot exhaust memory.
std::string readWholeFile(const std::string& sFileName) {
    host::FileBytes file = host::ReadFileBytes(sFileName, static_cast<std::size_t>(palette_errors::kMaxFileBytes));
    const std::string sAccess = "Path/File access error: " + quoted(sFileName);
    switch (file.eResult) {
        case host::FileRead::kDone: return std::move(file.sBytes);
        case host::FileRead::kNotFound: fail(palette_errors::kFileNotFound, "File not found: " + quoted(sFileName));
        case host::FileRead::kFolder: fail(palette_errors::kFileAccess, sAccess + " is not a file");
        case host::FileRead::kNoAccess:
            if (file.iErrno == ENODEV) fail(palette_errors::kFileAccess, sAccess + " is not a file");   // a socket
            fail(palette_errors::kFileAccess, sAccess + " cannot be read: " + std::strerror(file.iErrno));
        case host::FileRead::kChanged: fail(palette_errors::kFileAccess, sAccess + " changed while it was read");
        case host::FileRead::kTooLarge:
            fail(palette_errors::kFileTooLarge, "The palette file " + quoted(sFileName) + " is larger than 16 MB");
    }
    fail(palette_errors::kFileAccess, sAccess + " cannot be read");
}

// A channel: digits only, with an optional minus sign, whose value lies in 0..255. Anything
// else (an empty field, a sign of "+", a fraction, an exponent, other characters) is refused.
std::uint8_t channelFrom(std::string_view sField, const std::string& sFileName, std::int64_t lLine, int iField) {
    std::string_view sDigits = sField;
    const bool bNegative = !sDigits.empty() && sDigits.front() == '-';
    if (bNegative) sDigits.remove_prefix(1);
    bool bNumber = !sDigits.empty();
    std::int32_t lValue = 0;
    for (char c : sDigits) {
        if (c < '0' || c > '9') {
            bNumber = false;
            break;
        }
        if (lValue <= 255) lValue = lValue * 10 + (c - '0');   // stops growing once too large
    }
    if (bNumber && lValue <= 255 && (!bNegative || lValue == 0)) return static_cast<std::uint8_t>(lValue);
    std::string s = bNumber ? "Overflow: " : "Type mismatch: ";
    s.append("field ").append(std::to_string(iField)).append(" of line ").append(std::to_string(lLine));
    s.append(" of ").append(quoted(sFileName)).append(" is ").append(host::QuotedField(sField));
    s.append(", not a whole number from 0 to 255");
    fail(bNumber ? palette_errors::kOverflow : palette_errors::kTypeMismatch, s);
}

}  // namespace

const cPalette::Entry* cPalette::EntryAt(std::int32_t iIndex) const {
    if (iIndex < 1 || iIndex > Count()) return nullptr;
    return &m_aEntries[static_cast<std::size_t>(iIndex) - 1];
}

std::int32_t cPalette::Red(std::int32_t iIndex) const {
    const Entry* p = EntryAt(iIndex);
    return p != nullptr ? p->red : 0;
}

std::int32_t cPalette::Green(std::int32_t iIndex) const {
    const Entry* p = EntryAt(iIndex);
    return p != nullptr ? p->green : 0;
}

std::int32_t cPalette::Blue(std::int32_t iIndex) const {
    const Entry* p = EntryAt(iIndex);
    return p != nullptr ? p->blue : 0;
}

// A channel outside 0..255 lies the same distance beyond the nearest level of the cube from
// every entry, so the nearest entries are those of the colour moved onto the cube.
std::int32_t cPalette::ClosestIndex(std::int32_t Red, std::int32_t Green, std::int32_t Blue) const {
    auto onCube = [](std::int32_t v) { return std::clamp(v, 0, 255); };
    Red = onCube(Red);
    Green = onCube(Green);
    Blue = onCube(Blue);
    if (m_aCellStart.empty()) return m_cIndex.Nearest(Red, Green, Blue) + 1;
    // Within a cell the scan runs over the cell's candidates only, in ascending order, so it
    // finds the same entry as the scan over every entry.
    const std::size_t uCell = static_cast<std::size_t>((Red >> kCellBits) * kCells * kCells + (Green >> kCellBits) * kCells + (Blue >> kCellBits));
    std::int32_t iBest = 0;
    std::int32_t lBest = INT32_MAX;
    for (std::uint32_t k = m_aCellStart[uCell]; k < m_aCellStart[uCell + 1]; ++k) {
        const Entry& e = m_aEntries[m_aCandidates[k]];
        const std::int32_t lDistance = std::abs(Red - e.red) + std::abs(Green - e.green) + std::abs(Blue - e.blue);
        if (lDistance < lBest) {
            lBest = lDistance;
            iBest = static_cast<std::int32_t>(m_aCandidates[k]) + 1;
            if (lDistance == 0) break;
        }
    }
    return iBest;
}

// For a cell, let D be the smallest over all entries of the entry's largest distance to any
// colour of the cell. Every colour of the cell then has its nearest entries within D, and an
// entry whose smallest distance to the cell exceeds D is never among them: only the others
// are candidates. Building costs cells x entries, so a palette of more than a few thousand
// entries is searched through the index alone.
void cPalette::BuildSearch() {
    m_aCellStart.clear();
    m_aCandidates.clear();
    m_cIndex = detail::PaletteIndex();
    if (m_aEntries.size() > kMaxGridEntries) {
        std::vector<std::uint32_t> aColours;
        aColours.reserve(m_aEntries.size());
        for (const Entry& e : m_aEntries) aColours.push_back(detail::packColour(e.red, e.green, e.blue));
        m_cIndex = detail::PaletteIndex(aColours);
        return;
    }
    if (m_aEntries.empty()) return;
    auto channelNear = [](std::int32_t v, std::int32_t lLow) { return std::max({0, lLow - v, v - (lLow + kCellSize - 1)}); };
    auto channelFar = [](std::int32_t v, std::int32_t lLow) { return std::max(std::abs(v - lLow), std::abs(v - (lLow + kCellSize - 1))); };
    m_aCellStart.reserve(kCells * kCells * kCells + 1);
    for (std::int32_t r = 0; r < kCells; ++r)
        for (std::int32_t g = 0; g < kCells; ++g)
            for (std::int32_t b = 0; b < kCells; ++b) {
                const std::int32_t lR = r * kCellSize, lG = g * kCellSize, lB = b * kCellSize;
                std::int32_t lBound = INT32_MAX;
                for (const Entry& e : m_aEntries)
                    lBound = std::min(lBound, channelFar(e.red, lR) + channelFar(e.green, lG) + channelFar(e.blue, lB));
                m_aCellStart.push_back(static_cast<std::uint32_t>(m_aCandidates.size()));
                for (std::size_t i = 0; i < m_aEntries.size(); ++i) {
                    const Entry& e = m_aEntries[i];
                    if (channelNear(e.red, lR) + channelNear(e.green, lG) + channelNear(e.blue, lB) <= lBound)
                        m_aCandidates.push_back(static_cast<std::uint32_t>(i));
                }
            }
    m_aCellStart.push_back(static_cast<std::uint32_t>(m_aCandidates.size()));
}

bool cPalette::LoadFromFile(const std::string& sFileName) {
    m_aEntries.clear();
    BuildSearch();
    const std::string sText = readWholeFile(sFileName);
    const std::string_view sAll = sText;
    // Built aside and kept only when the whole file is good, so a failure leaves no entries.
    std::vector<Entry> aEntries;
    std::int64_t lLine = 0;
    for (std::size_t uStart = 0;;) {
        const std::size_t uEnd = sAll.find("\r\n", uStart);
        const std::string_view sLine = sAll.substr(uStart, uEnd == std::string_view::npos ? std::string_view::npos : uEnd - uStart);
        ++lLine;
        // Exactly two single spaces make exactly three fields; any other line is skipped.
        const std::size_t uFirst = sLine.find(' ');
        const std::size_t uSecond = uFirst == std::string_view::npos ? uFirst : sLine.find(' ', uFirst + 1);
        if (uSecond != std::string_view::npos && sLine.find(' ', uSecond + 1) == std::string_view::npos) {
            Entry e;
            e.red = channelFrom(sLine.substr(0, uFirst), sFileName, lLine, 1);
            e.green = channelFrom(sLine.substr(uFirst + 1, uSecond - uFirst - 1), sFileName, lLine, 2);
            e.blue = channelFrom(sLine.substr(uSecond + 1), sFileName, lLine, 3);
            aEntries.push_back(e);
        }
        if (uEnd == std::string_view::npos) break;
        uStart = uEnd + 2;
    }
    m_aEntries = std::move(aEntries);
    BuildSearch();
    return true;
}

}  // namespace tintorel
