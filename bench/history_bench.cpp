// A history step on a 6000 x 4000 picture: taking one (the copy of the picture before an
// operation, and the push), undoing and redoing it, and the memory a step keeps.
#include <benchmark/benchmark.h>

#include <utility>

#include "documents/DocumentHistory.h"
#include "documents/ImageView.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;

// The picture a document would show; the exchange is what undo and redo do to it (the
// document then draws it, which is the view's cost, not the history's).
struct Document {
    cDIBSection cPicture = test::makeNoisePicture(kWidth, kHeight, 1);
    HistoryBudget cBudget{std::size_t{1} << 40};
    DocumentHistory cHistory{cBudget, [this](cDIBSection& cOther) { std::swap(cPicture, cOther); }};
};

// With the budget full at two steps, as in a long session: each new step also releases the
// oldest.
void BM_TakeStep(benchmark::State& state) {
    Document d;
    d.cBudget.SetLimit(2 * d.cPicture.ByteSize());
    for (auto _ : state) {
        d.cHistory.Begin(d.cPicture);
        d.cHistory.Commit(QStringLiteral("Soften"));
    }
    state.counters["bytes_per_step"] = static_cast<double>(d.cPicture.ByteSize());
    state.counters["steps_kept"] = d.cHistory.Count();
}
BENCHMARK(BM_TakeStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UndoRedo(benchmark::State& state) {
    Document d;
    d.cHistory.Begin(d.cPicture);
    d.cHistory.Commit(QStringLiteral("Soften"));
    for (auto _ : state) {
        d.cHistory.Undo();
        d.cHistory.Redo();
    }
    state.SetItemsProcessed(2 * state.iterations());   // items: one undo or one redo
}
BENCHMARK(BM_UndoRedo)->Unit(benchmark::kMicrosecond)->UseRealTime();

// An undo as the user sees it: the exchange and the view's display picture made again.
void BM_UndoShown(benchmark::State& state) {
    Document d;
    d.cHistory.Begin(d.cPicture);
    d.cHistory.Commit(QStringLiteral("Soften"));
    for (auto _ : state) {
        if (d.cHistory.CanUndo()) d.cHistory.Undo();
        else d.cHistory.Redo();
        benchmark::DoNotOptimize(DisplayImage(d.cPicture));
    }
}
BENCHMARK(BM_UndoShown)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
