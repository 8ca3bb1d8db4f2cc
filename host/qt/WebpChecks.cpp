/*
 * Walks the chunks of a WebP's RIFF container and checks the sizes they claim before the picture
 * is decoded. A VP8X chunk sets the canvas, against which later picture chunks and animation
 * frames are compared, so it counts only for chunks after it. A file in which no picture or frame
 * turns up is reported as truncated.
 */
#include "host/qt/FormatChecks.h"

#include <cstring>

namespace tintorel::hostqt {
namespace {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

// Does no bounds check; the caller must know that 4 bytes exist at uAt.
bool isChunk(const checks::Bytes& b, std::size_t uAt, const char* sName) { return std::memcmp(b.p + uAt, sName, 4) == 0; }

struct Size {
    std::int64_t lWidth = 0, lHeight = 0;
};

// The size a VP8 (lossy) or VP8L (lossless) bitstream gives itself; its chunk is at uAt.
Size frameSize(const checks::Bytes& b, std::size_t uAt, std::size_t uLength) {
    const std::size_t uData = uAt + 8;
    if (isChunk(b, uAt, "VP8 ")) {
        if (uLength < 10) truncated();
        if (b.p[uData + 3] != 0x9D || b.p[uData + 4] != 0x01 || b.p[uData + 5] != 0x2A)
            invalid("the WebP's picture is damaged");
        // The low 14 bits hold the size; the top two are a scaling hint and are masked off.
        return {b.u16(uData + 6) & 0x3FFF, b.u16(uData + 8) & 0x3FFF};
    }
    if (uLength < 5) truncated();
    if (b.p[uData] != 0x2F) invalid("the WebP's picture is damaged");
    const std::uint32_t uBits = b.u32(uData + 1);
    // Width and height are packed in 14 bits each and stored less one, so 0 means 1.
    return {(uBits & 0x3FFF) + 1, ((uBits >> 14) & 0x3FFF) + 1};
}

}  // namespace

bool IsWebpFile(const checks::Bytes& b) {
    return b.has(0, 12) && std::memcmp(b.p, "RIFF", 4) == 0 && std::memcmp(b.p + 8, "WEBP", 4) == 0;
}

std::string CheckWebp(const checks::Bytes& b, std::int64_t lMaxPixels) {
    // The RIFF length leaves out its own 8-byte start. Bytes after uEnd are not looked at.
    const std::size_t uEnd = std::size_t{b.u32(4)} + 8;
    if (uEnd > b.n) truncated();
    bool bCanvas = false, bAnimated = false, bPicture = false;
    Size canvas;
    for (std::size_t uAt = 12; uAt + 8 <= uEnd;) {
        const std::size_t uLength = b.u32(uAt + 4);
        // The loop condition guarantees room for the chunk's header, so this subtraction cannot
        // wrap.
        if (uLength > uEnd - uAt - 8) truncated();
        if (isChunk(b, uAt, "VP8X")) {
            if (uLength < 10) truncated();
            bCanvas = true;
            bAnimated = (b.p[uAt + 8] & 0x02) != 0;
            // Canvas sides are 24-bit and stored less one: 99 means 100.
            canvas = {std::int64_t{b.u24(uAt + 12)} + 1, std::int64_t{b.u24(uAt + 15)} + 1};
            checkSize(canvas.lWidth, canvas.lHeight, lMaxPixels);
        } else if (isChunk(b, uAt, "VP8 ") || isChunk(b, uAt, "VP8L")) {
            const Size frame = frameSize(b, uAt, uLength);
            checkSize(frame.lWidth, frame.lHeight, lMaxPixels);
            // The canvas is what is allocated; the frame is what is decoded into it.
            if (bCanvas && (frame.lWidth != canvas.lWidth || frame.lHeight != canvas.lHeight))
                invalid("the WebP's picture is not the size its header gives");
            bPicture = true;
        } else if (isChunk(b, uAt, "ANMF")) {
            if (!bCanvas || !bAnimated) invalid("the WebP's animation has no canvas");
            if (uLength < 16) truncated();
            // Frame offsets are stored halved: 5 means 10 pixels.
            const std::int64_t lX = std::int64_t{b.u24(uAt + 8)} * 2, lY = std::int64_t{b.u24(uAt + 11)} * 2;
            const std::int64_t lW = std::int64_t{b.u24(uAt + 14)} + 1, lH = std::int64_t{b.u24(uAt + 17)} + 1;
            if (lX + lW > canvas.lWidth || lY + lH > canvas.lHeight) invalid("the WebP's frame lies outside its canvas");
            bPicture = true;
        }
        // Chunks are padded to an even length: 5 bytes of data advance by 8 + 5 + 1 = 14.
        uAt += 8 + uLength + (uLength & 1);
    }
    if (!bPicture) truncated();
    return {};
}

}  // namespace tintorel::hostqt
