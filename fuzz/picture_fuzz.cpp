// Bytes as a picture file: the picture loader with its checks, then the 24-bit copy in a pixel
// buffer as a document makes it; for plain 24-bit bitmaps the direct reader must agree.
#include <cstring>

#include "fuzz_support.h"
#include "host/core/Error.h"
#include "host/core/gdi.h"
#include "host/qt/QtPictureLoader.h"
#include "pixel/cDIBSection.h"
#include "pixel/picture_file.h"

using namespace tintorel;

namespace {

// Small, so that a fuzzing run spends its time on headers rather than on huge pictures.
constexpr std::int64_t kPixelLimit = 1 << 20;

// The buffer's memory row r is the picture's row Height - 1 - r, as the loader gave it.
bool samePixels(const cDIBSection& c, const host::PlainBitmap& plain) {
    const std::size_t uRow = static_cast<std::size_t>(plain.lWidth) * 3;
    for (std::int32_t r = 0; r < c.Height(); ++r) {
        const std::uint8_t* pBuffer = c.DIBSectionBitsPtr() + static_cast<std::size_t>(r) * c.BytesPerScanLine();
        const std::uint8_t* pPlain = plain.bgr.data() + static_cast<std::size_t>(plain.lHeight - 1 - r) * uRow;
        if (std::memcmp(pBuffer, pPlain, uRow) != 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    const std::size_t uObjects = host::LiveObjectCount();
    const std::string sPath = fuzz::WriteScratchFile("picture", pData, uSize);
    hostqt::QtPictureLoader loader(kPixelLimit);
    host::PlainBitmap plain;
    bool bLoaded = false;
    try {
        plain = loader.Load(sPath);
        bLoaded = true;
    } catch (const Error& e) {
        FUZZ_CHECK(e.Number() != 0 && e.what()[0] != '\0');
    }
    cDIBSection cLoaded;
    if (bLoaded) {
        FUZZ_CHECK(plain.lWidth > 0 && plain.lHeight > 0);
        FUZZ_CHECK(std::int64_t{plain.lWidth} * plain.lHeight <= kPixelLimit);
        FUZZ_CHECK(plain.bgr.size() == static_cast<std::size_t>(plain.lWidth) * 3 * static_cast<std::size_t>(plain.lHeight));
        const host::Picture picture(host::CreateBitmapFromPlain(plain));
        cLoaded.CreateFromPicture(picture);
        FUZZ_CHECK(cLoaded.HasPixels() && cLoaded.Width() == plain.lWidth && cLoaded.Height() == plain.lHeight);
        FUZZ_CHECK(samePixels(cLoaded, plain));
    }

    cDIBSection cDirect;
    bool bDirect = false;
    try {
        bDirect = ReadPlainBitmapFile(sPath, cDirect);
    } catch (const Error& e) {
        FUZZ_CHECK(e.Number() != 0 && e.what()[0] != '\0');
    }
    if (bDirect && bLoaded) {
        FUZZ_CHECK(cDirect.Width() == cLoaded.Width() && cDirect.Height() == cLoaded.Height());
        FUZZ_CHECK(std::memcmp(cDirect.DIBSectionBitsPtr(), cLoaded.DIBSectionBitsPtr(), cDirect.ByteSize()) == 0);
    }
    cLoaded.ClearUp();
    cDirect.ClearUp();
    FUZZ_CHECK(host::LiveObjectCount() == uObjects);
    return 0;
}
