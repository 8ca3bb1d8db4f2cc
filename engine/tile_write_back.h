#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/add_row.h"
#include "engine/convolution_worker.h"
#include "engine/stream_store.h"
#include "host/core/stop_check.h"

namespace tintorel::detail {

// A neighbourhood filter of radius n computes each tile of the picture (see RunColumnStrips)
// from the picture, and the result must reach the picture: copied, or combined with the
// picture's own pixels by a weighted addition (Emboss adds 127 to the kernel's result, Unsharp
// takes twice the picture less the blur). A filter can't write its result over the pixels it
// still reads, so each tile computes into a small ring of rows of its thread's own, or into the
// work buffer, and brings back the rows it has finished from there, while they are in the
// cache: a pixel of the picture may change as soon as no tile still has to read it, which
// holds for every pixel of a tile that lies at least n rows and n columns inside it, once the
// rows n beyond it are computed. What is left, a frame n pixels wide around every tile (and,
// for an addition, the picture's own edge band), is kept in the work buffer and brought back
// after all the tiles. The work buffer is scratch: through the ring only the frames pass
// through it. Every pixel of the picture is written exactly once, so an addition, which reads
// the pixel it replaces, gives what one pass after the filter gives.
struct WriteBack {
    PixelPlane cBuffer, cImage;
    std::int32_t lHalf = 1;           // the filter's radius
    std::int32_t lStripWidth = 0;     // the tiling: StripWidthOf(lStripWidth) from column lHalf
    bool bAdd = false;                // false: copy the buffer's pixels into the picture
    bool bThroughRing = false;        // tiles compute into a small ring of rows (see ComputeTileAndWriteBack)
    std::int32_t lFrom = 0, lTo = 0, lConstant = 0;   // the addition: picture = lTo x picture + lFrom x buffer + lConstant
    AddRowFunction add = nullptr;
    StopCheck cStop;                  // a requested stop ends a tile between its steps, and skips the frames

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
// The same memory as lRows rows of lColumns pixels and 64 bytes of slack each, lStride apart
// (lBlocks 0). One tile at a time uses it.
RowRing ThreadRows(std::int32_t lRows, std::int32_t lColumns);

// Whether tiles should go through the ring for a run on iThreads threads (0: one per core).
// The ring saves the memory the work buffer's traffic; on few threads, where memory is not
// what limits them, computing into the ring measured slower than computing into the buffer
// (by up to a quarter on one thread of a 15-core machine, which has memory to spare for one
// core).
bool RingPays(int iThreads);

// Runs computeRows(a, b, cOut) over the tile's rows [r0, r1) a few rows at a time, the rows
// written to cOut, and after each step brings back the rows of the tile's own inside that no
// later step reads.
//
// Through the ring, the rows are computed into the thread's ring (in the cache) and brought
// back into the picture from there; of each row only what the frames need goes on to the work
// buffer: the whole row where it lies in the tile's top or bottom frame, else its first and
// last n pixels. So the memory sees the picture read and written once, and the work buffer
// hardly at all. Otherwise (or without a ring: a tile too wide for it, or no memory for it)
// the rows are computed straight into the work buffer, which costs the memory a read and a
// write of the buffer's lines.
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
    const bool bOwnInside = x1 - x0 > 2 * n;
    const auto uRowBytes = static_cast<std::size_t>(x1 - x0) * 3, uFrameBytes = static_cast<std::size_t>(n) * 3;
    bool bStreamed = false;
    for (std::int32_t a = lFirst; a < lEnd && !w.cStop.Requested(); a += kWriteBackRows) {
        const std::int32_t b = std::min(a + kWriteBackRows, lEnd);
        if (bRing) {
            computeRows(a, b, PixelPlane{ringRow(a), x1 - x0, b - a, cRing.lStride, a, x0});
            for (std::int32_t r = a; r < b; ++r) {
                if (!bOwnInside || r < lOwnFirst || r >= lOwnEnd) {
                    StreamBytes(w.cBuffer.At(x0, r), ringRow(r), uRowBytes);
                    bStreamed = true;
                } else {
                    std::memcpy(w.cBuffer.At(x0, r), ringRow(r), uFrameBytes);
                    std::memcpy(w.cBuffer.At(x1 - n, r), ringRow(r) + uRowBytes - uFrameBytes, uFrameBytes);
                }
            }
        } else {
            computeRows(a, b, w.cBuffer);
        }
        if (!bOwnInside) continue;
        // Rows up to b - n - 1 are read by no row at or after b.
        for (std::int32_t r = std::max(a - n, lOwnFirst); r < std::min(b - n, lOwnEnd); ++r)
            w.RowFrom(bRing ? ringRow(r) + std::ptrdiff_t(n) * 3 : w.cBuffer.At(x0 + n, r), r, x0 + n, x1 - n);
    }
    if (bStreamed) EndStreaming();
}

}  // namespace tintorel::detail
