#pragma once

// The bytes of Windows bitmap files made by hand, for tests and seed corpora that need files
// of any shape, broken ones included. Bytes is any container of bytes (std::string,
// std::vector<std::uint8_t>).

#include <cstdint>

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

// A bitmap file with a 40-byte information header; extra (masks, palette) sits between it and
// the pixels, which start right after.
template <class Bytes>
Bytes bitmapFileBytes(std::int32_t lWidth, std::int32_t lHeight, int iBits, std::uint32_t uCompression,
                      const Bytes& extra, const Bytes& pixels, std::uint32_t uColours = 0) {
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    appendLittleEndian32(b, static_cast<std::uint32_t>(54 + extra.size() + pixels.size()));
    appendLittleEndian32(b, 0);
    appendLittleEndian32(b, static_cast<std::uint32_t>(54 + extra.size()));
    appendLittleEndian32(b, 40);
    appendLittleEndian32(b, static_cast<std::uint32_t>(lWidth));
    appendLittleEndian32(b, static_cast<std::uint32_t>(lHeight));
    appendLittleEndian16(b, 1);
    appendLittleEndian16(b, static_cast<std::uint32_t>(iBits));
    appendLittleEndian32(b, uCompression);
    appendLittleEndian32(b, static_cast<std::uint32_t>(pixels.size()));
    appendLittleEndian32(b, 2835);
    appendLittleEndian32(b, 2835);
    appendLittleEndian32(b, uColours);
    appendLittleEndian32(b, 0);
    b.insert(b.end(), extra.begin(), extra.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

}  // namespace tintorel::test
