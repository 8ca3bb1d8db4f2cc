// Bytes as a kernel file for tintorel-batch, and a kernel that parses run over a small picture
// with whatever weights and values it holds.
#include <string_view>

#include "batch/arguments.h"
#include "batch/kernel_file.h"
#include "engine/OperationTable.h"
#include "fuzz_support.h"
#include "host/core/Error.h"
#include "pixel/cDIBSection.h"

using namespace tintorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    const std::string_view sText(reinterpret_cast<const char*>(pData), uSize);
    KernelParams k;
    try {
        k = batch::ParseKernelText(sText, "fuzz.kernel");
    } catch (const batch::UsageError& e) {
        FUZZ_CHECK(std::string_view(e.what()).find("fuzz.kernel") != std::string_view::npos);
        FUZZ_CHECK(fuzz::IsShortPrintableLine(e.what(), 200));
        return 0;
    }
    const std::int32_t lSize = k.cKernel.Size();
    FUZZ_CHECK(lSize == 3 || lSize == 5 || lSize == 7 || lSize == 9);

    // A 6 x 5 picture (rows with padding) of bytes from the input, filtered.
    cDIBSection cPicture, cWork;
    FUZZ_CHECK(cPicture.Create(6, 5) && cWork.Create(6, 5));
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t i = 0; i < 18; ++i)
            cPicture.DIBSectionBitsPtr()[r * cPicture.BytesPerScanLine() + i] = pData[(r * 18 + i) % uSize];
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(1);
    const OperationInfo* pKernel = findOperation("kernel");
    FUZZ_CHECK(pKernel != nullptr);
    try {
        OperationCall(*pKernel, k).Run(OpTarget{cEngine, cPicture, cWork});
    } catch (const Error&) {
        // refused with a reason
    }
    for (std::int32_t r = 0; r < 5; ++r)
        for (std::int32_t i = 18; i < cPicture.BytesPerScanLine(); ++i)
            FUZZ_CHECK(cPicture.DIBSectionBitsPtr()[r * cPicture.BytesPerScanLine() + i] == 0);   // padding stays 0
    return 0;
}
