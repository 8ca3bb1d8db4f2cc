/*
 * Checks an icon file's directory and the data of each icon in it by arithmetic on the headers
 * alone, decoding nothing. CheckIco bounds every entry's data and hands it to checkIcon, so one
 * bad icon refuses the whole file. IsIcoFile must have accepted the bytes first, as CheckIco reads
 * the icon count without testing the length.
 */
#include "host/qt/FormatChecks.h"

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

// One icon's data: a PNG, or a bitmap's information header, its palette, its colour pixels
// and its mask, the header giving twice the icon's height for the two.
void checkIcon(const checks::Bytes& b, std::size_t uAt, std::size_t uLength, std::int64_t lMaxPixels) {
    // Offsets from here on count from the icon's start, and has stops at its end, not the file's.
    const checks::Bytes icon{b.p + uAt, uLength};
    if (icon.has(0, 8) && icon.p[0] == 0x89 && icon.p[1] == 'P' && icon.p[2] == 'N' && icon.p[3] == 'G') {
        // A PNG's width and height are big-endian, at bytes 16 and 20.
        if (!icon.has(16, 8)) truncated();
        checkSize(icon.be32(16), icon.be32(20), lMaxPixels);
        return;
    }
    if (!icon.has(0, 40)) truncated();
    const std::int64_t lHeader = icon.u32(0);
    const std::int64_t lWidth = static_cast<std::int32_t>(icon.u32(4));
    // A stored height of 1 halves to 0, which checkSize refuses, as it does a negative one.
    const std::int64_t lHeight = static_cast<std::int32_t>(icon.u32(8)) / 2;
    const std::uint32_t uBits = icon.u16(14);
    if (lHeader < 40) invalid("the icon's header is damaged");
    checkSize(lWidth, lHeight, lMaxPixels);
    if (uBits != 1 && uBits != 4 && uBits != 8 && uBits != 16 && uBits != 24 && uBits != 32)
        invalid("the icon's pixels have an unknown depth");
    // A colour count of 0 means the full palette, 16 at 4 bits.
    const std::int64_t lColours = uBits <= 8 ? (icon.u32(32) != 0 ? icon.u32(32) : 1u << uBits) : 0;
    // Rows are padded to 32 bits: 17 pixels at 4 bits take 12 bytes, their mask row 4.
    const std::int64_t lPixelRow = (lWidth * uBits + 31) / 32 * 4, lMaskRow = (lWidth + 31) / 32 * 4;
    // For 16 by 16 at 4 bits: 40 + 64 + (8 + 4) * 16 = 296 bytes.
    const std::int64_t lNeeded = lHeader + 4 * lColours + (lPixelRow + lMaskRow) * lHeight;
    if (lNeeded > static_cast<std::int64_t>(uLength)) truncated();
}

}  // namespace

bool IsIcoFile(const checks::Bytes& b) {
    return b.has(0, 6) && b.u16(0) == 0 && b.u16(2) == 1 && b.u16(4) != 0;
}

std::string CheckIco(const checks::Bytes& b, std::int64_t lMaxPixels) {
    const std::size_t uIcons = b.u16(4);
    if (!b.has(6, 16 * uIcons)) truncated();
    for (std::size_t i = 0; i < uIcons; ++i) {
        const std::size_t uEntry = 6 + 16 * i;
        const std::size_t uLength = b.u32(uEntry + 8), uAt = b.u32(uEntry + 12);
        if (!b.has(uAt, uLength)) truncated();
        checkIcon(b, uAt, uLength, lMaxPixels);
    }
    return {};
}

}  // namespace tintorel::hostqt
