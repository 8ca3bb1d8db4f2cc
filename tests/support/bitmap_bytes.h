#pragma once

// The bytes of Windows bitmap files made by hand, for tests and seed corpora that need files
// of any shape, broken ones included. Bytes is any container of bytes (std::string,
// std::vector<std::uint8_t>).

#include <array>
#include <cstdint>
#include <vector>

namespace tintorel::test {

template <class Bytes>
void appendLittleEndian16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<typename Bytes::value_type>(v & 0xFF));
    b.push_back(static_cast<typename Bytes::value_type>((v >> 8) & 0xFF));
}

template <class Bytes>
void appendLittleEndian32(Bytes& b, std::uint32_t v) {
    appendLittleEndian16(b, v & 0xFFFF);
    appendLittleEndian16(b, v >> 16);
}

// The 14-byte file header, then the information header with whatever follows it (masks,
// palette), then the pixels.
template <class Bytes>
Bytes withFileHeader(const Bytes& headers, const Bytes& pixels) {
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    appendLittleEndian32(b, static_cast<std::uint32_t>(14 + headers.size() + pixels.size()));
    appendLittleEndian32(b, 0);
    appendLittleEndian32(b, static_cast<std::uint32_t>(14 + headers.size()));
    b.insert(b.end(), headers.begin(), headers.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// A bitmap file with a 40-byte information header; extra (masks, palette) sits between it and
// the pixels, which start right after.
template <class Bytes>
Bytes bitmapFileBytes(std::int32_t lWidth, std::int32_t lHeight, int iBits, std::uint32_t uCompression,
                      const Bytes& extra, const Bytes& pixels, std::uint32_t uColours = 0) {
    Bytes h;
    appendLittleEndian32(h, 40);
    appendLittleEndian32(h, static_cast<std::uint32_t>(lWidth));
    appendLittleEndian32(h, static_cast<std::uint32_t>(lHeight));
    appendLittleEndian16(h, 1);
    appendLittleEndian16(h, static_cast<std::uint32_t>(iBits));
    appendLittleEndian32(h, uCompression);
    appendLittleEndian32(h, static_cast<std::uint32_t>(pixels.size()));
    appendLittleEndian32(h, 2835);
    appendLittleEndian32(h, 2835);
    appendLittleEndian32(h, uColours);
    appendLittleEndian32(h, 0);
    h.insert(h.end(), extra.begin(), extra.end());
    return withFileHeader(h, pixels);
}

// A bitmap file of any information header form, for tests that walk the forms.
struct BitmapShape {
    std::uint32_t uHeaderSize = 40;   // 12, 16, 40, 52, 56, 64, 108 or 124
    std::int32_t lWidth = 1;
    std::int32_t lHeight = 1;   // negative: top-down
    int iBits = 24;
    std::uint32_t uCompression = 0;
    // Red, green, blue, alpha: inside the header from 52 bytes on (alpha from 56, none in the
    // OS/2 64-byte one), after a 40-byte header with compression 3 (three) or 6 (all four).
    std::array<std::uint32_t, 4> aMasks{};
    std::vector<std::uint32_t> palette;   // 0xRRGGBB each; 3-byte entries after a 12-byte header
    std::uint32_t uColoursUsed = 0;
};

template <class Bytes>
Bytes bitmapFileBytes(const BitmapShape& s, const Bytes& pixels) {
    Bytes h;
    appendLittleEndian32(h, s.uHeaderSize);
    if (s.uHeaderSize == 12) {
        appendLittleEndian16(h, static_cast<std::uint32_t>(s.lWidth));
        appendLittleEndian16(h, static_cast<std::uint32_t>(s.lHeight));
    } else {
        appendLittleEndian32(h, static_cast<std::uint32_t>(s.lWidth));
        appendLittleEndian32(h, static_cast<std::uint32_t>(s.lHeight));
    }
    appendLittleEndian16(h, 1);
    appendLittleEndian16(h, static_cast<std::uint32_t>(s.iBits));
    if (s.uHeaderSize >= 40) {
        for (const std::uint32_t v : {s.uCompression, static_cast<std::uint32_t>(pixels.size()), 2835u, 2835u,
                                      s.uColoursUsed, 0u})
            appendLittleEndian32(h, v);
    }
    const bool bMasksInside = s.uHeaderSize >= 52 && s.uHeaderSize != 64;
    if (bMasksInside)
        for (std::size_t i = 0; i < (s.uHeaderSize == 52 ? 3u : 4u); ++i) appendLittleEndian32(h, s.aMasks[i]);
    while (h.size() < s.uHeaderSize) h.push_back(0);
    if (s.uHeaderSize == 40 && (s.uCompression == 3 || s.uCompression == 6))
        for (std::size_t i = 0; i < (s.uCompression == 6 ? 4u : 3u); ++i) appendLittleEndian32(h, s.aMasks[i]);
    for (const std::uint32_t uColour : s.palette) {
        h.push_back(static_cast<typename Bytes::value_type>(uColour & 0xFF));
        h.push_back(static_cast<typename Bytes::value_type>((uColour >> 8) & 0xFF));
        h.push_back(static_cast<typename Bytes::value_type>((uColour >> 16) & 0xFF));
        if (s.uHeaderSize != 12) h.push_back(0);
    }
    return withFileHeader(h, pixels);
}

}  // namespace tintorel::test
