// The files tintorel-batch reads besides pictures: kernel and palette files given as pipes,
// and every name taken as the bytes it is, valid UTF-8 or not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "batch/batch_process.h"
#include "pixel/bmp_file.h"
#include "support/pictures.h"
#include "support/special_files.h"

namespace tintorel {
namespace {

using test::runBatch;

TEST(BatchReadsFiles, KernelAndPaletteMayBePipesAndNamesAnyBytes) {
    const test::TempFolder folder;
    const std::string sKernel = "\xEF\xBB\xBF" "2\r\n0 1 0\r\n1 2 1\r\n0 1 0\r\n";
    const std::string sPalette = "0 0 0\r\n255 255 255\r\n200 40 10\r\n";
    SaveBitmapFile(test::makeNoisePicture(23, 11, 5), folder / "in.bmp");
    test::writeFile(folder / "k.txt", sKernel);
    test::writeFile(folder / "p.pal", sPalette);
    const auto reference = runBatch({folder / "in.bmp", folder / "ref.bmp", "kernel=" + (folder / "k.txt"),
                                     "palette=" + (folder / "p.pal")});
    ASSERT_EQ(reference.iExitCode, 0) << reference.sErr;
    const std::string sExpected = test::readFile(folder / "ref.bmp");

    // Pipes, each with a writer that comes and goes as a shell's would.
    ASSERT_EQ(::mkfifo((folder / "k.pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "p.pipe").c_str(), 0600), 0);
    {
        const test::PipeWriter kernel(folder / "k.pipe", sKernel);
        const test::PipeWriter palette(folder / "p.pipe", sPalette);
        const auto r = runBatch({folder / "in.bmp", folder / "out.bmp", "kernel=" + (folder / "k.pipe"),
                                 "palette=" + (folder / "p.pipe")});
        ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    }
    EXPECT_TRUE(test::readFile(folder / "out.bmp") == sExpected) << "pipes gave another result";

    // Names that are not valid UTF-8, for every file the batch reads or writes.
    const std::string sIn = folder / "in\xE9.bmp", sK = folder / "k\xFF.txt", sP = folder / "p\xFE\x80.pal",
                      sOut = folder / "out\xFD.bmp";
    std::filesystem::copy_file(folder / "in.bmp", sIn);
    test::writeFile(sK, sKernel);
    test::writeFile(sP, sPalette);
    const auto r = runBatch({sIn, sOut, "kernel=" + sK, "palette=" + sP});
    ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    EXPECT_TRUE(test::readFile(sOut) == sExpected) << "the names' bytes gave another result";
}

}  // namespace
}  // namespace tintorel
