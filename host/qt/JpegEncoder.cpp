#include "host/qt/JpegEncoder.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>

#include "host/core/Error.h"

namespace tintorel::hostqt {
namespace {

struct HandleCloser {
    void operator()(void* h) const { tjDestroy(h); }
};
struct BufferFree {
    void operator()(unsigned char* p) const { tjFree(p); }
};

[[noreturn]] void cannotEncode(const char* pWhy) {
    throw Error(errors::kOutOfMemory, kAppName, std::string("the JPEG could not be made: ") + pWhy);
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const BgrPixels& pixels, int iQuality) {
    const std::unique_ptr<void, HandleCloser> handle(tjInitCompress());
    if (!handle) cannotEncode("out of memory");
    unsigned char* pOut = nullptr;
    unsigned long ulSize = 0;
    // As Qt's writer left libjpeg: the accurate integer DCT (the library's own default is the
    // fast one), the standard Huffman tables.
    const int iResult = tjCompress2(handle.get(), pixels.pPixels, pixels.lWidth, static_cast<int>(pixels.uRowBytes),
                                    pixels.lHeight, TJPF_BGR, &pOut, &ulSize, TJSAMP_420, std::clamp(iQuality, 1, 100),
                                    TJFLAG_ACCURATEDCT | (pixels.bBottomUp ? TJFLAG_BOTTOMUP : 0));
    const std::unique_ptr<unsigned char, BufferFree> owned(pOut);
    if (iResult != 0) cannotEncode(tjGetErrorStr2(handle.get()));
    return {pOut, pOut + ulSize};
}

}  // namespace tintorel::hostqt
