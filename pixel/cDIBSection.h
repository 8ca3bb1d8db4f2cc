#pragma once

#include <cstdint>
#include <memory>

#include "host/core/gdi.h"
#include "host/core/seams.h"
#include "host/core/stop_check.h"

namespace tintorel {

// A 24-bit bottom-up device-independent bitmap selected into a memory device context of its
// own, so the engine reads and writes its bytes in place while the window system copies
// pictures into and out of the same memory.
//
// Pixel layout: three bytes per pixel (blue, green, red); rows BytesPerScanLine() apart,
// width x 3 rounded up to a multiple of 4; memory row 0 is the bottom row as displayed.
// The padding at the end of each row is zero from creation. Transfers address the buffer
// in display coordinates (origin top left), so a whole-buffer transfer keeps it upright.
class cDIBSection {
public:
    cDIBSection() = default;
    ~cDIBSection();
    cDIBSection(cDIBSection&& other) noexcept;
    cDIBSection& operator=(cDIBSection&& other) noexcept;
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Puts a device-dependent copy on the clipboard (format CF_BITMAP). bAsDIB True only
    // shows a message and fails. True when the clipboard accepted the picture.
    bool CopyToClipboard(bool bAsDIB);

    // Writes the header for the size and asks for a DIB section made with lHDC; hDib gets
    // its handle (0 on failure). Refuses sizes of 0 or less and pixel memory above 2 GB.
    bool CreateDIB(host::HDC lHDC, std::int32_t lWidth, std::int32_t lHeight, host::HBITMAP& hDib);

    // Becomes a 24-bit copy of the picture, upright. A handle that is not a bitmap gives a
    // buffer without pixels.
    void CreateFromPicture(const host::Picture& picThis);

    // Releases what the buffer had, then makes a zero-filled picture of the size. False
    // (and no pixels, with the requested size in the header) when it cannot be made.
    bool Create(std::int32_t lWidth, std::int32_t lHeight);

    std::int32_t BytesPerScanLine() const;
    std::int32_t Width() const { return m_tBI.biWidth; }
    std::int32_t Height() const { return m_tBI.biHeight; }

    // Copies from lHDC at (lSrcLeft, lSrcTop) to the buffer's top-left corner; a negative
    // width or height means the buffer's own.
    void LoadPictureBlt(host::HDC lHDC, std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0,
                        std::int32_t lSrcWidth = -1, std::int32_t lSrcHeight = -1,
                        std::uint32_t eRop = host::SRCCOPY);

    // Copies the buffer from (lSrcLeft, lSrcTop) onto lHDC at (lDestLeft, lDestTop); a
    // negative width or height means the buffer's own.
    void PaintPicture(host::HDC lHDC, std::int32_t lDestLeft = 0, std::int32_t lDestTop = 0,
                      std::int32_t lDestWidth = -1, std::int32_t lDestHeight = -1,
                      std::int32_t lSrcLeft = 0, std::int32_t lSrcTop = 0,
                      std::uint32_t eRop = host::SRCCOPY) const;

    host::HDC hdc() const { return m_hDC; }
    host::HBITMAP hDib() const { return m_hDib; }
    std::uint8_t* DIBSectionBitsPtr() const { return m_lPtr; }

    // The buffer has pixels exactly when its context, its DIB and its memory all exist.
    bool HasPixels() const { return m_hDC != 0 && m_hDib != 0 && m_lPtr != nullptr; }
    // BytesPerScanLine() x Height() while the buffer has pixels, 0 otherwise.
    std::size_t ByteSize() const;
    const host::BITMAPINFOHEADER& Header() const { return m_tBI; }

    // Fills the buffer with noise from the random generator, seeded from the time of day:
    // gray levels row by row, or blue 0 with random green and red column by column.
    void RandomiseBits(bool bGray);

    void ClearUp();

    // A new buffer of the size holding the bilinear resample of this one (height first), or
    // nullptr when no buffer of that size can be made. This buffer is not changed. A buffer
    // without pixels raises 0x8004051B. The work is split over iThreads threads (0: one per
    // core), which changes no result. A stop requested in cStop ends the work between bands
    // of rows: the new buffer is then only part written.
    std::unique_ptr<cDIBSection> Resample(std::int32_t lNewHeight, std::int32_t lNewWidth, int iThreads = 0,
                                          StopCheck cStop = {}) const;

    // The same resample (to a size other than this buffer's) written into cSpare, a buffer
    // whose pixels are no longer needed, which takes the new size within its own memory: no
    // fresh memory to be cleared first. True when cSpare's memory holds the new size; false,
    // changing nothing, when it doesn't. This buffer is not changed. A stop requested in cStop
    // ends the work and gives false too, with cSpare back at its own size, its pixels lost.
    bool ResampleIntoSpare(cDIBSection& cSpare, std::int32_t lNewHeight, std::int32_t lNewWidth, int iThreads = 0,
                           StopCheck cStop = {}) const;

private:
    void ResampleInto(cDIBSection& cDest, int iThreads, StopCheck cStop) const;

    host::HBITMAP m_hDib = 0;
    host::HGDIOBJ m_hBmpOld = 0;
    host::HDC m_hDC = 0;
    std::uint8_t* m_lPtr = nullptr;
    host::BITMAPINFOHEADER m_tBI{};
};

}  // namespace tintorel
