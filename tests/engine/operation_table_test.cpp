#include "engine/OperationTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>

#include "host/core/Error.h"
#include "host/core/vector_target.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

// Every entry of the table on a 1 x 1 and a 5 x 3 picture: runs, keeps the size (but for
// resample and the combinations), and leaves the work buffer the picture's size.
TEST(OperationTable, EveryEntryRunsOnTinyPictures) {
    for (const OperationInfo& op : operations())
        for (auto [w, h] : {std::pair{1, 1}, {5, 3}}) {
            cDIBSection cPicture = test::makeNoisePicture(w, h, 1), cWork = test::makeNoisePicture(w, h, 2);
            const cDIBSection cSecond = test::makeNoisePicture(w + 1, h, 3);
            OperationCall call(op);
            OperationParams& p = call.Params();
            if (auto* pKernel = std::get_if<KernelParams>(&p)) {
                *pKernel = {Kernel(3), 1};
                pKernel->cKernel.At(0, 0) = 1;
            }
            if (auto* pPalette = std::get_if<PaletteParams>(&p))
                pPalette->sFile = std::string(TINTOREL_SOURCE_DIR) + "/data/216ie.pal";
            if (auto* pCombine = std::get_if<CombineParams>(&p)) pCombine->pSource2 = &cSecond;
            if (auto* pSize = std::get_if<SizeParams>(&p)) *pSize = {w + 2, h + 1};
            cImageProcessDIB cEngine;
            call.Run({cEngine, cPicture, cWork});
            EXPECT_TRUE(cPicture.HasPixels()) << op.batchName;
            EXPECT_EQ(cWork.Width(), cPicture.Width()) << op.batchName;
            EXPECT_EQ(cWork.Height(), cPicture.Height()) << op.batchName;
            if (!std::holds_alternative<SizeParams>(p) && !std::holds_alternative<CombineParams>(p)) {
                EXPECT_EQ(cPicture.Width(), w) << op.batchName;
            }
        }
}

// A filter type finds the menu entry that runs it; the custom type runs the kernel given, and
// a type no menu offers runs as it is through the plain filter, which no menu or batch word
// shows.
TEST(OperationTable, FilterCallFindsTheEntryOfEachType) {
    int iFilters = 0;
    for (const OperationInfo& op : operations()) {
        const auto* pFilter = std::get_if<FilterParams>(&op.defaults);
        if (pFilter == nullptr || op.menu.empty()) continue;
        ++iFilters;
        const OperationCall call = FilterCall(pFilter->lType, {});
        EXPECT_EQ(&call.Operation(), &op) << op.batchName;
        EXPECT_EQ(call.As<FilterParams>(), *pFilter) << op.batchName;
    }
    EXPECT_GT(iFilters, 0);
    KernelParams tKernel{Kernel(3), 2};
    tKernel.cKernel.At(1, 0) = 2;
    const OperationCall custom = FilterCall(ToNumber(FilterType::Custom), tKernel);
    EXPECT_EQ(custom.Operation().batchName, "kernel");
    EXPECT_EQ(custom.As<KernelParams>(), tKernel);
    for (const std::int32_t lType : {ToNumber(FilterType::Nothing), 0, 99}) {
        const OperationCall plain = FilterCall(lType, {});
        EXPECT_EQ(plain.Operation().batchName, "filter");
        EXPECT_TRUE(plain.Operation().menu.empty());
        EXPECT_FALSE(plain.Operation().bBatch);
        EXPECT_EQ(plain.As<FilterParams>().lType, lType);
    }
}

// The combinations of a picture with one of its own size, or with itself, reuse its buffers;
// the result is the engine call on fresh copies of the two sources, and the second source is
// left as it was.
TEST(OperationTable, SameSizeCombinationsGiveTheEngineResult) {
    for (auto [w, h, bItself] : {std::tuple{9, 40, false}, {9, 40, true}, {301, 23, false}, {301, 23, true}})
        for (const char* sWord : {"add", "darkest", "lightest"})
            for (auto [lM1, lO1, lM2, lO2] : {std::tuple{2, -3, -1, 40}, {1, 0, 1, 0}, {3, 100000, -7, 5}})
                test::ForEachTargetAndThreads({1, 7}, [&](detail::VectorTarget eTarget, int iThreads) {
                        const cDIBSection cFirst = test::makeNoisePicture(w, h, 1);
                        const cDIBSection cSecond = bItself ? test::copyOf(cFirst) : test::makeNoisePicture(w, h, 2);
                        const OperationInfo* op = findOperation(sWord);
                        ASSERT_NE(op, nullptr);
                        OperationCall call(*op);
                        CombineParams& c = call.As<CombineParams>();
                        c = {c.lType, nullptr, bItself ? nullptr : &cSecond, lM1, lO1, lM2, lO2};
                        cImageProcessDIB cEngine;
                        cEngine.SetThreadCount(iThreads);
                        cDIBSection cExpected = test::copyOf(cFirst);
                        const cDIBSection cFrom = test::copyOf(cSecond);
                        test::OnTarget(detail::VectorTarget::Scalar, [&] {
                            if (c.lType == 1) cEngine.AddImages(cFrom, cExpected, lM2, lO2, lO2, lO2, lM1, lO1, lO1, lO1);
                            if (c.lType == 2) cEngine.AddLightest(cFrom, cExpected);
                            if (c.lType == 3) cEngine.AddDarkest(cFrom, cExpected);
                        });
                        cDIBSection cPicture = test::copyOf(cFirst), cWork = test::makeNoisePicture(w, h, 7);
                        call.Run({cEngine, cPicture, cWork});
                        EXPECT_EQ(test::firstDifferences(cPicture, cExpected), "")
                            << sWord << " " << lM1 << "," << lO1 << "," << lM2 << "," << lO2 << " "
                            << detail::VectorTargetName(eTarget) << " " << iThreads << " on " << w << "x" << h
                            << (bItself ? ", with itself" : "");
                        if (!bItself) {
                            EXPECT_EQ(test::bytesOf(cSecond), test::bytesOf(cFrom)) << sWord << ": the second source";
                        }
                });
}

