// End to end: bytes as a picture file, a short chain of operations chosen by the input, the
// BMP writer, and the written file read back, which must hold exactly the buffer's bytes.
//
// Input: byte 0 holds the number of operations less one (bits 0-1) and the worker threads
// (bit 7: two, else one); then three bytes per operation (which one, two parameters); the rest
// is the picture file.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/OperationTable.h"
#include "fuzz_support.h"
#include "host/core/Error.h"
#include "host/core/gdi.h"
#include "host/qt/QtPictureLoader.h"
#include "pixel/bmp_file.h"
#include "pixel/cDIBSection.h"
#include "pixel/picture_file.h"

using namespace tintorel;

namespace {

// Small pictures keep every operation quick.
constexpr std::int64_t kPixelLimit = 64 * 64;

unsigned long g_uWritten = 0;
std::string g_sPalette;

// Values from two bytes for each kind of parameters; the kinds without values keep the
// declared ones. Every struct an operation may declare needs an overload here or matches the
// last one, which leaves the declared values.
void fill(KernelParams& k, std::uint8_t a, std::uint8_t b) {
    k.cKernel = Kernel(3 + 2 * (a % 4));
    k.lWeight = static_cast<std::int8_t>(b);
    const std::int32_t n = k.cKernel.Half();
    for (std::int32_t x = -n, i = 0; x <= n; ++x)
        for (std::int32_t y = -n; y <= n; ++y, ++i) k.cKernel.At(x, y) = (a * i + b) % 19 - 9;
}
void fill(NoiseParams& n, std::uint8_t a, std::uint8_t b) { n = {a % 101, (b & 1) != 0}; }
void fill(HueParams& h, std::uint8_t a, std::uint8_t) { h.fHue = static_cast<float>(a % 61) / 10.0f - 1.0f; }
void fill(PaletteParams& p, std::uint8_t, std::uint8_t) { p.sFile = g_sPalette; }
// The picture with itself, in the declared kind.
void fill(CombineParams& c, std::uint8_t a, std::uint8_t b) {
    c = {c.lType, nullptr, nullptr, static_cast<std::int8_t>(a) / 16, static_cast<std::int8_t>(b),
         static_cast<std::int8_t>(b) / 16, static_cast<std::int8_t>(a)};
}
void fill(SizeParams& s, std::uint8_t a, std::uint8_t b) { s = {1 + a % 48, 1 + b % 48}; }
void fill(auto&, std::uint8_t, std::uint8_t) {}

OperationCall callFor(const OperationInfo& op, std::uint8_t a, std::uint8_t b) {
    OperationCall call(op);
    std::visit([&](auto& params) { fill(params, a, b); }, call.Params());
    return call;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartQt();
    static hostqt::QtPictureLoader loader(kPixelLimit);
    host::SetPictureLoader(&loader);
    static const char sColours[] = "JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 255 255\r\n200 30 10\r\n10 120 250\r\n";
    g_sPalette = fuzz::WriteScratchFile("pipeline.pal", reinterpret_cast<const std::uint8_t*>(sColours),
                                        sizeof sColours - 1);
    return 0;
}

extern "C" const char* TintorelFuzzSummary() {
    static char sText[80];
    std::snprintf(sText, sizeof sText, "pictures written and read back: %lu", g_uWritten);
    return sText;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    if (uSize < 1) return 0;
    const std::size_t uSteps = (pData[0] & 3) + 1;
    const std::size_t uHeader = 1 + 3 * uSteps;
    if (uSize < uHeader) return 0;
    const std::string sInput = fuzz::WriteScratchFile("pipeline-in", pData + uHeader, uSize - uHeader);

    cDIBSection cPicture, cWork;
    try {
        OpenPictureFile(sInput, cPicture);
    } catch (const Error&) {
        return 0;   // refused with a reason
    }
    FUZZ_CHECK(cPicture.HasPixels());
    FUZZ_CHECK(cWork.Create(cPicture.Width(), cPicture.Height()));
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount((pData[0] & 0x80) ? 2 : 1);
    const auto ops = operations();
    for (std::size_t i = 0; i < uSteps; ++i) {
        const OperationInfo& op = ops[pData[1 + 3 * i] % ops.size()];
        const OperationCall call = callFor(op, pData[2 + 3 * i], pData[3 + 3 * i]);
        try {
            call.Run(OpTarget{cEngine, cPicture, cWork});
        } catch (const Error&) {
            FUZZ_CHECK(cPicture.HasPixels());   // refused before a pixel was written
        }
        FUZZ_CHECK(cPicture.HasPixels() && cWork.Width() == cPicture.Width() && cWork.Height() == cPicture.Height());
    }

    std::string sOutput = fuzz::ScratchFolder();
    sOutput.append("/pipeline-out.bmp");
    SaveBitmapFile(cPicture, sOutput);
    cDIBSection cBack;
    FUZZ_CHECK(ReadPlainBitmapFile(sOutput, cBack));
    FUZZ_CHECK(cBack.Width() == cPicture.Width() && cBack.Height() == cPicture.Height());
    FUZZ_CHECK(std::memcmp(cBack.DIBSectionBitsPtr(), cPicture.DIBSectionBitsPtr(), cPicture.ByteSize()) == 0);
    ++g_uWritten;
    return 0;
}
