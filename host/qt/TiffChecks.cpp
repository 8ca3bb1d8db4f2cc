/*
 * Checks a TIFF's first directory before the picture is decoded. CheckTiff collects the entries it
 * cares about in a table, then tests in turn the picture's size, the bits per pixel and the strips
 * or tiles, each of which must lie within the file. A failure throws; success gives an empty
 * string. IsTiffFile has to come first, because the byte order is taken from the first byte
 * unchecked.
 */
#include "host/qt/FormatChecks.h"

#include <algorithm>

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

// Reads in the file's byte order.
struct TiffBytes {
    // A reference, so the Bytes must outlive this reader.
    const checks::Bytes& b;
    bool bBigEndian;
    std::uint32_t u16(std::size_t i) const { return bBigEndian ? b.be16(i) : b.u16(i); }
    std::uint32_t u32(std::size_t i) const { return bBigEndian ? b.be32(i) : b.u32(i); }
};

// Tag numbers of the TIFF format. The lowest and highest bound the table in CheckTiff, so a tag
// outside 256 to 325 needs a larger table as well as a place in isChecked().
enum : std::uint32_t {
    kWidth = 256, kLength = 257, kBitsPerSample = 258, kStripOffsets = 273, kSamplesPerPixel = 277,
    kRowsPerStrip = 278, kStripByteCounts = 279, kTileWidth = 322, kTileLength = 323, kTileOffsets = 324,
    kTileByteCounts = 325
};

// One directory entry: its type (3 short, 4 long), count, and where its values lie.
struct Entry {
    std::uint32_t uType = 0, uCount = 0;
    std::size_t uValues = 0;
    bool bPresent = false;
};

bool isChecked(std::uint32_t uTag) {
    for (std::uint32_t u : {kWidth, kLength, kBitsPerSample, kStripOffsets, kSamplesPerPixel, kRowsPerStrip,
                            kStripByteCounts, kTileWidth, kTileLength, kTileOffsets, kTileByteCounts})
        if (uTag == u) return true;
    return false;
}

// 0 stands for a type that is not accepted, which CheckTiff reports as a damaged directory.
std::size_t typeSize(std::uint32_t uType) { return uType == 3 ? 2 : uType == 4 ? 4 : 0; }

// Value i of an entry of shorts or longs; every value is within the file (checked by entry()).
std::uint32_t value(const TiffBytes& t, const Entry& e, std::size_t i) {
    return e.uType == 3 ? t.u16(e.uValues + 2 * i) : t.u32(e.uValues + 4 * i);
}

}  // namespace

bool IsTiffFile(const checks::Bytes& b) {
    if (!b.has(0, 4)) return false;
    return (b.p[0] == 'I' && b.p[1] == 'I' && b.p[2] == 42 && b.p[3] == 0) ||
           (b.p[0] == 'M' && b.p[1] == 'M' && b.p[2] == 0 && b.p[3] == 42);
}

