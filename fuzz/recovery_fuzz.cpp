// Bytes as a recovery file: ReadRecoveryFile either refuses them with a short message and no
// picture, or gives a picture and a name that, written again, read back exactly the same.
#include <cstring>
#include <string>

#include "documents/FileNameBytes.h"
#include "documents/RecoveryFile.h"
#include "fuzz_support.h"
#include "host/core/Error.h"

using namespace tintorel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    const std::string sPath = fuzz::WriteScratchFile("fuzz-recovery.bmp", pData, uSize);
    cDIBSection cPicture;
    RecoveryInfo tInfo;
    try {
        tInfo = ReadRecoveryFile(sPath, cPicture);
    } catch (const Error& e) {
        FUZZ_CHECK(!cPicture.HasPixels());
        FUZZ_CHECK(fuzz::IsShortPrintableLine(e.what(), 200));
        return 0;
    }
    FUZZ_CHECK(cPicture.HasPixels() && cPicture.Width() > 0 && cPicture.Height() > 0);
    FUZZ_CHECK(BytesOfName(tInfo.sName).size() <= static_cast<std::size_t>(kMaxRecoveryNameBytes));
    const std::string sAgain = fuzz::ScratchFolder() + "/fuzz-recovery-again.bmp";
    WriteRecoveryFile(sAgain, CopyPicture(cPicture), tInfo);
    cDIBSection cBack;
    const RecoveryInfo tBack = ReadRecoveryFile(sAgain, cBack);
    FUZZ_CHECK(BytesOfName(tBack.sName) == BytesOfName(tInfo.sName));
    FUZZ_CHECK(tBack.bHasFile == tInfo.bHasFile && tBack.bChanged == tInfo.bChanged);
    FUZZ_CHECK(cBack.Width() == cPicture.Width() && cBack.Height() == cPicture.Height());
    FUZZ_CHECK(std::memcmp(cBack.DIBSectionBitsPtr(), cPicture.DIBSectionBitsPtr(), cPicture.ByteSize()) == 0);
    return 0;
}
