// Stopping an operation: a request made before it begins, or from its first Progress event,
// ends it normally, without Complete and without further events, with little of the work done
// after the request; a request taken back leaves the next run exactly as if none had been made.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/OperationTable.h"
#include "engine/column_strips.h"
#include "engine/strip_wavefront.h"
#include "host/core/random.h"
#include "host/core/thread_pool.h"
#include "support/every_target.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

// Large enough that the first piece of work of any loop is a small part of the picture.
constexpr std::int32_t kWidth = 300, kHeight = 300;

// Records the events; with bStopAtFirstProgress, asks the engine to stop at the first Progress.
class StoppingListener : public test::EventRecorder {
public:
    StoppingListener(cImageProcessDIB& cEngine, bool bStopAtFirstProgress)
        : m_cEngine(cEngine), m_bStop(bStopAtFirstProgress) {}
    void Progress(std::int32_t lPosition) override {
        test::EventRecorder::Progress(lPosition);
        if (m_bStop) m_cEngine.RequestStop();
    }

private:
    cImageProcessDIB& m_cEngine;
    bool m_bStop;
};

enum class Stop { Never, Before, AtFirstProgress, BeforeThenReset };

struct Outcome {
    cDIBSection cPicture, cWork;
    std::vector<std::string> events;
    bool bStopRequested = false;
};

// The events up to and including the first Progress.
std::vector<std::string> upToFirstProgress(const std::vector<std::string>& events) {
    const auto it = std::find_if(events.begin(), events.end(), [](const std::string& s) { return s[0] == 'P'; });
    return {events.begin(), it == events.end() ? it : it + 1};
}

std::int64_t changedPixels(const cDIBSection& cA, const cDIBSection& cB) {
    std::int64_t lChanged = 0;
    for (std::int32_t r = 0; r < cA.Height(); ++r)
        for (std::int32_t x = 0; x < cA.Width(); ++x)
            for (int c = 0; c < 3; ++c)
                if (test::at(cA, x, r, c) != test::at(cB, x, r, c)) {
                    ++lChanged;
                    break;
                }
    return lChanged;
}

class StopRequest : public ::testing::Test {
protected:
    void SetUp() override {
        m_sPalette = (std::filesystem::temp_directory_path() / ("tintorel-stop-" + std::to_string(::getpid()) + ".pal")).string();
        std::ofstream(m_sPalette, std::ios::binary) << "0 0 0\r\n255 255 255\r\n200 40 10\r\n";
        m_tKernel = {Kernel(5), 0};
        for (std::int32_t x = -2; x <= 2; ++x)
            for (std::int32_t y = -2; y <= 2; ++y) m_tKernel.cKernel.At(x, y) = x == 0 && y == 0 ? 30 : -1;
        m_tKernel.lWeight = 6;
    }
    void TearDown() override { std::filesystem::remove(m_sPalette); }

    Outcome run(const OperationInfo& op, int iThreads, Stop eStop) {
        Outcome o{test::copyOf(m_cPicture), test::makeNoisePicture(kWidth, kHeight, 2), {}, false};
        cImageProcessDIB cEngine;
        cEngine.SetThreadCount(iThreads);
        StoppingListener cListener(cEngine, eStop == Stop::AtFirstProgress);
        cEngine.SetListener(&cListener);
        if (eStop == Stop::Before || eStop == Stop::BeforeThenReset) cEngine.RequestStop();
        if (eStop == Stop::BeforeThenReset) cEngine.ResetStop();
        host::SeedRandom(11);   // noise draws the same numbers every run
        callFor(op).Run(OpTarget{cEngine, o.cPicture, o.cWork});
        o.events = cListener.events;
        o.bStopRequested = cEngine.StopRequested();
        return o;
    }

    const cDIBSection m_cPicture = test::makeNoisePicture(kWidth, kHeight, 1);
    const cDIBSection m_cSecond = test::makeNoisePicture(kWidth, kHeight, 3);
    std::string m_sPalette;
    KernelParams m_tKernel;

private:
    // The operation with values that make every kind do real work; a combination keeps its
    // declared type.
    OperationCall callFor(const OperationInfo& op) const {
        OperationCall call(op);
        OperationParams& p = call.Params();
        if (auto* pKernel = std::get_if<KernelParams>(&p)) *pKernel = m_tKernel;
        if (auto* pNoise = std::get_if<NoiseParams>(&p)) *pNoise = {40, false};
        if (auto* pHue = std::get_if<HueParams>(&p)) pHue->fHue = 1.5f;
        if (auto* pPalette = std::get_if<PaletteParams>(&p)) pPalette->sFile = m_sPalette;
        if (auto* pCombine = std::get_if<CombineParams>(&p)) {
            pCombine->pSource2 = &m_cSecond;
            pCombine->lMultiplier1 = 1;
            pCombine->lOffset1 = 3;
            pCombine->lMultiplier2 = 2;
            pCombine->lOffset2 = -4;
        }
        if (auto* pSize = std::get_if<SizeParams>(&p)) *pSize = {kWidth / 2 + 1, kHeight / 3};
        return call;
    }
};