std::string CheckTiff(const checks::Bytes& b, std::int64_t lMaxPixels) {
    const TiffBytes t{b, b.p[0] == 'M'};
    if (!b.has(0, 8)) truncated();
    const std::size_t uDirectory = t.u32(4);
    if (!b.has(uDirectory, 2)) truncated();
    const std::size_t uEntries = t.u16(uDirectory);
    if (!b.has(uDirectory + 2, uEntries * 12)) truncated();

    // One slot per tag from 256 to 325, found by subtracting kWidth. If a tag occurs twice, the
    // later entry wins.
    Entry entries[kTileByteCounts + 1 - kWidth];
    for (std::size_t i = 0; i < uEntries; ++i) {
        const std::size_t uAt = uDirectory + 2 + 12 * i;
        const std::uint32_t uTag = t.u16(uAt);
        // Also keeps the index below inside the table.
        if (!isChecked(uTag)) continue;
        Entry& e = entries[uTag - kWidth];
        e.uType = t.u16(uAt + 2);
        e.uCount = t.u32(uAt + 4);
        const std::size_t uSize = typeSize(e.uType);
        if (uSize == 0 || e.uCount == 0) invalid("the TIFF's directory is damaged");
        // Dividing the file's size bounds the count, so the products below cannot overflow.
        if (e.uCount > b.n / uSize) truncated();
        // Values of up to 4 bytes sit in the entry itself, others at the offset it gives: two
        // shorts are at uAt + 8, three shorts (6 bytes) elsewhere.
        e.uValues = e.uCount * uSize <= 4 ? uAt + 8 : t.u32(uAt + 8);
        if (!b.has(e.uValues, e.uCount * uSize)) truncated();
        e.bPresent = true;
    }
    const auto one = [&](std::uint32_t uTag, std::uint32_t uDefault) {
        const Entry& e = entries[uTag - kWidth];
        return e.bPresent ? value(t, e, 0) : uDefault;
    };

    const std::int64_t lWidth = one(kWidth, 0), lHeight = one(kLength, 0);
    checkSize(lWidth, lHeight, lMaxPixels);
    // Every sample of a pixel is decoded into one buffer: at most 8 bytes a pixel, as a file
    // of the largest picture may hold.
    const std::uint32_t uSamples = one(kSamplesPerPixel, 1);
    std::uint64_t uBitsPerPixel = 0;
    const Entry& bits = entries[kBitsPerSample - kWidth];
    // 65 samples of one bit already exceed the limit, so a huge sample count cannot prolong the
    // loop. If fewer depths than samples are listed, the last is repeated: 4 samples with the
    // single depth 8 make 32 bits. The count is at least 1 here, as entries with 0 were refused.
    for (std::uint32_t i = 0; i < uSamples && i < 65; ++i)
        uBitsPerPixel += bits.bPresent ? value(t, bits, std::min(i, bits.uCount - 1)) : 1;
    if (uSamples == 0 || uBitsPerPixel == 0 || uBitsPerPixel > 64) invalid("the TIFF's pixels have an unknown layout");

    const bool bTiled = entries[kTileWidth - kWidth].bPresent || entries[kTileOffsets - kWidth].bPresent;
    std::int64_t lParts = 0;
    if (bTiled) {
        // Each tile is decoded whole, wherever it lies.
        const std::int64_t lTileWidth = one(kTileWidth, 0), lTileLength = one(kTileLength, 0);
        if (lTileWidth <= 0 || lTileLength <= 0) invalid("the TIFF's tiles have a width or height of 0");
        if (lTileWidth * lTileLength > lMaxPixels) {
            checks::fail(errors::kOutOfMemory, "the TIFF's tiles are too large to open: " + std::to_string(lTileWidth) +
                                                   " x " + std::to_string(lTileLength) + " pixels");
        }
        // Rounded up, since a tile that is partly outside still counts: a width of 100 with tiles
        // of 64 needs 2 across.
        lParts = ((lWidth + lTileWidth - 1) / lTileWidth) * ((lHeight + lTileLength - 1) / lTileLength);
    } else {
        // Without the tag the whole picture is one strip, and 0 rows become 1 so that the division
        // holds. The clamp needs lHeight to be at least 1, which checkSize has ensured.
        const std::int64_t lRows = std::clamp<std::int64_t>(one(kRowsPerStrip, 0xFFFFFFFF), 1, lHeight);
        lParts = (lHeight + lRows - 1) / lRows;
    }
    const Entry& offsets = entries[(bTiled ? kTileOffsets : kStripOffsets) - kWidth];
    const Entry& counts = entries[(bTiled ? kTileByteCounts : kStripByteCounts) - kWidth];
    if (!offsets.bPresent || !counts.bPresent) invalid("the TIFF does not say where its pixels are");
    // Planes stored apart have a strip or tile per sample.
    const std::int64_t lListed = std::min(offsets.uCount, counts.uCount);
    if (lListed < lParts) truncated();
    // Goes over each listed pair, even those beyond lParts.
    for (std::int64_t i = 0; i < lListed; ++i) {
        if (!b.has(value(t, offsets, static_cast<std::size_t>(i)), value(t, counts, static_cast<std::size_t>(i))))
            truncated();
    }
    return {};
}

}  // namespace tintorel::hostqt
