#pragma once

// PNG files of any colour type, depth and interlacing, written by libpng, for tests and seed
// corpora.

#include <png.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tintorel::test {

struct PngShape {
    std::uint32_t uWidth = 3, uHeight = 3;
    int iColourType = PNG_COLOR_TYPE_RGB;
    int iBitDepth = 8;
    bool bInterlaced = false;
    bool bTransparency = false;   // a tRNS chunk: alphas for the palette, or one colour that is transparent
};

inline int pngChannels(int iColourType) {
    switch (iColourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// A PNG of that shape with pixels drawn from uSeed: random samples, palette indices within a
// full palette of random colours, transparency on some of them. The same shape and seed with
// and without transparency differ in their tRNS chunk only.
inline std::string pngBytes(const PngShape& shape, unsigned uSeed = 1) {
    std::mt19937 random(uSeed);
    const auto byte = [&] { return static_cast<png_byte>(random() & 0xFF); };
    std::string sOut;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    png_set_write_fn(
        pPng, &sOut,
        [](png_structp p, png_bytep pData, size_t uCount) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(pData), uCount);
        },
        nullptr);
    png_set_IHDR(pPng, pInfo, shape.uWidth, shape.uHeight, shape.iBitDepth, shape.iColourType,
                 shape.bInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const int iEntries = 1 << shape.iBitDepth;
    std::vector<png_color> aPalette(static_cast<std::size_t>(iEntries));
    std::vector<png_byte> aAlpha(static_cast<std::size_t>(iEntries));
    if (shape.iColourType == PNG_COLOR_TYPE_PALETTE) {
        for (png_color& c : aPalette) c = {byte(), byte(), byte()};
        png_set_PLTE(pPng, pInfo, aPalette.data(), iEntries);
    }
    png_color_16 tColour{};   // drawn whether used or not, so the pixels don't depend on it
    tColour.gray = tColour.red = static_cast<png_uint_16>(random() % iEntries);
    for (png_byte& a : aAlpha) a = byte();
    if (shape.bTransparency) {
        if (shape.iColourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(pPng, pInfo, aAlpha.data(), iEntries, nullptr);
        } else {
            png_set_tRNS(pPng, pInfo, nullptr, 0, &tColour);
        }
    }
    png_write_info(pPng, pInfo);
    const std::size_t uRowBytes =
        (std::size_t{shape.uWidth} * static_cast<std::size_t>(pngChannels(shape.iColourType) * shape.iBitDepth) + 7) / 8;
    std::vector<png_byte> aPixels(uRowBytes * shape.uHeight);
    for (png_byte& b : aPixels) b = byte();
    if (shape.bTransparency && shape.iColourType != PNG_COLOR_TYPE_PALETTE && shape.iBitDepth == 8)
        for (std::size_t i = 0; i < aPixels.size(); i += 3) aPixels[i] = 0;   // samples the transparent colour may match
    std::vector<png_bytep> aRows(shape.uHeight);
    for (std::size_t y = 0; y < aRows.size(); ++y) aRows[y] = aPixels.data() + uRowBytes * y;
    png_write_image(pPng, aRows.data());
    png_write_end(pPng, pInfo);
    png_destroy_write_struct(&pPng, &pInfo);
    return sOut;
}

}  // namespace tintorel::test
