/*
 * Turns the first frame of a GIF held in memory into a blue, green, red picture the size of the
 * logical screen. DecodeGif first has checkGif walk the raw blocks, so sizes and lengths are
 * settled before giflib sees a byte. giflib then pulls the same bytes through readSource, and the
 * graphic control block, frame position and colour tables are gathered before any pixel is
 * written. The screen is filled with the background, the frame's part is blackened, and the
 * decoded lines are painted over it in the order rowOrder gives.
 */
#include "host/qt/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "host/qt/picture_checks.h"

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

// Little-endian and without a range check, so the caller must have tested both bytes with has
// first. Bytes 0x40 0x01 give 320.
std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t i) { return b[i] | std::uint32_t{b[i + 1]} << 8; }
bool has(std::span<const std::uint8_t> b, std::size_t uFrom, std::size_t uCount) {
    // Testing uFrom first keeps the subtraction from wrapping; adding the two instead could
    // overflow.
    return uFrom <= b.size() && uCount <= b.size() - uFrom;
}

// Skips a chain of data sub-blocks; false when the file ends inside it.
bool skipSubBlocks(std::span<const std::uint8_t> b, std::size_t& uPos) {
    for (;;) {
        if (!has(b, uPos, 1)) return false;
        // Each sub-block opens with its length, and a length of 0 closes the chain, leaving uPos
        // just past it.
        const std::size_t uLength = b[uPos++];
        if (uLength == 0) return true;
        if (!has(b, uPos, uLength)) return false;
        uPos += uLength;
    }
}

// Walks the file up to the end of the first frame's data: the sizes of the logical screen
// (which is allocated whole) and of the frame (which is decoded whole), and every block the
// decoder will read, so that it never meets the end of the file.
void checkGif(std::span<const std::uint8_t> b, std::int64_t lMaxPixels) {
    // The signature takes 6 bytes and the screen descriptor 7.
    if (!has(b, 0, 13)) truncated();
    checkSize(u16(b, 6), u16(b, 8), lMaxPixels);
    std::size_t uPos = 13;
    // The low three bits n stand for 2^(n+1) colours of 3 bytes each: n = 7 gives 768 bytes. This
    // may carry uPos past the end, which the next has call catches.
    if (b[10] & 0x80) uPos += 3u << ((b[10] & 7) + 1);
    for (;;) {
        if (!has(b, uPos, 1)) truncated();
        const std::uint8_t uIntroducer = b[uPos++];
        if (uIntroducer == 0x21) {
            ++uPos;   // the extension's label
            if (!skipSubBlocks(b, uPos)) truncated();
        } else if (uIntroducer == 0x2C) {
            if (!has(b, uPos, 9)) truncated();
            checkSize(u16(b, uPos + 4), u16(b, uPos + 6), lMaxPixels);
            const std::uint8_t uFlags = b[uPos + 8];
            uPos += 9;
            if (uFlags & 0x80) uPos += 3u << ((uFlags & 7) + 1);
            if (!has(b, uPos, 1)) truncated();
            // This byte is the LZW minimum code size, which stands before the frame's data
            // sub-blocks.
            if (b[uPos] < 1 || b[uPos] > 11) invalid("the GIF's compressed pixels are damaged");
            ++uPos;
            if (!skipSubBlocks(b, uPos)) truncated();
            // Later frames go unexamined, since DecodeGif reads no further than this one.
            return;
        } else if (uIntroducer == 0x3B) {
            invalid("the GIF holds no picture");
        } else {
            invalid("the GIF is damaged");
        }
    }
}

// The reading position giflib's callback keeps between calls. It must outlive the open GIF, so
// DecodeGif declares it first.
struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t uPos = 0;
};

