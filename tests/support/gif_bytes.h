#pragma once

// The bytes of one-frame GIF files made by hand, for tests and seed corpora. The pixels are
// coded with 8-bit LZW codes only (a clear code before the table would grow past 9 bits),
// which every decoder reads, so the files can hold any index in any arrangement.

#include <cstdint>
#include <string>
#include <vector>

namespace tintorel::test {

struct GifFrame {
    std::uint16_t uScreenWidth = 2, uScreenHeight = 2;
    std::vector<std::uint32_t> aGlobal;   // 0xRRGGBB colours; none: no global table
    std::uint8_t uBackground = 0;         // index of the screen's background colour
    std::uint16_t uLeft = 0, uTop = 0, uWidth = 2, uHeight = 2;
    std::vector<std::uint32_t> aLocal;    // none: the frame has no table of its own
    int iTransparent = -1;                // index, or -1 for none
    bool bInterlaced = false;
    std::vector<std::uint8_t> aPixels;    // uWidth x uHeight indices, top row first as shown
    std::string sAfter = ";";             // what follows the frame: more frames, the trailer
};

inline void appendGif16(std::string& b, std::uint32_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8 & 0xFF));
}

// A colour table padded to a power of two of 2 or more entries; returns its size field.
inline std::uint8_t appendGifTable(std::string& b, const std::vector<std::uint32_t>& aColours) {
    std::uint8_t uSize = 0;
    while ((2u << uSize) < aColours.size()) ++uSize;
    for (std::size_t i = 0; i < (2u << uSize); ++i) {
        const std::uint32_t c = i < aColours.size() ? aColours[i] : 0;
        b.push_back(static_cast<char>(c >> 16));
        b.push_back(static_cast<char>(c >> 8 & 0xFF));
        b.push_back(static_cast<char>(c & 0xFF));
    }
    return uSize;
}

// The frame's rows in the order a file stores them: as shown, or in the four passes of an
// interlaced file (every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1).
inline std::vector<std::uint8_t> gifRowsAsStored(const GifFrame& f) {
    if (!f.bInterlaced) return f.aPixels;
    std::vector<std::uint8_t> out;
    const int aStart[4] = {0, 4, 2, 1}, aStep[4] = {8, 8, 4, 2};
    for (int iPass = 0; iPass < 4; ++iPass)
        for (int y = aStart[iPass]; y < f.uHeight; y += aStep[iPass])
            out.insert(out.end(), f.aPixels.begin() + y * f.uWidth, f.aPixels.begin() + (y + 1) * f.uWidth);
    return out;
}

inline std::string gifBytes(const GifFrame& f) {
    std::string b = "GIF89a";
    appendGif16(b, f.uScreenWidth);
    appendGif16(b, f.uScreenHeight);
    std::string sGlobal;
    const std::uint8_t uGlobalSize = f.aGlobal.empty() ? 0 : appendGifTable(sGlobal, f.aGlobal);
    b.push_back(static_cast<char>(f.aGlobal.empty() ? 0 : 0x80 | uGlobalSize));
    b.push_back(static_cast<char>(f.uBackground));
    b.push_back(0);
    b += sGlobal;
    if (f.iTransparent >= 0) {
        b += std::string("\x21\xF9\x04\x01\0\0", 6);
        b.push_back(static_cast<char>(f.iTransparent));
        b.push_back(0);
    }
    b.push_back(0x2C);
    appendGif16(b, f.uLeft);
    appendGif16(b, f.uTop);
    appendGif16(b, f.uWidth);
    appendGif16(b, f.uHeight);
    std::string sLocal;
    const std::uint8_t uLocalSize = f.aLocal.empty() ? 0 : appendGifTable(sLocal, f.aLocal);
    b.push_back(static_cast<char>((f.aLocal.empty() ? 0 : 0x80 | uLocalSize) | (f.bInterlaced ? 0x40 : 0)));
    b += sLocal;

    // 9-bit codes: clear (256), up to 250 indices, clear again, ..., end (257).
    std::string sCodes;
    std::uint32_t uBits = 0, uCount = 0;
    const auto put = [&](std::uint32_t uCode) {
        uBits |= uCode << uCount;
        for (uCount += 9; uCount >= 8; uCount -= 8, uBits >>= 8) sCodes.push_back(static_cast<char>(uBits & 0xFF));
    };
    const std::vector<std::uint8_t> aStored = gifRowsAsStored(f);
    for (std::size_t i = 0; i < aStored.size(); ++i) {
        if (i % 250 == 0) put(256);
        put(aStored[i]);
    }
    put(257);
    if (uCount > 0) sCodes.push_back(static_cast<char>(uBits & 0xFF));
    b.push_back(8);
    for (std::size_t i = 0; i < sCodes.size(); i += 255) {
        const std::string sBlock = sCodes.substr(i, 255);
        b.push_back(static_cast<char>(sBlock.size()));
        b += sBlock;
    }
    b.push_back(0);
    return b + f.sAfter;
}

}  // namespace tintorel::test
