// The colour operations and resampling on a 6000 x 4000 picture; pictures are built once,
// outside the timed loop.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/cImageProcessDIB.h"
#include "engine/cPalette.h"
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
// number of threads (0: all cores).
template <class Run>
void runOnCopy(benchmark::State& state, Run&& run) {
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(static_cast<int>(state.range(0)));
    picture();
    work();
    for (auto _ : state) {
        state.PauseTiming();
        CopyBuffer(picture(), work());
        state.ResumeTiming();
        run(cEngine, work());
    }
    pixelsPerSecond(state);
}

void BM_GrayScale(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.GrayScale(c); });
}
BENCHMARK(BM_GrayScale)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Fade(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.Fade(c, 240); });
}
BENCHMARK(BM_Fade)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Lighten(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.Lighten(c, 20); });
}
BENCHMARK(BM_Lighten)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Colourise(benchmark::State& state) {
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.Colourise(c, 2.0f, 0.5f); });
}
BENCHMARK(BM_Colourise)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

// Threads, then 0: uniform mode, 1: random mode.
void BM_AddNoise(benchmark::State& state) {
    host::SeedRandom(1);
    const bool bRandom = state.range(1) != 0;
    runOnCopy(state, [bRandom](cImageProcessDIB& e, cDIBSection& c) { e.AddNoise(c, 20, bRandom); });
}
BENCHMARK(BM_AddNoise)
    ->ArgsProduct({{1, 0}, {0, 1}})
    ->ArgNames({"threads", "random"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_BlackAndWhite(benchmark::State& state) {
    static cDIBSection cTo = test::makeNoisePicture(kWidth, kHeight, 3);
    runOnCopy(state, [](cImageProcessDIB& e, cDIBSection& c) { e.BlackAndWhite(c, cTo); });
}
BENCHMARK(BM_BlackAndWhite)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

// The 256 colours of the palette file that ships beside the programs.
void BM_ApplyPalette(benchmark::State& state) {
    static cDIBSection cTo = test::makeNoisePicture(kWidth, kHeight, 3);
    cPalette cPal;
    cPal.LoadFromFile((std::filesystem::path(__FILE__).parent_path() / ".." / "data" / "216ie.pal").string());
    runOnCopy(state, [&cPal](cImageProcessDIB& e, cDIBSection& c) { e.ApplyPalette(c, cTo, cPal); });
}
BENCHMARK(BM_ApplyPalette)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

// To width x height: 4500 x 3000 (down), 6000 x 4000 (the same size: a copy), 9000 x 6000 (up).
void BM_Resample(benchmark::State& state) {
    const auto lNewWidth = static_cast<std::int32_t>(state.range(0));
    const auto lNewHeight = static_cast<std::int32_t>(state.range(1));
    const cDIBSection& cSource = picture();
    for (auto _ : state) benchmark::DoNotOptimize(cSource.Resample(lNewHeight, lNewWidth));
    state.SetItemsProcessed(state.iterations() * std::int64_t{lNewWidth} * lNewHeight);
}
BENCHMARK(BM_Resample)->Args({4500, 3000})->Args({6000, 4000})->Args({9000, 6000})->Unit(benchmark::kMillisecond);

}  // namespace
