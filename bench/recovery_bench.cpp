// Recovery copies of a 6000 x 4000 picture: the memory for the copy, made on a worker; the
// copy into it, the only part the GUI thread does; the write (checksum, file, flush to disk)
// on the worker; the read at start.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "documents/RecoveryFile.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;

const cDIBSection& picture() {
    static const cDIBSection c = test::makeNoisePicture(kWidth, kHeight, 17);
    return c;
}

std::string scratchFile() {
    return (std::filesystem::temp_directory_path() / ("tintorel-bench-recovery-" + std::to_string(getpid()) + ".bmp")).string();
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(picture().ByteSize()));
}

void BM_RecoveryMemoryOnWorker(benchmark::State& state) {
    for (auto _ : state) {
        PictureCopy c = PrepareCopy(kWidth, kHeight);
        benchmark::DoNotOptimize(c.pBits.get());
    }
    setBytes(state);
}
BENCHMARK(BM_RecoveryMemoryOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecoveryCopyOnGuiThread(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PictureCopy c = PrepareCopy(kWidth, kHeight);
        state.ResumeTiming();
        benchmark::DoNotOptimize(CopyPictureInto(picture(), c));
        state.PauseTiming();
        c = {};
        state.ResumeTiming();
    }
    setBytes(state);
}
BENCHMARK(BM_RecoveryCopyOnGuiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The copy without memory made ready: what the GUI thread would spend on fresh memory.
void BM_RecoveryCopyIntoFreshMemory(benchmark::State& state) {
    for (auto _ : state) {
        auto p = std::make_unique_for_overwrite<std::uint8_t[]>(picture().ByteSize());
        std::memcpy(p.get(), picture().DIBSectionBitsPtr(), picture().ByteSize());
        benchmark::DoNotOptimize(p.get());
    }
    setBytes(state);
}
BENCHMARK(BM_RecoveryCopyIntoFreshMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecoveryWriteOnWorker(benchmark::State& state) {
    const PictureCopy c = CopyPicture(picture());
    const std::string sPath = scratchFile();
    for (auto _ : state) WriteRecoveryFile(sPath, c, RecoveryInfo{"/home/u/photo.jpg", true, true});
    std::filesystem::remove(sPath);
    setBytes(state);
}
BENCHMARK(BM_RecoveryWriteOnWorker)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecoveryRead(benchmark::State& state) {
    const std::string sPath = scratchFile();
    WriteRecoveryFile(sPath, CopyPicture(picture()), RecoveryInfo{"/home/u/photo.jpg", true, true});
    for (auto _ : state) {
        cDIBSection c;
        benchmark::DoNotOptimize(ReadRecoveryFile(sPath, c));
    }
    std::filesystem::remove(sPath);
    setBytes(state);
}
BENCHMARK(BM_RecoveryRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
