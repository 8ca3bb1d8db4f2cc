/*
 * Judges a TGA by its 18-byte header, since the format has no signature at the start, and adds the
 * closing footer where it is missing. CheckTga reads the header without a bounds check, so
 * IsTgaFile must have accepted the bytes first.
 */
#include "host/qt/FormatChecks.h"

#include <cstring>

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

constexpr std::size_t kHeader = 18;
// The extension and developer areas' offsets (none), then the signature with its zero.
constexpr char kFooter[26] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";

}  // namespace

bool IsTgaFile(const checks::Bytes& b) {
    if (!b.has(0, kHeader)) return false;
    const std::uint8_t uMapType = b.p[1], uType = b.p[2], uDepth = b.p[16];
    const bool bType = uType == 1 || uType == 2 || uType == 3 || uType == 9 || uType == 10 || uType == 11;
    const bool bDepth = uDepth == 8 || uDepth == 15 || uDepth == 16 || uDepth == 24 || uDepth == 32;
    // Without a colour map, its length and entry size must be 0 as well, which keeps more
    // unrelated files out.
    const bool bMap = uMapType == 1 || (uMapType == 0 && b.u16(5) == 0 && b.p[7] == 0);
    return bType && bDepth && bMap && (b.p[17] & 0xC0) == 0;
}

std::string CheckTga(const checks::Bytes& b, std::int64_t lMaxPixels) {
    const std::uint8_t uDepth = b.p[16];
    if (b.p[1] != 0 || b.p[2] != 2) invalid("only uncompressed true-colour TGA pictures can be read");
    if (uDepth != 16 && uDepth != 24 && uDepth != 32) invalid("the TGA's pixels have an unknown depth");
    const std::int64_t lWidth = b.u16(12), lHeight = b.u16(14);
    checkSize(lWidth, lHeight, lMaxPixels);
    const std::size_t uPixels = static_cast<std::size_t>(lWidth * lHeight) * (uDepth / 8);
    // Pixels start after the header and an ID field of b.p[0] bytes: with an ID of 5, a 10 x 10
    // picture at 24 bits needs 300 bytes from offset 23.
    if (!b.has(kHeader + b.p[0], uPixels)) truncated();
    return {};
}

// An empty result means the footer is already there and the original bytes can be used.
std::string TgaWithFooter(const checks::Bytes& b) {
    if (b.n >= sizeof kFooter && std::memcmp(b.p + b.n - sizeof kFooter, kFooter, sizeof kFooter) == 0) return {};
    std::string s(reinterpret_cast<const char*>(b.p), b.n);
    s.append(kFooter, sizeof kFooter);
    return s;
}

}  // namespace tintorel::hostqt
