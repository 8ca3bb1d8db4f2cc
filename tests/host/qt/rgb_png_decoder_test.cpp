// The fast path for 8-bit RGB PNGs: Qt's pixels for the files it takes, and nothing for any
// file that is not plainly sound, which libpng then decodes or refuses.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <libdeflate.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/qt/PngEncoder.h"
#include "host/qt/RgbPngDecoder.h"

namespace tintorel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Red climbs across and green down, both wrapping at 256, while blue is noise in every third row
// and a flat 40 elsewhere. Rows of different character invite an encoder to choose different
// filters.
QImage drawn(int iWidth, int iHeight) {
    QImage image(iWidth, iHeight, QImage::Format_RGB888);
    std::uint32_t uState = 3;
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x) {
            uState = uState * 1664525u + 1013904223u;
            image.setPixel(x, y, qRgb(x * 5, (y * 11) & 0xFF, y % 3 == 0 ? static_cast<int>(uState >> 24) : 40));
        }
    return image;
}

Bytes qtPng(const QImage& image) {   // libpng's own writer, with its image data in many chunks
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(0);   // the most compression: every filter
    writer.write(image);
    return Bytes(data.begin(), data.end());
}

// The rows go to the encoder in BGR order with the stride QImage gives, padding included; the
// final false of the pixel description says that the top row comes first. The converted image is
// kept in a variable because the encoder reads its memory.
Bytes ourPng(const QImage& image) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    return hostqt::EncodePng({bgr.constBits(), bgr.width(), bgr.height(), static_cast<std::size_t>(bgr.bytesPerLine()), false}, 1, 1);
}

// An empty result means that the fast path declined the file.
std::optional<host::PlainBitmap> fast(const Bytes& b) { return hostqt::DecodeRgbPng(b, 1'000'000); }

void expectQtsPixels(const Bytes& b) {
    const std::optional<host::PlainBitmap> plain = fast(b);
    // Must be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(plain.has_value());
    const QImage qt = QImage::fromData(b.data(), static_cast<int>(b.size()), "PNG").convertToFormat(QImage::Format_BGR888);
    ASSERT_EQ(plain->lWidth, qt.width());
    ASSERT_EQ(plain->lHeight, qt.height());
    int iWrongRows = 0;
    // The decoder's rows are packed, while QImage pads its own, so each row is compared by itself
    // over width * 3 bytes.
    for (int y = 0; y < qt.height(); ++y)
        if (std::memcmp(plain->bgr.data() + std::size_t(y) * std::size_t(qt.width()) * 3, qt.constScanLine(y), std::size_t(qt.width()) * 3) != 0)
            ++iWrongRows;
    EXPECT_EQ(iWrongRows, 0);
}

TEST(RgbPngDecoder, TakesSoundRgbFilesWithQtsPixels) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 9}, std::pair{97, 60}, std::pair{400, 300}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // Two sources for each size, because the two writers may split the image data and choose
        // row filters differently.
        expectQtsPixels(qtPng(drawn(w, h)));
        expectQtsPixels(ourPng(drawn(w, h)));
    }
}

// The offset of chunk sType's length field.
std::size_t chunkAt(const Bytes& b, const char* sType) {
    // The type follows the four length bytes, hence the 4 taken off. The search finds the first
    // match in the whole file, so the chunk must exist.
    const std::string s(b.begin(), b.end());
    return s.find(sType) - 4;
}

// Recomputes the checksum after a change, so that a file is declined for the change itself and not
// for a wrong CRC. uChunk is the offset of the length field.
void fixCrc(Bytes& b, std::size_t uChunk) {
    const std::uint32_t uLength = std::uint32_t(b[uChunk]) << 24 | std::uint32_t(b[uChunk + 1]) << 16 | std::uint32_t(b[uChunk + 2]) << 8 | b[uChunk + 3];
    // A PNG checksum covers the type and the data but not the length: uLength + 4 bytes from the
    // type on. It is stored after them, high byte first.
    const std::uint32_t uCrc = libdeflate_crc32(0, b.data() + uChunk + 4, uLength + 4);
    for (int i = 0; i < 4; ++i) b[uChunk + 8 + uLength + std::size_t(i)] = static_cast<std::uint8_t>(uCrc >> (24 - 8 * i));
}