TEST_F(StopRequest, EveryOperationStopsWithoutCompleteAndLeavesMostWorkUndone) {
    const detail::VectorTarget aTargets[] = {detail::VectorTarget::Scalar, detail::BestVectorTarget()};
    for (const detail::VectorTarget eTarget : aTargets) {
        const test::ScopedVectorTarget cTarget(eTarget);
        for (const int iThreads : {1, 4}) {
            for (const OperationInfo& op : operations()) {
                SCOPED_TRACE(std::string(op.batchName) + ", " + test::TargetCase(eTarget, iThreads));
                const Outcome cFull = run(op, iThreads, Stop::Never);

                // Asked before it begins: it returns at its first check, raising nothing and
                // touching no pixel of the picture.
                const Outcome cBefore = run(op, iThreads, Stop::Before);
                EXPECT_TRUE(cBefore.events.empty());
                EXPECT_TRUE(cBefore.bStopRequested);
                ASSERT_EQ(cBefore.cPicture.Width(), kWidth);
                ASSERT_EQ(cBefore.cPicture.Height(), kHeight);
                EXPECT_EQ(cBefore.cWork.Width(), kWidth);
                EXPECT_TRUE(test::bytesOf(cBefore.cPicture) == test::bytesOf(m_cPicture))
                    << test::firstDifferences(cBefore.cPicture, m_cPicture);

                // Taken back before the run: the run is the one never asked to stop.
                const Outcome cReset = run(op, iThreads, Stop::BeforeThenReset);
                EXPECT_EQ(cReset.events, cFull.events);
                EXPECT_TRUE(test::bytesOf(cReset.cPicture) == test::bytesOf(cFull.cPicture))
                    << test::firstDifferences(cReset.cPicture, cFull.cPicture);

                if (upToFirstProgress(cFull.events) == cFull.events) continue;   // no Progress to stop at
                // Asked from the first Progress: no event after it, no Complete.
                const Outcome cStopped = run(op, iThreads, Stop::AtFirstProgress);
                EXPECT_EQ(cStopped.events, upToFirstProgress(cFull.events));
                EXPECT_TRUE(cStopped.bStopRequested);
                // On one thread the work after the request is what the piece under way has
                // left: most of the picture is as it was.
                if (iThreads == 1) {
                    EXPECT_LT(changedPixels(cStopped.cPicture, m_cPicture), std::int64_t{kWidth} * kHeight / 4);
                }
            }
        }
    }
}

// The loop drivers: a request from within a piece of work lets no piece start after it on the
// same thread, and at most one on each other worker (the one it had already claimed); no
// column event follows it but one the calling thread was raising as it came.
TEST(StopRequestLoops, NoPieceStartsAfterTheRequestBeyondThoseUnderWay) {
    struct Case {
        const char* sDriver;
        void (*run)(int iThreads, const std::function<void()>& piece, const std::function<void(std::int32_t)>& onColumn,
                    StopCheck cStop);
    };
    const Case aCases[] = {
        {"ParallelRanges",
         [](int iThreads, const std::function<void()>& piece, const std::function<void(std::int32_t)>&, StopCheck cStop) {
             detail::ParallelRanges(4000, 1, iThreads, [&](std::int64_t, std::int64_t) { piece(); }, cStop);
         }},
        {"RunColumnStrips",
         [](int iThreads, const std::function<void()>& piece, const std::function<void(std::int32_t)>& onColumn,
            StopCheck cStop) {
             detail::RunColumnStrips(0, 4000, 10, 64 * 4, iThreads,
                                     [&](std::int32_t, std::int32_t, std::int32_t, std::int32_t) { piece(); }, onColumn, cStop);
         }},
        {"RunStripWavefront",
         [](int iThreads, const std::function<void()>& piece, const std::function<void(std::int32_t)>& onColumn,
            StopCheck cStop) {
             detail::RunStripWavefront(
                 4000, 10, 16 * 8, iThreads, [&](std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) { piece(); },
                 onColumn, cStop);
         }},
    };
    for (const Case& k : aCases)
        for (const int iThreads : {1, 4}) {
            SCOPED_TRACE(std::string(k.sDriver) + ", " + std::to_string(iThreads) + " threads");
            std::atomic<bool> bStop{false}, bRequested{false};
            std::atomic<int> iPieces{0}, iLate{0}, iLateColumns{0};
            k.run(
                iThreads,
                [&] {
                    if (bRequested.load()) ++iLate;
                    if (++iPieces == 3) {
                        bStop.store(true, std::memory_order_relaxed);
                        bRequested.store(true);
                    }
                },
                [&](std::int32_t) {
                    if (bRequested.load()) ++iLateColumns;
                },
                StopCheck(bStop));
            EXPECT_GE(iPieces.load(), 3);
            EXPECT_LE(iLate.load(), iThreads - 1);
            // The caller may be raising an event as a worker asks.
            EXPECT_LE(iLateColumns.load(), iThreads == 1 ? 0 : 1);
        }
}

}  // namespace
}  // namespace tintorel
