// Palettes far larger than the 216-colour one: a million random entries, read from a file
// made once, then a picture of random colours mapped onto them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/cImageProcessDIB.h"
#include "engine/cPalette.h"
#include "host/core/random.h"
#include "support/pictures.h"

namespace {

using namespace tintorel;

constexpr std::int32_t kEntries = 1000000;

// The palette file, removed when the process ends.
class LargePaletteFile {
public:
    LargePaletteFile()
        : m_path(std::filesystem::temp_directory_path() / ("tintorel-bench-" + std::to_string(getpid()) + ".pal")) {
        std::string sText = "JASC-PAL\r\n0100\r\n" + std::to_string(kEntries) + "\r\n";
        std::uint64_t uState = 5;
        for (std::int32_t i = 0; i < kEntries; ++i) {
            const std::uint64_t u = host::SplitMix64(++uState);
            sText.append(std::to_string(u & 0xFF)).append(" ").append(std::to_string((u >> 8) & 0xFF)).append(" ");
            sText.append(std::to_string((u >> 16) & 0xFF)).append("\r\n");
        }
        std::ofstream(m_path, std::ios::binary) << sText;
    }
    ~LargePaletteFile() { std::filesystem::remove(m_path); }
    std::string Name() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

const std::string& largePaletteFile() {
    static const LargePaletteFile cFile;
    static const std::string sName = cFile.Name();
    return sName;
}

// Reading and splitting the file, then building the search over its entries.
void BM_LoadLargePalette(benchmark::State& state) {
    const std::string& sFile = largePaletteFile();
    for (auto _ : state) {
        cPalette cPal;
        cPal.LoadFromFile(sFile);
        benchmark::DoNotOptimize(cPal.Count());
    }
}
BENCHMARK(BM_LoadLargePalette)->UseRealTime()->Unit(benchmark::kMillisecond);

// A 600 x 400 picture of random colours, almost every pixel a colour of its own; the
// argument is the number of threads (0: all cores).
void BM_ApplyLargePalette(benchmark::State& state) {
    static cPalette cPal;
    if (cPal.Count() == 0) cPal.LoadFromFile(largePaletteFile());
    const cDIBSection cPicture = test::makeNoisePicture(600, 400, 1);
    cDIBSection cWork = test::makeNoisePicture(600, 400, 2), c = test::copyOf(cPicture);
    cImageProcessDIB cEngine;
    cEngine.SetThreadCount(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        CopyBuffer(cPicture, c);
        state.ResumeTiming();
        cEngine.ApplyPalette(c, cWork, cPal);
    }
    state.SetItemsProcessed(state.iterations() * 600 * 400);
}
BENCHMARK(BM_ApplyLargePalette)->Arg(1)->Arg(0)->ArgName("threads")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
