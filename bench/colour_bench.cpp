// The colour operations and resampling on a 6000 x 4000 picture; pictures are built once,
// outside the timed loop.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/cImageProcessDIB.h"
#include "engine/OperationTable.h"
#include "engine/cPalette.h"
#include "host/core/vector_target.h"
#include "host/core/random.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;

cDIBSection& picture() {
    static cDIBSection c = test::makeNoisePicture(kWidth, kHeight, 1);
    return c;
}

cDIBSection& work() {
    static cDIBSection c = test::makeNoisePicture(kWidth, kHeight, 2);
    return c;
}

void pixelsPerSecond(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}

// Each operation on a fresh copy of the noise picture, so that none runs on a picture an
// earlier iteration already made uniform (black, white, gray). The first argument is the
// number of threads (0: all cores), the last 1 for the plain reference loop.
template <class Run>
void runOnCopy(benchmark::State& state, Run&& run, int iScalarArgument = 1) {
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(static_cast<int>(state.range(0)));
    detail::SetVectorTarget(state.range(iScalarArgument) != 0 ? detail::VectorTarget::Scalar : detail::BestVectorTarget());
    picture();
    work();
    for (auto _ : state) {
        state.PauseTiming();
        CopyBuffer(picture(), work());
        state.ResumeTiming();
        run(cEngine, work());
    }
    detail::SetVectorTarget(detail::BestVectorTarget());
    pixelsPerSecond(state);
}

// Threads 1 and all, the fast path; the reference on one thread.
void threadsAndReference(benchmark::internal::Benchmark* b) {
    b->Args({1, 0})->Args({0, 0})->Args({1, 1})->ArgNames({"threads", "scalar"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

void BM_GrayScale(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.GrayScale(c); });
}
BENCHMARK(BM_GrayScale)->Apply(threadsAndReference);

void BM_Fade(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.Fade(c, 240); });
}
BENCHMARK(BM_Fade)->Apply(threadsAndReference);

void BM_Lighten(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, 20); });
}
BENCHMARK(BM_Lighten)->Apply(threadsAndReference);

void BM_Colourise(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 2.0f, 0.5f); });
}
BENCHMARK(BM_Colourise)->Apply(threadsAndReference);

// Threads, then 0: uniform mode, 1: random mode.
void BM_AddNoise(benchmark::State& state) {
    host::SeedRandom(1);
    const bool bRandom = state.range(1) != 0;
    runOnCopy(state, [bRandom](cImageProcessDIB& e, cDIBSection& c) { e.AddNoise(c, 20, bRandom); }, 2);
}
BENCHMARK(BM_AddNoise)
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1}})
    ->ArgNames({"threads", "random", "scalar"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same noise on a strip of 6000 x 40 (720 KB) that stays in the core's cache: the
// arithmetic of the draws alone, without the memory traffic. Pixels per second, one thread.
void BM_AddNoiseInCache(benchmark::State& state) {
    host::SeedRandom(1);
    const bool bRandom = state.range(0) != 0;
    cDIBSection c = test::makeNoisePicture(kWidth, 40, 1);
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(1);
    for (auto _ : state) cEngine.AddNoise(c, 20, bRandom);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * 40);
}
BENCHMARK(BM_AddNoiseInCache)->Arg(0)->Arg(1)->ArgNames({"random"})->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BlackAndWhite(benchmark::State& state) {
    static cDIBSection cTo = test::makeNoisePicture(kWidth, kHeight, 3);
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.BlackAndWhite(c, cTo); });
}
BENCHMARK(BM_BlackAndWhite)->Apply(threadsAndReference);

// The 256 colours of the palette file that ships beside the programs.
void BM_ApplyPalette(benchmark::State& state) {
    static cDIBSection cTo = test::makeNoisePicture(kWidth, kHeight, 3);
    cPalette cPal;
    cPal.LoadFromFile(TINTOREL_PALETTE_FILE);
    runOnCopy(state, [&cPal](cImageProcessDIB& e, cDIBSection& c) { e.ApplyPalette(c, cTo, cPal); });
}
BENCHMARK(BM_ApplyPalette)->Apply(threadsAndReference);

// To width x height: 3000 x 2000 and 4500 x 3000 (down), 6000 x 4000 (the same size: a
// copy), 9000 x 6000 (up); then threads (0: all cores) and 1 for the plain reference loop.
void BM_Resample(benchmark::State& state) {
    const auto lNewWidth = static_cast<std::int32_t>(state.range(0));
    const auto lNewHeight = static_cast<std::int32_t>(state.range(1));
    const int iThreads = static_cast<int>(state.range(2));
    detail::SetVectorTarget(state.range(3) != 0 ? detail::VectorTarget::Scalar : detail::BestVectorTarget());
    const cDIBSection& cSource = picture();
    for (auto _ : state) benchmark::DoNotOptimize(cSource.Resample(lNewHeight, lNewWidth, iThreads));
    detail::SetVectorTarget(detail::BestVectorTarget());
    state.SetItemsProcessed(state.iterations() * std::int64_t{lNewWidth} * lNewHeight);
}
BENCHMARK(BM_Resample)
    ->ArgsProduct({{3000}, {2000}, {1, 0}, {0, 1}})
    ->ArgsProduct({{4500}, {3000}, {1, 0}, {0}})
    ->ArgsProduct({{6000}, {4000}, {1, 0}, {0}})
    ->ArgsProduct({{9000}, {6000}, {1, 0}, {0, 1}})
    ->ArgNames({"width", "height", "threads", "scalar"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The resample command as the menu runs it: the new picture made, a new work buffer made,
// the old buffers freed. Each iteration starts from fresh 6000 x 4000 buffers (not timed).
void BM_ResampleCommand(benchmark::State& state) {
    const OperationCall call(*findOperation("resample"),
                             SizeParams{static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1))});
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(static_cast<int>(state.range(2)));
    for (auto _ : state) {
        state.PauseTiming();
        cDIBSection cPicture = test::copyOf(picture()), cWork = test::copyOf(work());
        state.ResumeTiming();
        call.Run({cEngine, cPicture, cWork});
        state.PauseTiming();
        cPicture = cDIBSection();
        cWork = cDIBSection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResampleCommand)
    ->ArgsProduct({{3000}, {2000}, {1, 0}})
    ->ArgsProduct({{9000}, {6000}, {1, 0}})
    ->ArgNames({"width", "height", "threads"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The combinations of two pictures and the negative image, as the menu commands run them.
void BM_Combine(benchmark::State& state, const char* sWord) {
    static const cDIBSection cSecond = test::makeNoisePicture(kWidth, kHeight, 4);
    static cDIBSection cSpare = test::makeNoisePicture(kWidth, kHeight, 5);
    OperationCall call(*findOperation(sWord));
    if (auto* pCombine = std::get_if<CombineParams>(&call.Params())) pCombine->pSource2 = &cSecond;
    runOnCopy(state, [&](cImageProcessDIB& e, cDIBSection& c) { call.Run({e, c, cSpare}); });
}
BENCHMARK_CAPTURE(BM_Combine, add, "add")->Apply(threadsAndReference);
BENCHMARK_CAPTURE(BM_Combine, darkest, "darkest")->Apply(threadsAndReference);
BENCHMARK_CAPTURE(BM_Combine, lightest, "lightest")->Apply(threadsAndReference);
BENCHMARK_CAPTURE(BM_Combine, negative, "negative")->Apply(threadsAndReference);

}  // namespace
