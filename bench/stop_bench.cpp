// How soon a stop takes effect: from RequestStop, made by another thread a third of the way
// through an operation on a 6000 x 4000 picture, to the operation's return. The time shown is
// that latency alone (manual time); the picture is put back before each run, untimed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "engine/cImageProcessDIB.h"
#include "engine/cPalette.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;

// Wakes a waiting thread once the operation's progress has passed a third of the way.
class ThirdOfTheWay : public cImageProcessDIBEvents {
public:
    void InitProgress(std::int32_t lMax) override { m_lMax = lMax; }
    void Progress(std::int32_t lPosition) override {
        if (bPassed.load(std::memory_order_relaxed) || lPosition < m_lMax / 3) return;
        bPassed.store(true);
        bPassed.notify_one();
    }
    std::atomic<bool> bPassed{false};

private:
    std::int32_t m_lMax = 0;
};

enum class Operation { Soften, Custom9x9, Median, Palette };

// The engine set up for the operation; a 9 x 9 kernel of large values takes the slowest sums.
void prepare(cImageProcessDIB& cEngine, Operation eOperation) {
    switch (eOperation) {
        case Operation::Soften: cEngine.SetFilterType(FilterType::Soften); break;
        case Operation::Median: cEngine.SetFilterType(FilterType::Median); break;
        case Operation::Custom9x9:
            cEngine.SetFilterType(FilterType::Custom);
            cEngine.SetFilterArraySize(9);
            for (int iX = -4; iX <= 4; ++iX)
                for (int iY = -4; iY <= 4; ++iY) cEngine.SetFilterValue(iX, iY, 1 << 20);
            cEngine.SetFilterWeight(81 << 20);
            break;
        case Operation::Palette: break;
    }
}

// Arguments: the operation, threads (0: all cores).
void BM_StopLatency(benchmark::State& state) {
    static const cDIBSection cSource = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cPicture = test::copyOf(cSource);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    static const cPalette cPalette216 = [] {
        cPalette c;
        c.LoadFromFile(TINTOREL_PALETTE_FILE);
        return c;
    }();
    const auto eOperation = static_cast<Operation>(state.range(0));
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(static_cast<int>(state.range(1)));
    prepare(cEngine, eOperation);
    std::int64_t lFinishedFirst = 0;
    for (auto _ : state) {
        CopyBuffer(cSource, cPicture);
        ThirdOfTheWay cListener;
        cEngine.SetListener(&cListener);
        cEngine.ResetStop();
        Clock::time_point tRequest;
        std::thread cStopper([&] {
            cListener.bPassed.wait(false);
            tRequest = Clock::now();
            cEngine.RequestStop();
        });
        if (eOperation == Operation::Palette) cEngine.ApplyPalette(cPicture, cWork, cPalette216);
        else cEngine.ProcessImage(cPicture, cWork);
        const Clock::time_point tReturn = Clock::now();
        cStopper.join();
        if (tReturn < tRequest) ++lFinishedFirst;   // the request came too late to stop anything
        state.SetIterationTime(std::chrono::duration<double>(std::max(tReturn - tRequest, Clock::duration{})).count());
    }
    cEngine.SetListener(nullptr);
    state.counters["finished_first"] = static_cast<double>(lFinishedFirst);
}
BENCHMARK(BM_StopLatency)
    ->ArgsProduct({{static_cast<int>(Operation::Soften), static_cast<int>(Operation::Custom9x9),
                    static_cast<int>(Operation::Median), static_cast<int>(Operation::Palette)},
                   {1, 0}})
    ->ArgNames({"op", "threads"})
    ->UseManualTime()
    ->Iterations(20)   // a run lasts as long as the operation's first third, whatever the time shown
    ->Unit(benchmark::kMicrosecond);

}  // namespace
