// The document view's paint on a 6000 x 4000 picture: a whole 1400 x 900 frame drawn at each
// zoom, as scrolling or a zoom step repaints it, and the pyramid made when a picture is set.
// Runs on the offscreen platform; the frame is drawn into an image as the backing store is.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "documents/ImageView.h"
#include "documents/ViewPicture.h"
#include "pixel/cDIBSection.h"
#include "support/pictures.h"

namespace {

using tintorel::PictureBox;

constexpr int kFrameWidth = 1400;
constexpr int kFrameHeight = 900;

const QImage& bigPicture() {
    static const QImage cPicture = tintorel::DisplayImage(tintorel::test::makeNoisePicture(6000, 4000, 1));
    return cPicture;
}

// The zoom is range(0) / range(1).
void BM_PaintFrame(benchmark::State& state) {
    const double dZoom = static_cast<double>(state.range(0)) / static_cast<double>(state.range(1));
    PictureBox cBox;
    cBox.SetPicture(bigPicture());
    cBox.SetZoom(dZoom);
    const QSize zoomed = cBox.PictureSize();
    QImage cFrame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    // Scrolled a step further at each paint, through the middle of the picture.
    QPoint at(std::max(0, zoomed.width() / 2 - kFrameWidth), std::max(0, zoomed.height() / 2 - kFrameHeight));
    for (auto _ : state) {
        QPainter cPainter(&cFrame);
        cPainter.translate(-at);
        cBox.DrawDevicePixels(cPainter, QRect(at, cFrame.size()));
        cPainter.end();
        benchmark::DoNotOptimize(cFrame.constBits());
        at += QPoint(32, 32);
        if (at.x() + kFrameWidth > zoomed.width() || at.y() + kFrameHeight > zoomed.height()) at = QPoint(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kFrameWidth * kFrameHeight);
}
BENCHMARK(BM_PaintFrame)
    ->ArgNames({"zoom", "over"})
    ->Args({1, 16})
    ->Args({1, 8})
    ->Args({1, 3})
    ->Args({1, 2})
    ->Args({2, 3})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({16, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond);

// A zoom step: the new size laid out and the frame drawn at the new zoom.
void BM_ZoomStep(benchmark::State& state) {
    tintorel::ImageView cView;
    cView.resize(kFrameWidth, kFrameHeight);
    QImage cFrame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    cView.picImage()->SetPicture(bigPicture());
    const double kZooms[] = {0.125, 0.5, 1, 4, 16};
    std::size_t i = 0;
    for (auto _ : state) {
        cView.SetZoom(kZooms[i++ % 5]);
        QPainter cPainter(&cFrame);
        const QPoint at = -cView.picImage()->pos();
        cPainter.translate(-at);
        cView.picImage()->DrawDevicePixels(cPainter, QRect(at, cFrame.size()));
    }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// Setting a picture: the 32-bit copy's halved copies (after each operation).
void BM_SetPicture(benchmark::State& state) {
    for (auto _ : state) {
        tintorel::ViewPicture cPicture(bigPicture());
        benchmark::DoNotOptimize(cPicture.Image().constBits());
    }
}
BENCHMARK(BM_SetPicture)->Unit(benchmark::kMillisecond);

// The buffer's upright 32-bit copy alone.
void BM_DisplayImage(benchmark::State& state) {
    const tintorel::cDIBSection cBuffer = tintorel::test::makeNoisePicture(6000, 4000, 2);
    for (auto _ : state) benchmark::DoNotOptimize(tintorel::DisplayImage(cBuffer).constBits());
}
BENCHMARK(BM_DisplayImage)->Unit(benchmark::kMillisecond);

// Render after an operation: the buffer's upright 32-bit copy, its pyramid, the bars laid out.
void BM_Render(benchmark::State& state) {
    const tintorel::cDIBSection cBuffer = tintorel::test::makeNoisePicture(6000, 4000, 2);
    tintorel::ImageView cView;
    cView.resize(kFrameWidth, kFrameHeight);
    for (auto _ : state) cView.Render(cBuffer);
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication cApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
