// The time from a change in a parameter dialog to the preview ready to draw, on a 6000 x 4000
// picture: the part in view copied out of the picture, the operation run on it, and the
// result made into the view's picture (its pyramid included), for each previewing dialog's
// operation. Arguments: the operation, the threads, and the part in view: 0 a window's worth
// at Actual Pixels (1200 x 800 in the middle), 1 the whole picture (Fit in Window).

#include <array>

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "documents/PreviewWorker.h"
#include "engine/OperationTable.h"
#include "host/core/random.h"
#include "support/pictures.h"

using namespace tintorel;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

KernelParams sevenBySeven() {
    KernelParams t{Kernel(7), 0};
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y) t.lWeight += (t.cKernel.At(x, y) = 1 + (x + 3) * (y + 3) % 5);
    return t;
}

OperationCall previewed(int iOperation) {
    switch (iOperation) {
        case 0: return OperationCall(*findOperation("noise"), NoiseParams{20, false});
        case 1: return OperationCall(*findOperation("colourise"), HueParams{2.0f});
        case 2: return OperationCall(*findOperation("palette"), PaletteParams{TINTOREL_PALETTE_FILE});
        default: return OperationCall(*findOperation("kernel"), sevenBySeven());
    }
}

const cDIBSection& picture() {
    static const cDIBSection c = test::makeGradientPicture(kWidth, kHeight);
    return c;
}

void BM_PreviewLatency(benchmark::State& state) {
    const OperationCall call = previewed(static_cast<int>(state.range(0)));
    const QRect visible = state.range(2) == 0 ? QRect(2400, 1600, 1200, 800) : QRect(0, 0, kWidth, kHeight);
    PreviewWorker cWorker(picture(), static_cast<int>(state.range(1)), [](PreviewResult) {});
    for (auto _ : state) {
        const PreviewResult t = cWorker.Compute(call, visible, host::PeekRandomStream());
        benchmark::DoNotOptimize(t.cPicture.Image().constBits());
    }
    state.SetLabel(std::array{"noise", "hue", "palette", "kernel 7x7"}[static_cast<std::size_t>(state.range(0))]);
}

}  // namespace

BENCHMARK(BM_PreviewLatency)
    ->ArgsProduct({{0, 1, 2, 3}, {15, 5, 2}, {0, 1}})
    ->ArgNames({"op", "threads", "whole"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication cApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
