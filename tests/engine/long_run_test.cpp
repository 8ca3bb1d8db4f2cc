// Long runs: every operation of the operation table, hundreds of times over on one small
// picture. Nothing may leak (LeakSanitizer checks the sanitizer build at exit; the bitmap
// tables are counted here) and the memory in use must not grow from round to round.
#include <malloc.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/OperationTable.h"
#include "host/core/Error.h"
#include "host/core/gdi.h"
#include "host/core/random.h"
#include "support/pictures.h"

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (its header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace tintorel {
namespace {

// Bytes the program holds: with AddressSanitizer its allocator's live bytes (freed memory
// waits in its quarantine and would look like growth), otherwise the resident set.
std::int64_t memoryInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    long lPages = 0, lResident = 0;
    std::FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (pFile == nullptr) return 0;
    const int iRead = std::fscanf(pFile, "%ld %ld", &lPages, &lResident);
    std::fclose(pFile);
    return iRead == 2 ? std::int64_t{lResident} * ::sysconf(_SC_PAGESIZE) : 0;
#endif
}

class LongRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_sPalette = (std::filesystem::temp_directory_path() /
                      ("tintorel-long-run-" + std::to_string(::getpid()) + ".pal"))
                         .string();
        std::ofstream(m_sPalette, std::ios::binary) << "0 0 0\r\n255 255 255\r\n200 40 10\r\n";
        m_cSecond = test::makeNoisePicture(13, 9, 77);
        // Centre -12, its four edge neighbours 2, the corners 1.
        m_kernel = {Kernel(3), 0};
        for (std::int32_t x = -1; x <= 1; ++x)
            for (std::int32_t y = -1; y <= 1; ++y) m_kernel.cKernel.At(x, y) = x == 0 && y == 0 ? -12 : (x == 0 || y == 0 ? 2 : 1);
    }
    void TearDown() override { std::filesystem::remove(m_sPalette); }

    // One round: every operation once, in table order, on the same picture pair. A resample
    // goes to a size and the next round's back, so the picture stays small.
    void round(cImageProcessDIB& cEngine, cDIBSection& cPicture, cDIBSection& cWork, int iRound) {
        for (const OperationInfo& op : operations()) {
            OperationCall call(op);
            OperationParams& p = call.Params();
            if (auto* pKernel = std::get_if<KernelParams>(&p)) *pKernel = m_kernel;
            if (auto* pNoise = std::get_if<NoiseParams>(&p)) *pNoise = {30, true};
            if (auto* pHue = std::get_if<HueParams>(&p)) pHue->fHue = 2.5f;
            if (auto* pPalette = std::get_if<PaletteParams>(&p)) pPalette->sFile = m_sPalette;
            if (auto* pSize = std::get_if<SizeParams>(&p)) *pSize = iRound % 2 == 0 ? SizeParams{11, 7} : SizeParams{13, 9};
            if (auto* pCombine = std::get_if<CombineParams>(&p)) {
                // The menu's combination takes each kind in turn; the batch words keep theirs.
                const std::int32_t lType = op.batchName == "combine" ? 1 + iRound % 3 : pCombine->lType;
                *pCombine = {lType, nullptr, &m_cSecond, 2, -10, 1, 5};
            }
            call.Run(OpTarget{cEngine, cPicture, cWork});
            ASSERT_TRUE(cPicture.HasPixels()) << op.batchName;
        }
    }

    std::string m_sPalette;
    cDIBSection m_cSecond;
    KernelParams m_kernel;
};

TEST_F(LongRun, EveryOperationHundredsOfTimesLeaksNothingAndStaysFlat) {
    host::SeedRandom(5);
    const std::size_t uObjects = host::LiveObjectCount();
    for (const int iThreads : {1, 0}) {
        SCOPED_TRACE(iThreads);
        cImageProcessDIB cEngine;
        cEngine.SetThreadCount(iThreads);
        cDIBSection cPicture = test::makeNoisePicture(13, 9, 1);
        cDIBSection cWork = test::makeNoisePicture(13, 9, 2);
        for (int i = 0; i < 50; ++i) round(cEngine, cPicture, cWork, i);   // pools and caches settle
        const std::size_t uSettled = host::LiveObjectCount();
        const std::int64_t lBefore = memoryInUse();
        for (int i = 50; i < 350; ++i) {
            round(cEngine, cPicture, cWork, i);
            ASSERT_EQ(host::LiveObjectCount(), uSettled) << "round " << i << " left bitmaps or contexts behind";
        }
        const std::int64_t lAfter = memoryInUse();
        // 300 rounds of every operation: a leak of some 70 bytes an operation fails this.
        EXPECT_LT(lAfter - lBefore, 512 * 1024) << "memory in use grew from " << lBefore << " to " << lAfter;
    }
    EXPECT_EQ(host::LiveObjectCount(), uObjects) << "the pictures of the run are gone";
}

}  // namespace
}  // namespace tintorel
