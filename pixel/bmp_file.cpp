/*
 * Builds the 54 header bytes of a 24-bit bitmap field by field and hands them, followed by the
 * buffer's pixel memory, to the atomic file writer. The pixels are not converted, since the memory
 * already has the file's layout.
 */
#include "pixel/bmp_file.h"

#include <cstring>
#include <span>

#include "host/core/AtomicFile.h"
#include "host/core/Error.h"

namespace tintorel {
namespace {

// Low byte first whatever the machine's own order, as the format demands.
void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, 54> BitmapFileHeader(const cDIBSection& cDIB) {
    return BitmapFileHeader(cDIB.Width(), cDIB.Height());
}

std::array<std::uint8_t, 54> BitmapFileHeader(std::int32_t lWidth, std::int32_t lHeight, std::uint32_t uPixelOffset) {
    // Zeroed, so the fields not set below (reserved, resolution, palette counts) are 0.
    std::array<std::uint8_t, 54> a{};
    const auto uImage = static_cast<std::uint32_t>(host::Stride24(lWidth) * lHeight);
    a[0] = 'B';
    a[1] = 'M';
    put32(&a[2], uPixelOffset + uImage);   // fits: pixel memory is at most 2^31 - 1 bytes
    put32(&a[10], uPixelOffset);
    std::uint8_t* h = &a[14];
    put32(h + 0, 40);
    put32(h + 4, static_cast<std::uint32_t>(lWidth));
    // A positive height tells readers that the bottom row comes first.
    put32(h + 8, static_cast<std::uint32_t>(lHeight));
    put16(h + 12, 1);
    put16(h + 14, 24);
    put32(h + 16, 0);
    put32(h + 20, uImage);
    return a;
}

void SaveBitmapFile(const cDIBSection& cDIB, const std::string& sFileName) {
    // Tested before the writer is called, so the target stays untouched.
    if (!cDIB.HasPixels())
        throw Error(errors::kInvalidPicture, kAppName, "cannot write '" + sFileName + "': the picture has no pixels");
    const std::array<std::uint8_t, 54> aHeader = BitmapFileHeader(cDIB);
    host::WriteFileAtomically(sFileName, {std::span<const std::uint8_t>(aHeader),
                                          std::span<const std::uint8_t>(cDIB.DIBSectionBitsPtr(), cDIB.ByteSize())});
}

}  // namespace tintorel
