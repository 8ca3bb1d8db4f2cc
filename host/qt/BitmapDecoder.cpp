#include "host/qt/BitmapDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "host/qt/picture_checks.h"

namespace tintorel::hostqt {
namespace {

using namespace checks;

[[noreturn]] void damaged() { invalid("the bitmap header is damaged"); }

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kMasksAt = kFileHeader + 40;   // masks follow the 40-byte part of a header

// One channel of a masked pixel, brought to 8 bits.
class Channel {
public:
    explicit Channel(std::uint32_t uMask) : m_uMask(uMask) {
        if (uMask == 0) return;
        m_iShift = std::countr_zero(uMask);
        const int iWidth = std::bit_width(uMask >> m_iShift);
        m_iDrop = std::max(iWidth - 8, 0);
        const int iBits = iWidth - m_iDrop;
        // Fewer than 8 bits are repeated from the top until 8 are filled: all ones stay white.
        for (std::uint32_t v = 0; v < (1u << iBits); ++v) {
            std::uint32_t uFilled = 0;
            int iFilled = 0;
            for (; iFilled < 8; iFilled += iBits) uFilled = uFilled << iBits | v;
            m_aWiden[v] = static_cast<std::uint8_t>(uFilled >> (iFilled - 8));
        }
    }
    std::uint8_t operator()(std::uint32_t uPixel) const { return m_aWiden[(uPixel & m_uMask) >> m_iShift >> m_iDrop]; }
    bool Empty() const { return m_uMask == 0; }

private:
    std::uint32_t m_uMask;
    int m_iShift = 0, m_iDrop = 0;
    std::array<std::uint8_t, 256> m_aWiden{};
};

enum class Coding { Indexed, Bgr24, Masked, RunLength8, RunLength4 };

// What the headers say about the pixels, checked against the bytes.
struct Layout {
    std::int64_t lWidth = 0, lHeight = 0;
    bool bTopDown = false;
    int iBits = 0;
    Coding eCoding = Coding::Indexed;
    std::array<std::uint32_t, 4> aMasks{};   // red, green, blue, alpha
    // Blue, green, red for every index the depth can hold; those past the file's palette
    // repeat its first colour.
    std::array<std::uint8_t, 256 * 3> aPalette{};
    std::size_t uPixels = 0;   // where the pixel data begins
};

bool knownHeader(std::uint32_t uSize) {
    for (const std::uint32_t u : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (uSize == u) return true;
    return false;
}

Coding codingOf(std::uint32_t uCompression, std::uint32_t uBits, std::uint32_t uHeaderSize) {
    const bool bOs2 = uHeaderSize == 64;   // where 3 and 4 mean Huffman and 24-bit run-length codes
    if (uCompression == 0) return uBits <= 8 ? Coding::Indexed : uBits == 24 ? Coding::Bgr24 : Coding::Masked;
    if (uCompression == 1 && uBits == 8) return Coding::RunLength8;
    if (uCompression == 2 && uBits == 4) return Coding::RunLength4;
    if ((uCompression == 3 || uCompression == 6) && !bOs2 && (uBits == 16 || uBits == 32)) return Coding::Masked;
    if ((uCompression == 4 || uCompression == 5) && !bOs2)
        invalid("the bitmap holds its pixels as a JPEG or PNG picture, which cannot be read");
    invalid("the bitmap's compression is not one that can be read");
}

// The colour masks: stored after the 40-byte part of the header (within it for the longer
// forms), or the depth's defaults of 5 and 8 bits a channel.
void readMasks(const Bytes& b, std::uint32_t uCompression, std::uint32_t uHeaderSize, Layout& layout) {
    if (uCompression != 3 && uCompression != 6) {
        layout.aMasks = layout.iBits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                           : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        // A 32-bit pixel's fourth byte is alpha where the header names it so.
        if (layout.iBits == 32 && uHeaderSize >= 56 && uHeaderSize != 64) layout.aMasks[3] = b.u32(kMasksAt + 12);
        return;
    }
    // The 40-byte header has alpha only with the alpha compression; the 52-byte one never.
    const std::size_t uCount = uHeaderSize == 40 ? (uCompression == 6 ? 4 : 3) : uHeaderSize == 52 ? 3 : 4;
    if (!b.has(kMasksAt, 4 * uCount)) truncated();
    for (std::size_t i = 0; i < uCount; ++i) layout.aMasks[i] = b.u32(kMasksAt + 4 * i);
    if (layout.aMasks[0] == 0 && layout.aMasks[1] == 0 && layout.aMasks[2] == 0)
        invalid("the bitmap's colour masks are empty");
}

// The palette runs from uFrom up to the pixel data, with at most as many entries as the
// header declares and the depth allows.
void readPalette(const Bytes& b, std::size_t uFrom, std::size_t uEntrySize, std::uint32_t uDeclared,
                 std::size_t uPixels, Layout& layout) {
    if (uDeclared > 256) damaged();
    const std::size_t uMost = std::size_t{1} << layout.iBits;
    std::size_t uEntries = uDeclared == 0 ? uMost : std::min<std::size_t>(uDeclared, uMost);
    uEntries = std::min(uEntries, uPixels > uFrom ? (uPixels - uFrom) / uEntrySize : 0);
    if (uEntries == 0) return;   // every index is black
    if (!b.has(uFrom, uEntries * uEntrySize)) truncated();
    for (std::size_t i = 0; i < 256; ++i)
        std::memcpy(&layout.aPalette[3 * i], b.p + uFrom + (i < uEntries ? i : 0) * uEntrySize, 3);
}

Layout readLayout(const Bytes& b, std::int64_t lMaxPixels) {
    if (!b.has(0, kFileHeader + 4)) truncated();
    const std::uint32_t uOffBits = b.u32(10);
    const std::uint32_t uHeaderSize = b.u32(14);
    if (!knownHeader(uHeaderSize)) damaged();
    if (!b.has(0, kFileHeader + uHeaderSize)) truncated();

    Layout layout;
    std::uint32_t uPlanes = 0, uBits = 0, uCompression = 0, uColoursUsed = 0;
    std::size_t uEntrySize = 4;
    if (uHeaderSize == 12) {   // the OS/2 core header: 16-bit sizes, 3-byte palette entries
        layout.lWidth = b.u16(18);
        layout.lHeight = b.u16(20);
        uPlanes = b.u16(22);
        uBits = b.u16(24);
        uEntrySize = 3;
    } else {
        layout.lWidth = static_cast<std::int32_t>(b.u32(18));
        layout.lHeight = static_cast<std::int32_t>(b.u32(22));
        uPlanes = b.u16(26);
        uBits = b.u16(28);
        if (uHeaderSize >= 40) {   // the 16-byte OS/2 2.x header stops before these
            uCompression = b.u32(30);
            uColoursUsed = b.u32(46);
        }
    }
    layout.bTopDown = layout.lHeight < 0;
    layout.lHeight = layout.bTopDown ? -layout.lHeight : layout.lHeight;
    checkSize(layout.lWidth, layout.lHeight, lMaxPixels);
    const bool bDepthKnown = uBits == 1 || uBits == 4 || uBits == 8 || uBits == 16 || uBits == 24 || uBits == 32;
    if (uPlanes != 1 || !bDepthKnown) damaged();
    layout.iBits = static_cast<int>(uBits);
    layout.eCoding = codingOf(uCompression, uBits, uHeaderSize);
    const bool bRunLength = layout.eCoding == Coding::RunLength8 || layout.eCoding == Coding::RunLength4;
    if (bRunLength && layout.bTopDown) damaged();   // run-length codes always run bottom-up
    if (uOffBits < kFileHeader + uHeaderSize) damaged();
    layout.uPixels = uOffBits;

    if (layout.eCoding == Coding::Masked) readMasks(b, uCompression, uHeaderSize, layout);
    if (uBits <= 8) readPalette(b, kFileHeader + uHeaderSize, uEntrySize, uColoursUsed, uOffBits, layout);
    return layout;
}

// Walks run-length coded pixels (8 or 4 bits an index), handing each pixel the data sets to
// paint(x, y, index) with y counted from the bottom. Every run stays inside its padded row
// and the picture, and the data ends with its end-of-bitmap code or with the last row.
// Pixels in the padding (x at or past the width) are not handed on.
template <class Paint>
void walkRunLength(const Bytes& b, const Layout& layout, Paint paint) {
    const bool bEight = layout.eCoding == Coding::RunLength8;
    const std::int64_t lPadded = (layout.lWidth * layout.iBits + 31) / 32 * 32 / layout.iBits;
    const auto put = [&](std::int64_t x, std::int64_t y, std::uint32_t uIndex) {
        if (x < layout.lWidth) paint(x, y, uIndex);
    };
    std::size_t uPos = layout.uPixels;
    std::int64_t x = 0, y = 0;
    while (y < layout.lHeight) {
        if (!b.has(uPos, 2)) truncated();
        const std::uint32_t uFirst = b.p[uPos], uSecond = b.p[uPos + 1];
        uPos += 2;
        if (uFirst > 0) {   // a run of one index (or, 4-bit, two alternating ones)
            if (x + uFirst > lPadded) invalid("the compressed pixels run past the end of a row");
            for (std::uint32_t i = 0; i < uFirst; ++i)
                put(x + i, y, bEight ? uSecond : (i & 1) ? uSecond & 15 : uSecond >> 4);
            x += uFirst;
        } else if (uSecond == 0) {   // end of row
            x = 0;
            ++y;
        } else if (uSecond == 1) {   // end of bitmap: the pixels left keep the first colour
            return;
        } else if (uSecond == 2) {   // move right and up
            if (!b.has(uPos, 2)) truncated();
            x += b.p[uPos];
            y += b.p[uPos + 1];
            uPos += 2;
            if (x > lPadded || y > layout.lHeight) invalid("the compressed pixels move outside the picture");
        } else {   // uSecond literal indices, padded to a whole 16-bit word
            if (x + uSecond > lPadded) invalid("the compressed pixels run past the end of a row");
            const std::size_t uBytes = bEight ? uSecond : (uSecond + 1) / 2;
            if (!b.has(uPos, uBytes + (uBytes & 1))) truncated();
            for (std::uint32_t i = 0; i < uSecond; ++i) {
                const std::uint32_t uByte = b.p[uPos + (bEight ? i : i / 2)];
                put(x + i, y, bEight ? uByte : (i & 1) ? uByte & 15 : uByte >> 4);
            }
            uPos += uBytes + (uBytes & 1);
            x += uSecond;
        }
    }
}

void decodeRunLength(const Bytes& b, const Layout& layout, host::PlainBitmap& out) {
    walkRunLength(b, layout, [](std::int64_t, std::int64_t, std::uint32_t) {});   // checks before allocating
    const std::size_t uCount = static_cast<std::size_t>(layout.lWidth * layout.lHeight);
    out.bgr.resize(uCount * 3);
    for (std::size_t i = 0; i < uCount; ++i) std::memcpy(&out.bgr[3 * i], layout.aPalette.data(), 3);
    const std::size_t uRow = static_cast<std::size_t>(layout.lWidth) * 3;
    walkRunLength(b, layout, [&](std::int64_t x, std::int64_t y, std::uint32_t uIndex) {
        std::uint8_t* pOut = out.bgr.data() + static_cast<std::size_t>(layout.lHeight - 1 - y) * uRow;
        std::memcpy(pOut + 3 * x, &layout.aPalette[3 * uIndex], 3);
    });
}

// One stored row of uncompressed or masked pixels into one row of blue, green, red.
class RowDecoder {
public:
    explicit RowDecoder(const Layout& layout)
        : m_layout(layout),
          m_red(layout.aMasks[0]),
          m_green(layout.aMasks[1]),
          m_blue(layout.aMasks[2]),
          m_alpha(layout.aMasks[3]) {}

    void operator()(const std::uint8_t* pIn, std::uint8_t* pOut) const {
        const std::int64_t lWidth = m_layout.lWidth;
        switch (m_layout.eCoding) {
        case Coding::Bgr24:
            std::memcpy(pOut, pIn, static_cast<std::size_t>(lWidth) * 3);
            return;
        case Coding::Indexed: {
            const int iBits = m_layout.iBits;
            const std::uint32_t uMask = (1u << iBits) - 1;
            for (std::int64_t x = 0; x < lWidth; ++x, pOut += 3) {
                const std::int64_t lBit = x * iBits;
                const std::uint32_t uIndex = (pIn[lBit / 8] >> (8 - iBits - lBit % 8)) & uMask;
                std::memcpy(pOut, &m_layout.aPalette[3 * uIndex], 3);
            }
            return;
        }
        default:
            for (std::int64_t x = 0; x < lWidth; ++x, pOut += 3) {
                const std::uint8_t* p = pIn + x * (m_layout.iBits / 8);
                const std::uint32_t uPixel = m_layout.iBits == 16 ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8
                                                                  : std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                                                        std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
                pOut[0] = m_blue(uPixel);
                pOut[1] = m_green(uPixel);
                pOut[2] = m_red(uPixel);
                if (!m_alpha.Empty()) {   // drawn over black, rounded as Qt's painter rounds
                    const std::uint32_t uAlpha = m_alpha(uPixel);
                    for (int c = 0; c < 3; ++c) {
                        const std::uint32_t t = pOut[c] * uAlpha;
                        pOut[c] = static_cast<std::uint8_t>((t + (t >> 8) + 0x80) >> 8);
                    }
                }
            }
            return;
        }
    }

private:
    const Layout& m_layout;
    Channel m_red, m_green, m_blue, m_alpha;
};

void decodeRows(const Bytes& b, const Layout& layout, host::PlainBitmap& out) {
    const std::int64_t lStride = (layout.lWidth * layout.iBits + 31) / 32 * 4;
    if (!b.has(layout.uPixels, static_cast<std::size_t>(lStride * layout.lHeight))) truncated();
    const std::size_t uRow = static_cast<std::size_t>(layout.lWidth) * 3;
    out.bgr.resize(uRow * static_cast<std::size_t>(layout.lHeight));
    const RowDecoder decode(layout);
    for (std::int64_t r = 0; r < layout.lHeight; ++r) {
        const std::int64_t y = layout.bTopDown ? r : layout.lHeight - 1 - r;
        decode(b.p + layout.uPixels + r * lStride, out.bgr.data() + static_cast<std::size_t>(y) * uRow);
    }
}

}  // namespace

bool IsBitmapFile(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

host::PlainBitmap DecodeBitmap(std::span<const std::uint8_t> bytes, std::int64_t lMaxPixels) {
    const Bytes b{bytes.data(), bytes.size()};
    const Layout layout = readLayout(b, lMaxPixels);
    host::PlainBitmap out;
    out.lWidth = static_cast<std::int32_t>(layout.lWidth);
    out.lHeight = static_cast<std::int32_t>(layout.lHeight);
    if (layout.eCoding == Coding::RunLength8 || layout.eCoding == Coding::RunLength4) {
        decodeRunLength(b, layout, out);
    } else {
        decodeRows(b, layout, out);
    }
    return out;
}

}  // namespace tintorel::hostqt
