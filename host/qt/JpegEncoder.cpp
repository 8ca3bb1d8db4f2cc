#include "host/qt/JpegEncoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "host/core/Error.h"
#include "host/core/thread_pool.h"

namespace tintorel::hostqt {
namespace {

struct HandleCloser {
    void operator()(void* h) const { tjDestroy(h); }
};
struct BufferFree {
    void operator()(unsigned char* p) const { tjFree(p); }
};
using JpegBytes = std::unique_ptr<unsigned char, BufferFree>;

[[noreturn]] void cannotEncode(const char* pWhy) {
    throw Error(errors::kOutOfMemory, kAppName, std::string("the JPEG could not be made: ") + pWhy);
}

// 4:2:0 codes the picture in blocks (MCUs) of 16 x 16 pixels.
constexpr int kMcuSide = 16;
// A strip coded on its own holds at least this many rows of blocks: below that the headers
// and the threads cost more than they save.
constexpr int kLeastStripBlockRows = 8;

struct Coded {
    JpegBytes bytes;
    std::size_t uSize = 0;
};

// The rows [y0, y1) from the top as a JPEG of their own.
Coded encodeRows(const BgrPixels& pixels, int iQuality, int y0, int y1) {
    const std::unique_ptr<void, HandleCloser> handle(tjInitCompress());
    if (!handle) cannotEncode("out of memory");
    // Memory row r holds picture row r from the top, or from the bottom when bottom-up.
    const int iFirstMemoryRow = pixels.bBottomUp ? pixels.lHeight - y1 : y0;
    const unsigned char* pRows = pixels.pPixels + pixels.uRowBytes * static_cast<std::size_t>(iFirstMemoryRow);
    unsigned char* pOut = nullptr;
    unsigned long ulSize = 0;
    // As Qt's writer left libjpeg: the accurate integer DCT (the library's own default is the
    // fast one), the standard Huffman tables.
    const int iResult = tjCompress2(handle.get(), pRows, pixels.lWidth, static_cast<int>(pixels.uRowBytes), y1 - y0,
                                    TJPF_BGR, &pOut, &ulSize, TJSAMP_420, std::clamp(iQuality, 1, 100),
                                    TJFLAG_ACCURATEDCT | (pixels.bBottomUp ? TJFLAG_BOTTOMUP : 0));
    Coded c{JpegBytes(pOut), ulSize};
    if (iResult != 0) cannotEncode(tjGetErrorStr2(handle.get()));
    return c;
}

// Where the SOF0 and SOS segments of a JPEG the library made start, and its coded data (just
// past the SOS segment, up to the EOI that ends the file); false if the file is not of the
// form the library writes.
struct Layout {
    std::size_t uSof = 0, uSos = 0, uData = 0;
};
bool layoutOf(const Coded& c, Layout& l) {
    const unsigned char* p = c.bytes.get();
    if (c.uSize < 4 || p[c.uSize - 2] != 0xFF || p[c.uSize - 1] != 0xD9) return false;
    std::size_t i = 2;   // past SOI
    while (i + 4 <= c.uSize && p[i] == 0xFF) {
        const unsigned char uMarker = p[i + 1];
        const std::size_t uLength = (std::size_t{p[i + 2]} << 8) | p[i + 3];
        if (uMarker == 0xC0) l.uSof = i;
        if (uMarker == 0xDA) {
            l.uSos = i;
            l.uData = i + 2 + uLength;
            return l.uSof != 0 && l.uData + 2 <= c.uSize;
        }
        i += 2 + uLength;
    }
    return false;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const BgrPixels& pixels, int iQuality, int iThreads) {
    if (pixels.pPixels == nullptr || pixels.lWidth <= 0 || pixels.lHeight <= 0) cannotEncode("there is no picture");
    // Strips of whole block rows are coded on their own, over the threads, and joined as the
    // restart intervals of one file: each strip's blocks depend on its own pixels alone (4:2:0
    // takes each 2 x 2 square of a block), so the coded blocks are those of one pass, and a
    // decoder gives exactly the same pixels. A restart interval counts at most 65535 blocks.
    const long lBlocksAcross = (pixels.lWidth + kMcuSide - 1) / kMcuSide;
    const int iBlockRows = (pixels.lHeight + kMcuSide - 1) / kMcuSide;
    const unsigned uThreads = iThreads > 0 ? static_cast<unsigned>(iThreads) : detail::CoreCount();
    int iStrips = std::min<int>(static_cast<int>(uThreads), iBlockRows / kLeastStripBlockRows);
    if (iStrips > 1) iStrips = std::max<long>(iStrips, (iBlockRows * lBlocksAcross + 65534) / 65535);
    const int iStripBlockRows = iStrips > 1 ? (iBlockRows + iStrips - 1) / iStrips : iBlockRows;
    iStrips = (iBlockRows + iStripBlockRows - 1) / iStripBlockRows;
    if (iStrips <= 1 || lBlocksAcross * iStripBlockRows > 65535) {
        const Coded c = encodeRows(pixels, iQuality, 0, pixels.lHeight);
        return {c.bytes.get(), c.bytes.get() + c.uSize};
    }

    std::vector<Coded> strips(static_cast<std::size_t>(iStrips));
    detail::ParallelRanges(iStrips, 1, static_cast<int>(uThreads), [&](std::int64_t i0, std::int64_t i1) {
        for (std::int64_t i = i0; i < i1; ++i) {
            const int y0 = static_cast<int>(i) * iStripBlockRows * kMcuSide;
            strips[static_cast<std::size_t>(i)] =
                encodeRows(pixels, iQuality, y0, std::min(pixels.lHeight, y0 + iStripBlockRows * kMcuSide));
        }
    });
    std::vector<Layout> layouts(strips.size());
    for (std::size_t i = 0; i < strips.size(); ++i)
        if (!layoutOf(strips[i], layouts[i])) cannotEncode("the library wrote headers of another form");

    // The first strip's headers with the whole height, a DRI segment before its SOS, then
    // each strip's coded data (without its EOI), RSTn between them, and one EOI.
    const unsigned char* pFirst = strips.front().bytes.get();
    const Layout& head = layouts.front();
    std::size_t uTotal = head.uData + 6 + 2;
    for (std::size_t i = 0; i < strips.size(); ++i) uTotal += strips[i].uSize - layouts[i].uData;
    std::vector<std::uint8_t> out;
    out.reserve(uTotal);
    out.insert(out.end(), pFirst, pFirst + head.uSos);
    const std::size_t uHeightAt = head.uSof + 5;   // FF C0, length (2), precision (1), then the height
    out[uHeightAt] = static_cast<std::uint8_t>(pixels.lHeight >> 8);
    out[uHeightAt + 1] = static_cast<std::uint8_t>(pixels.lHeight & 0xFF);
    const long lInterval = lBlocksAcross * iStripBlockRows;
    out.insert(out.end(), {0xFF, 0xDD, 0x00, 0x04, static_cast<std::uint8_t>(lInterval >> 8), static_cast<std::uint8_t>(lInterval & 0xFF)});
    out.insert(out.end(), pFirst + head.uSos, pFirst + head.uData);
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (i > 0) out.insert(out.end(), {0xFF, static_cast<std::uint8_t>(0xD0 + (i - 1) % 8)});
        const unsigned char* p = strips[i].bytes.get();
        out.insert(out.end(), p + layouts[i].uData, p + strips[i].uSize - 2);
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

}  // namespace tintorel::hostqt
