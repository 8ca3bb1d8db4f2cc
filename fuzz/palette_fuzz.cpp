// Bytes as a palette file: cPalette::LoadFromFile, then the nearest-colour search against a
// plain linear search over the entries it read.
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/cPalette.h"
#include "fuzz_support.h"
#include "host/core/Error.h"

using namespace tintorel;

namespace {

// Lines of exactly three single-space-separated fields, the only lines that make entries.
std::size_t threeFieldLines(std::string_view s) {
    std::size_t uCount = 0;
    for (;;) {
        const auto uEnd = s.find("\r\n");
        const std::string_view sLine = s.substr(0, uEnd);
        std::size_t uSpaces = 0;
        for (char c : sLine) uSpaces += c == ' ';
        uCount += uSpaces == 2;
        if (uEnd == std::string_view::npos) return uCount;
        s.remove_prefix(uEnd + 2);
    }
}

std::int32_t linearClosest(const cPalette& cPal, std::int32_t r, std::int32_t g, std::int32_t b) {
    std::int32_t iBest = 0, lBest = 1 << 30;
    for (std::int32_t i = 1; i <= cPal.Count(); ++i) {
        const std::int32_t d = std::abs(r - cPal.Red(i)) + std::abs(g - cPal.Green(i)) + std::abs(b - cPal.Blue(i));
        if (d < lBest) {
            lBest = d;
            iBest = i;
        }
    }
    return iBest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    const std::string sPath = fuzz::WriteScratchFile("fuzz.pal", pData, uSize);
    cPalette cPal;
    try {
        FUZZ_CHECK(cPal.LoadFromFile(sPath));
    } catch (const Error& e) {
        FUZZ_CHECK(cPal.Count() == 0);
        FUZZ_CHECK(e.Source() == "tintorel.cPalette");
        FUZZ_CHECK(fuzz::IsShortPrintableLine(e.what(), 200 + sPath.size()));   // a bad field is quoted short
        return 0;
    }
    const std::string_view sText(reinterpret_cast<const char*>(pData), uSize);
    FUZZ_CHECK(static_cast<std::size_t>(cPal.Count()) == threeFieldLines(sText));
    FUZZ_CHECK(cPal.Red(0) == 0 && cPal.Red(cPal.Count() + 1) == 0);
    // Colours taken from the input, and the corners of the cube.
    std::vector<std::int32_t> colours = {0, 0, 0, 255, 255, 255, 255, 0, 128};
    for (std::size_t i = 0; i + 2 < std::min<std::size_t>(uSize, 96); i += 3)
        colours.insert(colours.end(), {pData[i], pData[i + 1], pData[i + 2]});
    for (std::size_t i = 0; i + 2 < colours.size(); i += 3)
        FUZZ_CHECK(cPal.ClosestIndex(colours[i], colours[i + 1], colours[i + 2]) ==
                   linearClosest(cPal, colours[i], colours[i + 1], colours[i + 2]));
    return 0;
}