Bytes withChunk(Bytes b, const char* sType, Bytes data) {   // put before the first IDAT
    // Only the lowest length byte is filled in, so data must be shorter than 256 bytes.
    Bytes chunk = {0, 0, 0, static_cast<std::uint8_t>(data.size())};
    chunk.insert(chunk.end(), sType, sType + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // Room for the checksum, which fixCrc then writes.
    chunk.insert(chunk.end(), 4, 0);
    fixCrc(chunk, 0);
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(chunkAt(b, "IDAT")), chunk.begin(), chunk.end());
    return b;
}

TEST(RgbPngDecoder, LeavesEveryOtherFileToLibpng) {
    const Bytes sound = ourPng(drawn(20, 10));
    const std::size_t uData = chunkAt(sound, "IDAT");
    struct Case {
        const char* pName;
        std::function<Bytes()> make;
    };
    // Each case works on its own copy of the sound file, so it differs in one respect only. In
    // IHDR, counted from the length field, the width is at 8, the height at 12, the depth at 16
    // and the interlacing at 20. Offset 15 is thus the height's low byte, changed from 10 to 11
    // rows.
    const Case cases[] = {
        {"a wrong CRC", [&] { Bytes b = sound; b[uData + 10] ^= 1; return b; }},
        {"cut in the image data", [&] { return Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(uData + 30)); }},
        {"no end chunk", [&] { return Bytes(sound.begin(), sound.end() - 12); }},
        {"transparency", [&] { return withChunk(sound, "tRNS", {0, 1, 0, 2, 0, 3}); }},
        {"a palette", [&] { return withChunk(sound, "PLTE", {1, 2, 3}); }},
        {"an unknown critical chunk", [&] { return withChunk(sound, "ABCD", {1}); }},
        {"a chunk type that is not letters", [&] { return withChunk(sound, "ab1d", {1}); }},
        {"16-bit", [&] { Bytes b = sound; b[chunkAt(b, "IHDR") + 16] = 16; fixCrc(b, chunkAt(b, "IHDR")); return b; }},
        {"interlaced", [&] { Bytes b = sound; b[chunkAt(b, "IHDR") + 20] = 1; fixCrc(b, chunkAt(b, "IHDR")); return b; }},
        {"taller than its data", [&] { Bytes b = sound; b[chunkAt(b, "IHDR") + 15] = 11; fixCrc(b, chunkAt(b, "IHDR")); return b; }},
        {"a bad row filter", [&] {
             // The rows stored without compression so that a filter byte can be changed.
             Bytes rows(std::size_t(20 * 3 + 1) * 10, 0);
             // PNG defines the row filters 0 to 4, so 5 is the first invalid one. Each of the 10
             // rows is 61 bytes: the filter byte and 20 pixels.
             rows[0] = 5;
             // Stored data is slightly larger than its input, so the buffer gets 64 bytes to spare
             // and is cut to the real size after compressing.
             Bytes z(rows.size() + 64);
             auto* c = libdeflate_alloc_compressor(0);
             z.resize(libdeflate_zlib_compress(c, rows.data(), rows.size(), z.data(), z.size()));
             libdeflate_free_compressor(c);
             Bytes b(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(uData));
             // The length needs more than one byte here, as the 610 stored bytes exceed 255, so
             // withChunk's short form would not do.
             Bytes chunk = {static_cast<std::uint8_t>(z.size() >> 24), static_cast<std::uint8_t>(z.size() >> 16),
                            static_cast<std::uint8_t>(z.size() >> 8), static_cast<std::uint8_t>(z.size()), 'I', 'D', 'A', 'T'};
             chunk.insert(chunk.end(), z.begin(), z.end());
             chunk.insert(chunk.end(), 4, 0);
             fixCrc(chunk, 0);
             b.insert(b.end(), chunk.begin(), chunk.end());
             // The last 12 bytes are the end chunk: length, type and checksum with no data. The
             // result has the sound file's header and end around the new image data.
             b.insert(b.end(), sound.end() - 12, sound.end());
             return b;
         }},
    };
    // The control for the cases below: if the unchanged file were declined too, their refusals
    // would prove nothing.
    EXPECT_TRUE(fast(sound).has_value());
    EXPECT_TRUE(fast(withChunk(sound, "tEXt", {'a', 0, 'b'})).has_value());   // ancillary chunks are skipped
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        EXPECT_FALSE(fast(c.make()).has_value());
    }
}

}  // namespace
}  // namespace tintorel
