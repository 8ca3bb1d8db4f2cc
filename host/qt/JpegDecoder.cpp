#include "host/qt/JpegDecoder.h"

#include "host/qt/FormatChecks.h"

#include <cstdio>   // jpeglib.h needs FILE

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

#include "host/qt/QtPictureLoader.h"

namespace tintorel::hostqt {
namespace {

using checks::Bytes;

// --- EXIF orientation ------------------------------------------------------------------------

// The orientation tag of a TIFF structure (the body of an Exif segment), as Qt's reader
// takes it: the first tag 0x0112 in the chain of directories, which only run forwards, a
// single short from 1 to 8; anything else, or bytes that run out, gives none.
std::optional<int> tiffOrientation(const Bytes& t) {
    if (!t.has(0, 8)) return std::nullopt;
    const bool bLittle = t.p[0] == 'I' && t.p[1] == 'I';
    if (!bLittle && !(t.p[0] == 'M' && t.p[1] == 'M')) return std::nullopt;
    const auto u16 = [&](std::size_t i) { return bLittle ? t.u16(i) : t.be16(i); };
    const auto u32 = [&](std::size_t i) {
        return bLittle ? t.u32(i) : (t.be16(i) << 16 | t.be16(i + 2));
    };
    if (u16(2) != 0x2A) return std::nullopt;
    std::size_t uPos = 8;
    std::size_t uOffset = u32(4);
    for (int iDirectory = 0; iDirectory < 10; ++iDirectory) {   // far more than EXIF uses
        if (uOffset < uPos || !t.has(uOffset, 2)) return std::nullopt;
        uPos = uOffset;
        const std::size_t uEntries = u16(uPos);
        uPos += 2;
        for (std::size_t i = 0; i < uEntries; ++i, uPos += 12) {
            if (!t.has(uPos, 12)) return std::nullopt;
            if (u16(uPos) != 0x0112) continue;
            const std::uint32_t uValue = u16(uPos + 8);
            if (u16(uPos + 2) != 3 || u32(uPos + 4) != 1 || uValue < 1 || uValue > 8) return std::nullopt;
            return static_cast<int>(uValue);
        }
        if (!t.has(uPos, 4)) return std::nullopt;
        uOffset = u32(uPos);
        uPos += 4;
        if (uOffset == 0) break;
    }
    return std::nullopt;
}

// Moves each pixel where the orientation says the top-left one belongs.
host::PlainBitmap oriented(host::PlainBitmap in, int iOrientation) {
    if (iOrientation == 1) return in;
    const std::size_t w = static_cast<std::size_t>(in.lWidth), h = static_cast<std::size_t>(in.lHeight);
    const bool bTurned = iOrientation >= 5;
    host::PlainBitmap out;
    out.lWidth = bTurned ? in.lHeight : in.lWidth;
    out.lHeight = bTurned ? in.lWidth : in.lHeight;
    out.sWarning = std::move(in.sWarning);
    out.bgr.resize(in.bgr.size());
    const std::size_t uOutWidth = static_cast<std::size_t>(out.lWidth), uOutHeight = static_cast<std::size_t>(out.lHeight);
    for (std::size_t y = 0; y < uOutHeight; ++y) {
        std::uint8_t* pOut = out.bgr.data() + y * uOutWidth * 3;
        for (std::size_t x = 0; x < uOutWidth; ++x, pOut += 3) {
            std::size_t sx = x, sy = y;   // the source pixel
            switch (iOrientation) {
            case 2: sx = w - 1 - x; break;
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;
            case 4: sy = h - 1 - y; break;
            case 5: sx = y; sy = x; break;
            case 6: sx = y; sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;
            default: sx = w - 1 - y; sy = x; break;   // 8
            }
            std::memcpy(pOut, in.bgr.data() + (sy * w + sx) * 3, 3);
        }
    }
    return out;
}

// --- decoding ---------------------------------------------------------------------------------

// Everything a decode changes lives here, outside the function that calls setjmp: libjpeg
// leaves it by longjmp, after which that function's own changed locals could not be trusted.
struct JpegRead {
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    jpeg_decompress_struct info{};
    bool bCreated = false;
    bool bEndedEarly = false;   // libjpeg's warning that the data ended before the picture did
    std::int64_t lMaxPixels = 0;
    std::vector<std::uint8_t> aCmyk;   // a CMYK row before it becomes blue, green, red
    host::PlainBitmap cPlain;
    ~JpegRead() {
        if (bCreated) jpeg_destroy_decompress(&info);
    }
};

// Our own handlers, so that libjpeg never prints and never exits: an error ends the decode,
// a warning is noted for this decode alone.
void onError(j_common_ptr pInfo) {
    std::longjmp(reinterpret_cast<JpegRead*>(pInfo->client_data)->jump, 1);
}
void onMessage(j_common_ptr pInfo, int iLevel) {
    // The first warning says what went wrong; the ones after it follow from it (a progression
    // thrown off by a damaged scan, say), as libjpeg itself reports only the first.
    if (iLevel >= 0 || pInfo->err->num_warnings++ > 0) return;
    const int iCode = pInfo->err->msg_code;   // the file's end, or a marker, in the coded data
    if (iCode == JWRN_JPEG_EOF || iCode == JWRN_HIT_MARKER)
        reinterpret_cast<JpegRead*>(pInfo->client_data)->bEndedEarly = true;
}

// CMYK samples as Adobe stores them (inverted), through the black channel, truncated as
// Qt's reader does.
void cmykToBgr(const std::uint8_t* pIn, std::uint8_t* pOut, std::size_t uPixels) {
    for (std::size_t i = 0; i < uPixels; ++i, pIn += 4, pOut += 3) {
        const unsigned k = pIn[3];
        pOut[0] = static_cast<std::uint8_t>(k * pIn[2] / 255);
        pOut[1] = static_cast<std::uint8_t>(k * pIn[1] / 255);
        pOut[2] = static_cast<std::uint8_t>(k * pIn[0] / 255);
    }
}

// False when libjpeg gave up; a size the loader refuses throws (before anything is allocated).
bool decode(JpegRead& read, std::span<const std::uint8_t> bytes) {
    if (setjmp(read.jump)) return false;
    jpeg_decompress_struct& info = read.info;
    jpeg_create_decompress(&info);
    read.bCreated = true;
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    checks::checkSize(info.image_width, info.image_height, read.lMaxPixels);
    const bool bCmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = bCmyk ? JCS_CMYK : JCS_EXT_BGR;   // grey comes out as grey in all three
    jpeg_start_decompress(&info);
    const std::size_t uWidth = info.output_width;
    read.cPlain.lWidth = static_cast<std::int32_t>(info.output_width);
    read.cPlain.lHeight = static_cast<std::int32_t>(info.output_height);
    read.cPlain.bgr.resize(uWidth * 3 * info.output_height);
    if (bCmyk) read.aCmyk.resize(uWidth * 4);
    while (info.output_scanline < info.output_height) {
        std::uint8_t* pRow = read.cPlain.bgr.data() + uWidth * 3 * info.output_scanline;
        JSAMPROW row = bCmyk ? read.aCmyk.data() : pRow;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
        if (bCmyk) cmykToBgr(read.aCmyk.data(), pRow, uWidth);
    }
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

int JpegOrientation(std::span<const std::uint8_t> bytes) {
    const Bytes b{bytes.data(), bytes.size()};
    // The segments before the first scan, each a marker and its length.
    std::size_t uPos = 2;
    while (b.has(uPos, 4) && b.p[uPos] == 0xFF) {
        const std::uint8_t uMarker = b.p[uPos + 1];
        if (uMarker == 0xDA || uMarker == 0xD9) break;
        if (uMarker == 0xFF) {   // a fill byte
            ++uPos;
            continue;
        }
        const std::size_t uLength = b.be16(uPos + 2);
        if (uLength < 2 || !b.has(uPos + 2, uLength)) break;
        if (uMarker == 0xE1 && uLength >= 8 && std::memcmp(b.p + uPos + 4, "Exif\0\0", 6) == 0)
            return tiffOrientation(Bytes{b.p + uPos + 10, uLength - 8}).value_or(1);
        uPos += 2 + uLength;
    }
    return 1;
}

host::PlainBitmap DecodeJpeg(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels) {
    std::string sWarning = CheckJpeg(Bytes{bytes.data(), bytes.size()}, lMaxPixels);
    JpegRead read;
    read.lMaxPixels = lMaxPixels;
    read.info.err = jpeg_std_error(&read.errors);
    read.errors.error_exit = onError;
    read.errors.emit_message = onMessage;
    read.info.client_data = &read;
    if (!decode(read, bytes)) checks::invalid("Invalid picture");
    if (sWarning.empty() && read.bEndedEarly) sWarning = checks::kFilledIn;
    read.cPlain.sWarning = std::move(sWarning);
    return oriented(std::move(read.cPlain), JpegOrientation(bytes));
}

}  // namespace tintorel::hostqt
