/*
 * Walks the PNG's chunks, verifying each one and noting where the image data lies, then inflates
 * that data in one call, undoes the row filters and writes the pixels out as BGR. The walk has to
 * reach IEND before anything is inflated. A doubt about the file gives nullopt, but a size over
 * the limit or a decompressor that cannot be allocated throws through checks. The noted spans
 * point into the caller's bytes, so nothing is copied while walking.
 */
#include "host/qt/RgbPngDecoder.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/qt/picture_checks.h"

namespace tintorel::hostqt {
namespace {

// The first byte weighs most: 00 00 01 00 gives 256. Widening before the shift keeps a high first
// byte out of a signed int's sign bit.
std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// libpng's own limit on a width or height, which it refuses beyond.
constexpr std::uint32_t kMostSide = 1'000'000;
// Ancillary chunks larger than this go to libpng, which has limits of its own for them.
constexpr std::uint32_t kMostAncillaryBytes = 1u << 20;

// Lets unique_ptr free the decompressor on the early returns too.
struct DecompressorFree {
    void operator()(libdeflate_decompressor* p) const { libdeflate_free_decompressor(p); }
};

// Undoes row y's filter in place; the row above is already undone (none above row 0).
bool unfilter(std::uint8_t* pRow, const std::uint8_t* pAbove, std::size_t uBytes) {
    // The filter number is the byte just before the pixels, so pRow must point one past the start
    // of a stored row.
    const std::uint8_t uFilter = pRow[-1];
    switch (uFilter) {
    case 0:
        return true;
    case 1:
        // Adds the same channel of the pixel to the left, which must already be undone, hence the
        // ascending order. The first pixel has no left neighbour and stands as stored. Sums wrap
        // at 256: 250 + 10 gives 4.
        for (std::size_t i = 3; i < uBytes; ++i) pRow[i] = static_cast<std::uint8_t>(pRow[i] + pRow[i - 3]);
        return true;
    case 2:
        // Above row 0 counts as zeros, so there the bytes stay as they are.
        if (pAbove)
            for (std::size_t i = 0; i < uBytes; ++i) pRow[i] = static_cast<std::uint8_t>(pRow[i] + pAbove[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < uBytes; ++i) {
            const int a = i >= 3 ? pRow[i - 3] : 0, b = pAbove ? pAbove[i] : 0;
            // The sum is taken in int, so 255 + 254 halves to 254 instead of wrapping first.
            pRow[i] = static_cast<std::uint8_t>(pRow[i] + ((a + b) >> 1));
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < uBytes; ++i) {
            const int a = i >= 3 ? pRow[i - 3] : 0, b = pAbove ? pAbove[i] : 0, c = pAbove && i >= 3 ? pAbove[i - 3] : 0;
            // Distances of a, b and c from the estimate a + b - c, simplified. With a = 10, b =
            // 20, c = 12 the estimate is 18 and the distances are 8, 2 and 6, so b is added. On a
            // tie a goes before b, and b before c; another order would decode wrong pixels.
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            pRow[i] = static_cast<std::uint8_t>(pRow[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

std::optional<host::PlainBitmap> DecodeRgbPng(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels) {
    const std::uint8_t* p = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t uPos = 8;   // after the signature, which the caller has checked
    std::uint32_t uWidth = 0, uHeight = 0;
    std::vector<std::span<const std::uint8_t>> data;
    bool bDataEnded = false;
    for (bool bFirst = true;; bFirst = false) {
        // Length, type and CRC take 12 bytes even in an empty chunk. The subtraction is unsigned
        // and relies on uPos never passing n.
        if (n - uPos < 12) return std::nullopt;
        const std::uint32_t uLength = be32(p + uPos);
        // The first test also keeps uLength + 4 below from wrapping in 32 bits.
        if (uLength > 0x7FFFFFFFu || n - uPos - 12 < uLength) return std::nullopt;
        const std::uint8_t* pType = p + uPos + 4;
        // The CRC covers the type and the data but not the length field.
        if (libdeflate_crc32(0, pType, uLength + 4) != be32(pType + 4 + uLength)) return std::nullopt;
        const std::uint8_t* pData = pType + 4;
        uPos += 12 + std::size_t{uLength};
        if (!isLetter(pType[0]) || !isLetter(pType[1]) || !isLetter(pType[2]) || !isLetter(pType[3])) return std::nullopt;
        // Refuses both a first chunk that is not IHDR and a second IHDR later on.
        if (bFirst != (std::memcmp(pType, "IHDR", 4) == 0)) return std::nullopt;
        if (bFirst) {
            if (uLength != 13) return std::nullopt;
            uWidth = be32(pData);
            uHeight = be32(pData + 4);
            static constexpr std::uint8_t kRgb8[] = {8, 2, 0, 0, 0};   // depth, RGB, deflate, filters, no interlace
            if (std::memcmp(pData + 8, kRgb8, 5) != 0 || uWidth == 0 || uHeight == 0 || uWidth > kMostSide ||
                uHeight > kMostSide)
                return std::nullopt;
        } else if (std::memcmp(pType, "IDAT", 4) == 0) {
            if (bDataEnded) return std::nullopt;
            data.emplace_back(pData, uLength);
        } else if (std::memcmp(pType, "IEND", 4) == 0) {
            break;
        } else {
            // Image data must be consecutive: another chunk after the first IDAT ends the run, and
            // a later IDAT is then refused.
            bDataEnded = !data.empty();
            // Bit 0x20 is the letter's case: capital P (0x50) marks a critical chunk, small t
            // (0x74) an ancillary one. That is why tRNS has to be named separately.
            const bool bCritical = (pType[0] & 0x20) == 0;   // PLTE and any other the decoder must know
            if (bCritical || std::memcmp(pType, "tRNS", 4) == 0 || uLength > kMostAncillaryBytes) return std::nullopt;
        }
    }
    if (data.empty()) return std::nullopt;
    checks::checkSize(uWidth, uHeight, lMaxPixels);

    // The image data as one buffer: itself when it comes in one chunk.
    std::vector<std::uint8_t> joined;
    // Either a view of the caller's bytes or of joined, which must therefore live until inflating
    // is done.
    std::span<const std::uint8_t> compressed = data.front();
    if (data.size() > 1) {
        for (const auto& d : data) joined.insert(joined.end(), d.begin(), d.end());
        compressed = joined;
    }
    const std::size_t uBytes = std::size_t{uWidth} * 3;
    // Each row has its filter byte in front: 2 x 3 pixels take (6 + 1) * 3 = 21 bytes.
    std::vector<std::uint8_t> rows((uBytes + 1) * uHeight);
    const std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) checks::fail(errors::kOutOfMemory, "Out of memory");
    std::size_t uRead = 0;
    // Without an output count, libdeflate succeeds only when the rows fill exactly.
    if (libdeflate_zlib_decompress_ex(decompressor.get(), compressed.data(), compressed.size(), rows.data(), rows.size(),
                                      &uRead, nullptr) != LIBDEFLATE_SUCCESS ||
        uRead != compressed.size())
        return std::nullopt;

    host::PlainBitmap cPlain;
    cPlain.lWidth = static_cast<std::int32_t>(uWidth);
    cPlain.lHeight = static_cast<std::int32_t>(uHeight);
    cPlain.bgr.resize(uBytes * uHeight);
    const std::uint8_t* pAbove = nullptr;
    for (std::size_t y = 0; y < uHeight; ++y) {
        // Skips the filter byte, which unfilter reads back at pRow[-1].
        std::uint8_t* pRow = rows.data() + (uBytes + 1) * y + 1;
        if (!unfilter(pRow, pAbove, uBytes)) return std::nullopt;
        std::uint8_t* pOut = cPlain.bgr.data() + uBytes * y;
        for (std::size_t i = 0; i < uBytes; i += 3) {
            pOut[i] = pRow[i + 2];
            pOut[i + 1] = pRow[i + 1];
            pOut[i + 2] = pRow[i];
        }
        // The next row's filter needs this row undone but still in RGB order, so it refers to rows
        // and not to the swapped output.
        pAbove = pRow;
    }
    return cPlain;
}

}  // namespace tintorel::hostqt
