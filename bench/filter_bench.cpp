// Every filter type on a 6000 x 4000 picture; pictures are built once, outside the timed loop.
#include <benchmark/benchmark.h>

#include "engine/cImageProcessDIB.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;

void BM_ProcessImage(benchmark::State& state) {
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    cImageProcessDIB cEngine;
    for (auto _ : state) {
        cEngine.SetFilterType(static_cast<std::int32_t>(state.range(0)));
        cEngine.ProcessImage(cImage, cWork);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_ProcessImage)->DenseRange(1, 11)->Unit(benchmark::kMillisecond);

void BM_CustomKernel9x9(benchmark::State& state) {
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    cImageProcessDIB cEngine;
    cEngine.SetFilterType(13);
    cEngine.SetFilterArraySize(9);
    const std::int32_t lValue = static_cast<std::int32_t>(state.range(0));
    for (int iX = -4; iX <= 4; ++iX)
        for (int iY = -4; iY <= 4; ++iY) cEngine.SetFilterValue(iX, iY, lValue);
    cEngine.SetFilterWeight(81 * lValue);
    for (auto _ : state) cEngine.ProcessImage(cImage, cWork);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
// 1: 32-bit sums; 1 << 20: sums that need 64 bits.
BENCHMARK(BM_CustomKernel9x9)->Arg(1)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_AddImages(benchmark::State& state) {
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    cImageProcessDIB cEngine;
    for (auto _ : state) cEngine.AddImages(cImage, cWork, -1, -255, -255, -255, 0, 0, 0, 0);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_AddImages)->Unit(benchmark::kMillisecond);

void BM_AddLightest(benchmark::State& state) {
    static cDIBSection cImage = test::makeNoisePicture(kWidth, kHeight, 1);
    static cDIBSection cWork = test::makeNoisePicture(kWidth, kHeight, 2);
    cImageProcessDIB cEngine;
    for (auto _ : state) cEngine.AddLightest(cImage, cWork);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_AddLightest)->Unit(benchmark::kMillisecond);

}  // namespace
