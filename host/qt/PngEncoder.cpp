#include "host/qt/PngEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "host/core/Error.h"
#include "host/core/thread_pool.h"

namespace tintorel::hostqt {
namespace {

[[noreturn]] void outOfMemory() { throw Error(errors::kOutOfMemory, kAppName, "Out of memory"); }

// Blue, green, red into the red, green, blue of a PNG row.
void toRgb(const std::uint8_t* pBgr, std::uint8_t* pRgb, std::size_t uPixels) {
    for (std::size_t i = 0; i < uPixels; ++i, pBgr += 3, pRgb += 3) {
        pRgb[0] = pBgr[2];
        pRgb[1] = pBgr[1];
        pRgb[2] = pBgr[0];
    }
}

// The row under each filter, 1 to 4 (sub, up, average, Paeth), from the row and the one
// above it (zeros for the top row); bytes to the left of the row count as 0. One loop a
// filter, without branches, so that the compiler can use vectors for each.
void filterRow(const std::uint8_t* pRow, const std::uint8_t* pAbove, std::size_t uBytes,
               std::array<std::uint8_t*, 5>& out) {
    std::uint8_t* __restrict pSub = out[1];
    std::uint8_t* __restrict pUp = out[2];
    std::uint8_t* __restrict pAverage = out[3];
    std::uint8_t* __restrict pPaeth = out[4];
    const std::size_t uLeft = std::min<std::size_t>(3, uBytes);
    for (std::size_t i = 0; i < uLeft; ++i) {   // no left neighbours: Paeth predicts from above
        pSub[i] = pRow[i];
        pUp[i] = static_cast<std::uint8_t>(pRow[i] - pAbove[i]);
        pAverage[i] = static_cast<std::uint8_t>(pRow[i] - (pAbove[i] >> 1));
        pPaeth[i] = pUp[i];
    }
    for (std::size_t i = uLeft; i < uBytes; ++i) pSub[i] = static_cast<std::uint8_t>(pRow[i] - pRow[i - 3]);
    for (std::size_t i = uLeft; i < uBytes; ++i) pUp[i] = static_cast<std::uint8_t>(pRow[i] - pAbove[i]);
    for (std::size_t i = uLeft; i < uBytes; ++i)
        pAverage[i] = static_cast<std::uint8_t>(pRow[i] - ((pRow[i - 3] + pAbove[i]) >> 1));
    for (std::size_t i = uLeft; i < uBytes; ++i) {
        const std::int16_t a = pRow[i - 3], b = pAbove[i], c = pAbove[i - 3];
        const std::int16_t pa = static_cast<std::int16_t>(std::abs(b - c)), pb = static_cast<std::int16_t>(std::abs(a - c)),
                           pc = static_cast<std::int16_t>(std::abs(a + b - 2 * c));
        const std::int16_t predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        pPaeth[i] = static_cast<std::uint8_t>(pRow[i] - predicted);
    }
}

// libpng's measure of how well a filtered row compresses: its bytes as signed magnitudes.
std::uint64_t magnitude(const std::uint8_t* p, std::size_t uBytes) {
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < uBytes; ++i) {
        const std::uint8_t v = p[i];
        u += v < 128 ? v : 256u - v;
    }
    return u;
}

// Filters rows [y0, y1) into pOut, each as its filter byte and its filtered bytes.
void filterRows(const BgrPixels& pixels, std::int64_t y0, std::int64_t y1, std::uint8_t* pOut) {
    const std::size_t uBytes = static_cast<std::size_t>(pixels.lWidth) * 3;
    std::vector<std::uint8_t> scratch(uBytes * 7);
    std::uint8_t* pAbove = scratch.data();
    std::uint8_t* pRow = pAbove + uBytes;
    std::array<std::uint8_t*, 5> filtered{};
    for (std::size_t k = 1; k < 5; ++k) filtered[k] = pRow + uBytes * k;
    if (y0 > 0) toRgb(pixels.TopRow(y0 - 1), pAbove, static_cast<std::size_t>(pixels.lWidth));
    for (std::int64_t y = y0; y < y1; ++y, pOut += uBytes + 1) {
        toRgb(pixels.TopRow(y), pRow, static_cast<std::size_t>(pixels.lWidth));
        filtered[0] = pRow;
        filterRow(pRow, pAbove, uBytes, filtered);
        std::size_t uBest = 0;
        std::uint64_t uBestSum = magnitude(pRow, uBytes);
        for (std::size_t k = 1; k < 5; ++k) {
            const std::uint64_t u = magnitude(filtered[k], uBytes);
            if (u < uBestSum) uBestSum = u, uBest = k;
        }
        pOut[0] = static_cast<std::uint8_t>(uBest);
        std::memcpy(pOut + 1, filtered[uBest], uBytes);
        std::swap(pAbove, pRow);
    }
}

void putBe32(std::uint8_t* p, std::uint32_t u) {
    p[0] = static_cast<std::uint8_t>(u >> 24);
    p[1] = static_cast<std::uint8_t>(u >> 16);
    p[2] = static_cast<std::uint8_t>(u >> 8);
    p[3] = static_cast<std::uint8_t>(u);
}

// A chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char* pType, const std::uint8_t* pData, std::size_t uSize) {
    const std::size_t uStart = out.size();
    out.resize(uStart + 12 + uSize);
    std::uint8_t* p = out.data() + uStart;
    putBe32(p, static_cast<std::uint32_t>(uSize));
    std::memcpy(p + 4, pType, 4);
    if (uSize > 0) std::memcpy(p + 8, pData, uSize);
    putBe32(p + 8 + uSize, libdeflate_crc32(0, p + 4, uSize + 4));
}

struct CompressorFree {
    void operator()(libdeflate_compressor* p) const { libdeflate_free_compressor(p); }
};

}  // namespace

std::vector<std::uint8_t> EncodePng(const BgrPixels& pixels, int iLevel, int iThreads) {
    const std::size_t uBytes = static_cast<std::size_t>(pixels.lWidth) * 3;
    const std::size_t uHeight = static_cast<std::size_t>(pixels.lHeight);
    std::vector<std::uint8_t> filtered((uBytes + 1) * uHeight);
    // Each thread's rows start from the row above them, so the chunks are independent.
    detail::ParallelRanges(pixels.lHeight, 64, iThreads, [&](std::int64_t y0, std::int64_t y1) {
        filterRows(pixels, y0, y1, filtered.data() + (uBytes + 1) * static_cast<std::size_t>(y0));
    });

    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(
        libdeflate_alloc_compressor(std::clamp(iLevel, 0, 9)));
    if (!compressor) outOfMemory();
    std::vector<std::uint8_t> compressed(libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    compressed.resize(libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(), compressed.data(),
                                               compressed.size()));
    if (compressed.empty()) outOfMemory();   // the bound is always enough
    std::vector<std::uint8_t>().swap(filtered);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.reserve(compressed.size() + 64);
    // 8 bits a channel, RGB, deflate, the five filters, not interlaced.
    std::array<std::uint8_t, 13> header = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    putBe32(header.data(), static_cast<std::uint32_t>(pixels.lWidth));
    putBe32(header.data() + 4, static_cast<std::uint32_t>(pixels.lHeight));
    putChunk(out, "IHDR", header.data(), header.size());
    constexpr std::size_t kMostChunkBytes = std::size_t{1} << 30;   // a chunk holds less than 2^31 bytes
    for (std::size_t u = 0; u < compressed.size(); u += kMostChunkBytes)
        putChunk(out, "IDAT", compressed.data() + u, std::min(kMostChunkBytes, compressed.size() - u));
    putChunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace tintorel::hostqt
