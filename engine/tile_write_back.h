#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/add_row.h"
#include "engine/convolution_worker.h"
#include "engine/stream_store.h"

namespace tintorel::detail {

// A neighbourhood filter of radius n computes each tile of the picture (see RunColumnStrips)
// from the picture into the work buffer, and the result must then reach the picture as well:
// copied, or combined with the picture's own pixels by a weighted addition (Emboss adds 127 to
// the kernel's result, Unsharp takes twice the picture less the blur). Done as a pass of its
// own, that is one more read and write of the whole picture. Instead each tile brings back the
// rows it has finished while they are still in the cache: a pixel of the picture may change as
// soon as no tile still has to read it, which holds for every pixel of a tile that lies at
// least n rows and n columns inside it, once the rows n beyond it are computed. What is left,
// a frame n pixels wide around every tile (and, for an addition, the picture's own edge band),
// is brought back after all the tiles. Every pixel is written exactly once, so an addition,
// which reads the pixel it replaces, gives what one pass after the filter gives.
struct WriteBack {
    PixelPlane cBuffer, cImage;
    std::int32_t lHalf = 1;           // the filter's radius
    std::int32_t lStripWidth = 0;     // the tiling: StripWidthOf(lStripWidth) from column lHalf
    bool bAdd = false;                // false: copy the buffer's pixels into the picture
    bool bThroughRing = false;        // tiles compute into a small ring of rows (see ComputeTileAndWriteBack)
    std::int32_t lFrom = 0, lTo = 0, lConstant = 0;   // the addition: picture = lTo x picture + lFrom x buffer + lConstant
    AddRowFunction add = nullptr;

    // Brings back the pixels [x0, x1) of memory row r, from the buffer or from pFrom (the
    // same pixels held elsewhere).
    void Row(std::int32_t r, std::int32_t x0, std::int32_t x1) const;
    void RowFrom(const std::uint8_t* pFrom, std::int32_t r, std::int32_t x0, std::int32_t x1) const;
    // After every tile: the frames, and for an addition the picture's edge band.
    void Frames(int iThreads) const;
};

// The Copy and the two additions of the built-in filters. The planes must have at least one
// interior pixel (width and height above 2 x lHalf).
WriteBack CopyBack(const PixelPlane& cBuffer, const PixelPlane& cImage, std::int32_t lHalf, std::int32_t lStripWidth);
WriteBack AddBack(const PixelPlane& cBuffer, const PixelPlane& cImage, std::int32_t lHalf, std::int32_t lStripWidth,
                  std::int32_t lFrom, std::int32_t lTo, std::int32_t lConstant);

// Rows of a tile computed between two write-backs: few, so that the rows brought back are
// still in the cache when a strip's rows are long.
inline constexpr std::int32_t kWriteBackRows = 4;

// The ring of the calling thread for tiles lColumns wide and a filter of radius n: lBlocks
// blocks of kWriteBackRows rows, lStride bytes apart. Null when the tile is too wide for it
// or its memory can't be had; the tile then computes straight into the buffer.
struct RowRing {
    std::uint8_t* pBits = nullptr;
    std::int32_t lStride = 0;
    std::int32_t lBlocks = 0;
};
RowRing ThreadRowRing(std::int32_t n, std::int32_t lColumns);

// Whether tiles should go through the ring for a run on iThreads threads (0: one per core).
// The ring saves the memory the reads of the buffer's lines, and costs the cores one more
// copy of each row within the cache: it pays when enough threads share the memory that it is
// what limits them (measured on a 15-core machine: 10-25 % slower up to 4 threads, about
// even at 8, 15-30 % faster at 15).
bool RingPays(int iThreads);

// Runs computeRows(a, b, cOut) over the tile's rows [r0, r1) a few rows at a time, the rows
// written to cOut, and after each step brings back the rows of the tile's own inside that no
// later step reads.
//
// Computed straight into the buffer, every row costs the memory a read of the buffer's lines
// before they are written. Through the ring, each step's rows are computed into the
// cache-sized ring, streamed from there into the buffer, and brought back into the picture
// from the ring, so the buffer is only written.
template <class ComputeRows>
void ComputeTileAndWriteBack(const WriteBack& w, std::int32_t x0, std::int32_t x1, std::int32_t r0, std::int32_t r1,
                             const ComputeRows& computeRows) {
    const std::int32_t n = w.lHalf;
    // The rows the filter computes, and the inside of the tile that only it reads.
    const std::int32_t lFirst = std::max(r0, n), lEnd = std::min(r1, w.cImage.lHeight - n);
    const std::int32_t lOwnFirst = lFirst + n, lOwnEnd = lEnd - n;
    const RowRing cRing = w.bThroughRing && x1 > x0 ? ThreadRowRing(n, x1 - x0) : RowRing{};
    const bool bRing = cRing.pBits != nullptr;
    // Row r of the tile lies in block ((r - lFirst) / kWriteBackRows) % lBlocks; a row brought
    // back is at most n rows behind the step, so it is still in the ring.
    auto ringRow = [&](std::int32_t r) {
        const std::int32_t lStep = (r - lFirst) / kWriteBackRows, lInBlock = (r - lFirst) % kWriteBackRows;
        return cRing.pBits + std::ptrdiff_t((lStep % cRing.lBlocks) * kWriteBackRows + lInBlock) * cRing.lStride;
    };
    const auto uRowBytes = static_cast<std::size_t>(x1 - x0) * 3;
    for (std::int32_t a = lFirst; a < lEnd; a += kWriteBackRows) {
        const std::int32_t b = std::min(a + kWriteBackRows, lEnd);
        if (bRing) {
            computeRows(a, b, PixelPlane{ringRow(a), x1 - x0, b - a, cRing.lStride, a, x0});
            for (std::int32_t r = a; r < b; ++r) StreamBytes(w.cBuffer.At(x0, r), ringRow(r), uRowBytes);
        } else {
            computeRows(a, b, w.cBuffer);
        }
        if (x1 - x0 <= 2 * n) continue;
        // Rows up to b - n - 1 are read by no row at or after b.
        for (std::int32_t r = std::max(a - n, lOwnFirst); r < std::min(b - n, lOwnEnd); ++r)
            w.RowFrom(bRing ? ringRow(r) + std::ptrdiff_t(n) * 3 : w.cBuffer.At(x0 + n, r), r, x0 + n, x1 - n);
    }
    if (bRing) EndStreaming();
}

}  // namespace tintorel::detail
