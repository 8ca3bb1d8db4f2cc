// Every filter type on a 6000 x 4000 picture; pictures are built once, outside the timed loop.
#include <benchmark/benchmark.h>

#include "engine/cImageProcessDIB.h"
#include "host/core/vector_target.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;

// Arguments: filter type, threads (0: all cores), and 1 for the plain reference loop.
void BM_ProcessImage(benchmark::State& state) {
    // Function-local statics are built on the first call and shared by all later argument sets.
    // Each benchmark in this file has its own pair, at 72 MB a picture, so they add up when all
    // four run.
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(static_cast<int>(state.range(1)));
    // The target is not a setting of cEngine, so it is put back after the loop; otherwise a scalar
    // run would carry over into the benchmarks that follow.
    detail::SetVectorTarget(state.range(2) != 0 ? detail::VectorTarget::Scalar : detail::BestVectorTarget());
    for (auto _ : state) {
        cEngine.SetFilterType(static_cast<std::int32_t>(state.range(0)));
        cEngine.ProcessImage(cImage, cWork);
    }
    detail::SetVectorTarget(detail::BestVectorTarget());
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
// The first line covers types 1 to 11 on one thread and on all cores, the second the same types in
// the reference loop on one thread, and the third how five of them scale over 2, 4 and 8 threads.
// Real time is measured because the main thread's CPU time would miss the work of other threads.
BENCHMARK(BM_ProcessImage)
    ->ArgsProduct({benchmark::CreateDenseRange(1, 11, 1), {1, 0}, {0}})
    ->ArgsProduct({benchmark::CreateDenseRange(1, 11, 1), {1}, {1}})
    ->ArgsProduct({{3, 8, 9, 10, 11}, {2, 4, 8}, {0}})
    ->ArgNames({"type", "threads", "scalar"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Arguments: kernel size, cell value (1: 16-bit sums; 1000: 32-bit; 1 << 20: 64-bit), threads.
void BM_CustomKernel(benchmark::State& state) {
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    // Cells are addressed from the centre: size 5 gives n = 2 and offsets -2 to 2.
    const std::int32_t lSize = static_cast<std::int32_t>(state.range(0)), n = lSize / 2;
    const std::int32_t lValue = static_cast<std::int32_t>(state.range(1));
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(static_cast<int>(state.range(2)));
    cEngine.SetFilterType(13);
    cEngine.SetFilterArraySize(lSize);
    for (int iX = -n; iX <= n; ++iX)
        for (int iY = -n; iY <= n; ++iY) cEngine.SetFilterValue(iX, iY, lValue);
    // The weight equals the sum of the cells, which makes the kernel a plain mean whatever the
    // cell value. The largest case, 81 * 2^20 = 84934656, still fits 32 bits.
    cEngine.SetFilterWeight(lSize * lSize * lValue);
    for (auto _ : state) cEngine.ProcessImage(cImage, cWork);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_CustomKernel)
    ->ArgsProduct({{5, 7, 9}, {1, 1000, 1 << 20}, {1, 0}})
    ->ArgNames({"size", "value", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_AddImages(benchmark::State& state) {
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    cImageProcessDIB cEngine;
    // No thread count is set, so the engine runs with its default.
    for (auto _ : state) cEngine.AddImages(cImage, cWork, -1, -255, -255, -255, 0, 0, 0, 0);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_AddImages)->Unit(benchmark::kMillisecond);

// Uses the same seeds and size as BM_AddImages, so the two start from identical pictures.
void BM_AddLightest(benchmark::State& state) {
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    cImageProcessDIB cEngine;
    for (auto _ : state) cEngine.AddLightest(cImage, cWork);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_AddLightest)->Unit(benchmark::kMillisecond);

}  // namespace