int readSource(GifFileType* pGif, GifByteType* pTo, int iCount) {
    auto& source = *static_cast<Source*>(pGif->UserData);
    // uPos never passes the end, so the subtraction can't wrap; near the end giflib gets fewer
    // bytes than it asked for.
    const std::size_t uCount = std::min(static_cast<std::size_t>(std::max(iCount, 0)), source.bytes.size() - source.uPos);
    std::memcpy(pTo, source.bytes.data() + source.uPos, uCount);
    source.uPos += uCount;
    return static_cast<int>(uCount);
}

// Closes the GIF on every way out of DecodeGif, exceptions included.
struct CloseGif {
    void operator()(GifFileType* pGif) const { DGifCloseFile(pGif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, CloseGif>;

// Counts pixels, not bytes; a count of 0 writes nothing. uRgb has red in its top byte, while the
// picture stores blue first.
void fillRow(std::uint8_t* pBgr, std::int64_t lCount, std::uint32_t uRgb) {
    for (std::int64_t i = 0; i < lCount; ++i, pBgr += 3) {
        pBgr[0] = static_cast<std::uint8_t>(uRgb & 0xFF);
        pBgr[1] = static_cast<std::uint8_t>(uRgb >> 8 & 0xFF);
        pBgr[2] = static_cast<std::uint8_t>(uRgb >> 16);
    }
}

std::uint32_t rgbOf(const GifColorType& c) { return std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue; }

// The frame's rows in the order the file holds them: as shown, or in the four passes of an
// interlaced frame (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
std::vector<std::int64_t> rowOrder(std::int64_t lHeight, bool bInterlaced) {
    std::vector<std::int64_t> aRows;
    aRows.reserve(static_cast<std::size_t>(lHeight));
    if (!bInterlaced) {
        for (std::int64_t y = 0; y < lHeight; ++y) aRows.push_back(y);
        return aRows;
    }
    // A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9: each row once.
    constexpr std::int64_t aStart[4] = {0, 4, 2, 1}, aStep[4] = {8, 8, 4, 2};
    for (int iPass = 0; iPass < 4; ++iPass)
        for (std::int64_t y = aStart[iPass]; y < lHeight; y += aStep[iPass]) aRows.push_back(y);
    return aRows;
}

}  // namespace

bool IsGifFile(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

host::PlainBitmap DecodeGif(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels) {
    // Has to come before DGifOpen, and before the buffers below, whose sizes rest on its limits.
    checkGif(bytes, lMaxPixels);
    Source source{bytes};
    int iError = 0;
    const GifFile gif(DGifOpen(&source, readSource, &iError));
    if (!gif) invalid("the GIF is damaged");

    // The extensions before the first frame: the last graphic control block holds its
    // transparent index.
    int iTransparent = NO_TRANSPARENT_COLOR;
    for (GifRecordType eRecord = UNDEFINED_RECORD_TYPE; eRecord != IMAGE_DESC_RECORD_TYPE;) {
        if (DGifGetRecordType(gif.get(), &eRecord) == GIF_ERROR) invalid("the GIF is damaged");
        if (eRecord == EXTENSION_RECORD_TYPE) {
            int iCode = 0;
            GifByteType* pBlock = nullptr;
            if (DGifGetExtension(gif.get(), &iCode, &pBlock) == GIF_ERROR) invalid("the GIF is damaged");
            GraphicsControlBlock control{};
            // pBlock[0] is the block's length and its data starts one byte on. A later control
            // block without transparency sets the index back to NO_TRANSPARENT_COLOR.
            if (iCode == GRAPHICS_EXT_FUNC_CODE && pBlock && DGifExtensionToGCB(pBlock[0], pBlock + 1, &control) == GIF_OK)
                iTransparent = control.TransparentColor;
            // The rest of the extension must be read up to its null block, or the next record
            // would be looked for in the middle of it.
            while (pBlock)
                if (DGifGetExtensionNext(gif.get(), &pBlock) == GIF_ERROR) invalid("the GIF is damaged");
        } else if (eRecord == TERMINATE_RECORD_TYPE) {
            invalid("the GIF holds no picture");
        }
    }
    // Fills gif->Image, including the frame's own colour table, so the fields below can be read
    // only after it.
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) invalid("the GIF's compressed pixels are damaged");

    const std::int64_t lScreenWidth = gif->SWidth, lScreenHeight = gif->SHeight;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* pGlobal = gif->SColorMap;
    const ColorMapObject* pTable = frame.ColorMap ? frame.ColorMap : pGlobal;
    // The comparison with ColorCount keeps a background index past the table from reading outside
    // it; black is used then.
    const bool bBackground = iTransparent == NO_TRANSPARENT_COLOR && pGlobal && gif->SBackGroundColor < pGlobal->ColorCount;
    const std::uint32_t uBackground = bBackground ? rgbOf(pGlobal->Colors[gif->SBackGroundColor]) : 0;

    host::PlainBitmap cPlain;
    cPlain.lWidth = static_cast<std::int32_t>(lScreenWidth);
    cPlain.lHeight = static_cast<std::int32_t>(lScreenHeight);
    const std::size_t uRowBytes = static_cast<std::size_t>(lScreenWidth) * 3;
    cPlain.bgr.resize(uRowBytes * static_cast<std::size_t>(lScreenHeight));
    for (std::int64_t y = 0; y < lScreenHeight; ++y)
        fillRow(cPlain.bgr.data() + uRowBytes * static_cast<std::size_t>(y), lScreenWidth, uBackground);

    // The part of the screen the frame covers starts black: rows the data doesn't reach stay so.
    const std::int64_t lLeft = frame.Left, lTop = frame.Top;
    // With a screen 100 wide, a frame 20 wide at 90 shows 10 pixels; at 120 the difference is
    // negative and clamps to 0.
    const std::int64_t lShownWidth = std::clamp<std::int64_t>(lScreenWidth - lLeft, 0, frame.Width);
    if (lShownWidth == 0 || lTop >= lScreenHeight) return cPlain;
    for (std::int64_t y = lTop; y < std::min<std::int64_t>(lScreenHeight, lTop + frame.Height); ++y)
        fillRow(cPlain.bgr.data() + uRowBytes * static_cast<std::size_t>(y) + lLeft * 3, lShownWidth, 0);

    // With 256 entries any byte is a valid index, however short the table is.
    std::vector<std::uint32_t> aColours(256, 0);
    if (pTable)
        for (int i = 0; i < std::min(pTable->ColorCount, 256); ++i) aColours[static_cast<std::size_t>(i)] = rgbOf(pTable->Colors[i]);
    // Comes after the table is copied, so that it replaces the colour stored there.
    if (iTransparent >= 0 && iTransparent < 256) aColours[static_cast<std::size_t>(iTransparent)] = 0;

    std::vector<GifPixelType> aLine(static_cast<std::size_t>(frame.Width));
    for (const std::int64_t y : rowOrder(frame.Height, frame.Interlace)) {
        // giflib hands out lines strictly in file order, so each is decoded even when it falls
        // below the screen. A failure keeps the rows already drawn.
        if (DGifGetLine(gif.get(), aLine.data(), frame.Width) == GIF_ERROR) {
            cPlain.sWarning = "the GIF's compressed pixels end early or are damaged: the part of the picture they lack is black";
            break;
        }
        // Not a break: in an interlaced frame a later pass returns to rows that are on the screen.
        if (lTop + y >= lScreenHeight) continue;
        std::uint8_t* pOut = cPlain.bgr.data() + uRowBytes * static_cast<std::size_t>(lTop + y) + lLeft * 3;
        for (std::int64_t x = 0; x < lShownWidth; ++x, pOut += 3) fillRow(pOut, 1, aColours[aLine[static_cast<std::size_t>(x)]]);
    }
    return cPlain;
}

}  // namespace tintorel::hostqt