// The resample command: a smaller picture is written into the work buffer's memory, a larger
// one into new memory; either way the picture is Resample()'s (padding zero), the work buffer
// a zero-filled one of the new size, on every target and thread count.
TEST(OperationTable, ResampleCommandGivesResampleResultAndAClearWorkBuffer) {
    const OperationInfo* op = findOperation("resample");
    ASSERT_NE(op, nullptr);
    struct Case {
        std::int32_t w, h, lNewW, lNewH;
    };
    const Case cases[] = {{301, 203, 150, 101}, {40, 30, 41, 29}, {9, 9, 3, 17}, {7, 5, 16, 16}, {64, 64, 1, 1}};
    for (const Case& c : cases)
        test::ForEachTargetAndThreads({1, 7}, [&](detail::VectorTarget eTarget, int iThreads) {
                const cDIBSection cSource = test::makeNoisePicture(c.w, c.h, 4);
                const std::unique_ptr<cDIBSection> pExpected = cSource.Resample(c.lNewH, c.lNewW, iThreads);
                ASSERT_NE(pExpected, nullptr);
                cDIBSection cPicture = test::copyOf(cSource), cWork = test::makeNoisePicture(c.w, c.h, 5);
                const OperationCall call(*op, SizeParams{c.lNewW, c.lNewH});
                cImageProcessDIB cEngine;
                cEngine.SetThreadCount(iThreads);
                call.Run({cEngine, cPicture, cWork});
                const std::string sCase = std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                                          std::to_string(c.lNewW) + "x" + std::to_string(c.lNewH) + " " +
                                          detail::VectorTargetName(eTarget) + " " + std::to_string(iThreads);
                EXPECT_EQ(test::bytesOf(cPicture), test::bytesOf(*pExpected)) << sCase;   // padding included
                EXPECT_EQ(cWork.Width(), c.lNewW) << sCase;
                EXPECT_EQ(cWork.Height(), c.lNewH) << sCase;
                const auto work = test::bytesOf(cWork);
                EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](std::uint8_t b) { return b == 0; })) << sCase;
        });
    // A size that can't be made leaves both buffers as they were.
    cDIBSection cPicture = test::makeNoisePicture(30, 20, 1), cWork = test::makeNoisePicture(30, 20, 2);
    const auto before = test::bytesOf(cPicture), workBefore = test::bytesOf(cWork);
    const OperationCall call(*op, SizeParams{2000000000, 2000000000});
    cImageProcessDIB cEngine;
    EXPECT_THROW(call.Run({cEngine, cPicture, cWork}), Error);
    EXPECT_EQ(test::bytesOf(cPicture), before);
    EXPECT_EQ(test::bytesOf(cWork), workBefore);
    EXPECT_EQ(cWork.Width(), 30);
}

// The negative gives the picture of the plain sequence (255 - picture into the work buffer,
// copied back), pixel bytes only (row padding kept), on every target and thread count;
// buffers of unequal size are refused untouched.
TEST(OperationTable, NegativeGivesThePictureOfThePlainSequence) {
    const OperationInfo* op = findOperation("negative");
    ASSERT_NE(op, nullptr);
    for (auto [w, h] : {std::pair{1, 1}, {5, 3}, {33, 70}}) {
        const cDIBSection cSource = test::makeNoisePicture(w, h, 4);
        cDIBSection cPicture0 = test::copyOf(cSource), cWork0 = test::makeNoisePicture(w, h, 5);
        cImageProcessDIB cEngine;
        test::OnTarget(detail::VectorTarget::Scalar, [&] { OperationCall(*op).Run({cEngine, cPicture0, cWork0}); });
        EXPECT_EQ(test::at(cPicture0, 0, 0, 0), 255 - test::at(cSource, 0, 0, 0));
        test::ForEachTargetAndThreads({1, 7}, [&](detail::VectorTarget eTarget, int iThreads) {
            cDIBSection cPicture = test::copyOf(cSource), cWork = test::makeNoisePicture(w, h, 5);
            cEngine.SetThreadCount(iThreads);
            OperationCall(*op).Run({cEngine, cPicture, cWork});
            EXPECT_EQ(test::firstDifferences(cPicture, cPicture0), "") << w << "x" << h << " " << detail::VectorTargetName(eTarget);
        });
    }
    cDIBSection cPicture = test::makeNoisePicture(4, 4, 1), cWork = test::makeNoisePicture(4, 5, 2);
    const auto before = test::bytesOf(cPicture), workBefore = test::bytesOf(cWork);
    cImageProcessDIB cEngine;
    EXPECT_THROW(OperationCall(*op).Run({cEngine, cPicture, cWork}), Error);
    EXPECT_EQ(test::bytesOf(cPicture), before);
    EXPECT_EQ(test::bytesOf(cWork), workBefore);
}

}  // namespace
}  // namespace tintorel
