#include "host/qt/PngDecoder.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/qt/picture_checks.h"
#include "host/qt/RgbPngDecoder.h"

namespace tintorel::hostqt {
namespace {

// Everything a decode changes lives here, outside the function that calls setjmp: libpng
// leaves it by longjmp, after which that function's own changed locals could not be trusted.
struct PngRead {
    std::span<const std::uint8_t> bytes;
    std::size_t uPos = 0;
    bool bShort = false;          // the file ended before libpng had what it asked for
    std::string sError;           // libpng's message, when it gave up
    png_structp pPng = nullptr;
    png_infop pInfo = nullptr;
    std::int64_t lMaxPixels = 0;
    std::vector<png_byte> aPixels;         // the rows as libpng gives them (all of them when interlaced)
    std::vector<png_bytep> aRows;
    host::PlainBitmap cPlain;
};

void readBytes(png_structp pPng, png_bytep pTo, size_t uCount) {
    auto& read = *static_cast<PngRead*>(png_get_io_ptr(pPng));
    if (uCount > read.bytes.size() - read.uPos) {
        read.bShort = true;
        png_error(pPng, "the file is truncated");
    }
    std::memcpy(pTo, read.bytes.data() + read.uPos, uCount);
    read.uPos += uCount;
}

// Our own handlers, so that libpng's default ones never print: an error ends the decode,
// a warning concerns a chunk libpng leaves out.
void onError(png_structp pPng, png_const_charp sMessage) {
    auto& read = *static_cast<PngRead*>(png_get_error_ptr(pPng));
    read.sError = sMessage ? sMessage : "";
    png_longjmp(pPng, 1);
}
void onWarning(png_structp, png_const_charp) {}

// A channel drawn over black with its alpha, rounded to the nearest 8-bit value: 8-bit
// samples (c * a / 255)...
std::uint8_t overBlack(std::uint32_t uChannel, std::uint32_t uAlpha) {
    const std::uint32_t t = uChannel * uAlpha;
    return static_cast<std::uint8_t>((t + (t >> 8) + 128) >> 8);
}
// ...and 16-bit ones, big-endian (c * a / 65535 / 257), rounded once.
std::uint8_t overBlack16(const png_byte* pChannel, const png_byte* pAlpha) {
    constexpr std::uint64_t kDivisor = 65535ull * 257;
    const std::uint64_t t = std::uint64_t{png_get_uint_16(pChannel)} * png_get_uint_16(pAlpha);
    return static_cast<std::uint8_t>((2 * t + kDivisor) / (2 * kDivisor));
}

// One row of RGB or RGBA samples, 8 or 16 bits, into blue, green, red.
void toBgr(const png_byte* pIn, std::uint8_t* pOut, std::int64_t lWidth, int iChannels, int iBytes) {
    const int iStep = iChannels * iBytes;
    for (std::int64_t x = 0; x < lWidth; ++x, pIn += iStep, pOut += 3) {
        for (int c = 0; c < 3; ++c) {
            if (iBytes == 2) {
                pOut[2 - c] = overBlack16(pIn + 2 * c, pIn + 6);   // only samples with alpha stay 16-bit
            } else {
                pOut[2 - c] = iChannels == 4 ? overBlack(pIn[c], pIn[3]) : pIn[c];
            }
        }
    }
}

// False when libpng gave up (read.sError says why); a size the loader refuses throws.
bool decode(PngRead& read) {
    if (setjmp(png_jmpbuf(read.pPng))) return false;
    png_set_read_fn(read.pPng, &read, readBytes);
    png_read_info(read.pPng, read.pInfo);
    const std::int64_t lWidth = png_get_image_width(read.pPng, read.pInfo);
    const std::int64_t lHeight = png_get_image_height(read.pPng, read.pInfo);
    checks::checkSize(lWidth, lHeight, read.lMaxPixels);

    png_set_expand(read.pPng);   // palette to colours, small depths to 8 bits, transparency to alpha
    // 16-bit samples with alpha are drawn over black before they are rounded to 8 bits.
    const bool bAlpha = (png_get_color_type(read.pPng, read.pInfo) & PNG_COLOR_MASK_ALPHA) ||
                        png_get_valid(read.pPng, read.pInfo, PNG_INFO_tRNS);
    if (!bAlpha) png_set_scale_16(read.pPng);
    png_set_gray_to_rgb(read.pPng);
    const int iPasses = png_set_interlace_handling(read.pPng);
    png_read_update_info(read.pPng, read.pInfo);
    const int iChannels = png_get_channels(read.pPng, read.pInfo);
    const int iBytes = png_get_bit_depth(read.pPng, read.pInfo) / 8;
    if ((iChannels != 3 && iChannels != 4) || (iBytes == 2 && iChannels != 4) || (iBytes != 1 && iBytes != 2))
        png_error(read.pPng, "unexpected samples");
    const std::size_t uInRow = static_cast<std::size_t>(lWidth) * static_cast<std::size_t>(iChannels * iBytes);

    read.cPlain.lWidth = static_cast<std::int32_t>(lWidth);
    read.cPlain.lHeight = static_cast<std::int32_t>(lHeight);
    const std::size_t uOutRow = static_cast<std::size_t>(lWidth) * 3;
    read.cPlain.bgr.resize(uOutRow * static_cast<std::size_t>(lHeight));
    if (iPasses == 1) {   // one row at a time, straight into the picture
        read.aPixels.resize(uInRow);
        for (std::int64_t y = 0; y < lHeight; ++y) {
            png_read_row(read.pPng, read.aPixels.data(), nullptr);
            toBgr(read.aPixels.data(), read.cPlain.bgr.data() + uOutRow * static_cast<std::size_t>(y), lWidth, iChannels, iBytes);
        }
        return true;
    }
    // The passes of an interlaced picture each fill in rows given before: all are kept.
    read.aPixels.resize(uInRow * static_cast<std::size_t>(lHeight));
    read.aRows.resize(static_cast<std::size_t>(lHeight));
    for (std::size_t y = 0; y < read.aRows.size(); ++y) read.aRows[y] = read.aPixels.data() + uInRow * y;
    png_read_image(read.pPng, read.aRows.data());
    for (std::size_t y = 0; y < read.aRows.size(); ++y) toBgr(read.aRows[y], read.cPlain.bgr.data() + uOutRow * y, lWidth, iChannels, iBytes);
    return true;
}

struct PngStructs {
    PngRead& read;
    ~PngStructs() { png_destroy_read_struct(&read.pPng, &read.pInfo, nullptr); }
};

}  // namespace

bool IsPngFile(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

host::PlainBitmap DecodePng(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels) {
    if (std::optional<host::PlainBitmap> cRgb = DecodeRgbPng(bytes, lMaxPixels)) return std::move(*cRgb);
    PngRead read;
    read.bytes = bytes;
    read.lMaxPixels = lMaxPixels;
    const PngStructs structs{read};
    read.pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &read, onError, onWarning);
    if (read.pPng) read.pInfo = png_create_info_struct(read.pPng);
    if (!read.pPng || !read.pInfo) checks::fail(errors::kOutOfMemory, "Out of memory");
    if (!decode(read)) {
        if (read.bShort) checks::truncated();
        checks::invalid("the PNG is damaged: " + read.sError);
    }
    return std::move(read.cPlain);
}

}  // namespace tintorel::hostqt
