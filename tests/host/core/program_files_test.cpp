/*
 * Checks where a data file is looked for: beside the program first, then in share/tintorel next to
 * the program's folder. Each row rebuilds a small tree whose name holds the process id, so test
 * processes running side by side keep apart.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/core/program_files.h"

namespace {

namespace fs = std::filesystem;
using tintorel::host::ProgramDataFile;

TEST(ProgramDataFile, BesideTheProgramThenTheInstalledShareFolder) {
    const fs::path root = fs::temp_directory_path() / ("tintorel-program-files-" + std::to_string(::getpid()));
    struct Case {
        bool bBeside, bInstalled;
        const char* sExpected;   // relative to root
        const char* why;
    };
    const Case cases[] = {
        {true, false, "bin/216ie.pal", "the build tree: beside the executable"},
        {false, true, "share/tintorel/216ie.pal", "an installed tree"},
        {true, true, "bin/216ie.pal", "beside the executable comes first"},
        {false, false, "bin/216ie.pal", "neither: the place beside the program, for the message"},
    };
    for (const Case& c : cases) {
        // Clears what the previous row or a broken-off run left, which could otherwise be found.
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        // Made even when the row puts no file in it, so the lookup must test for the file, not the
        // folder.
        fs::create_directories(root / "share" / "tintorel");
        if (c.bBeside) std::ofstream(root / "bin" / "216ie.pal") << "1 2 3\r\n";
        if (c.bInstalled) std::ofstream(root / "share" / "tintorel" / "216ie.pal") << "1 2 3\r\n";
        EXPECT_EQ(ProgramDataFile(root / "bin", "216ie.pal"), root / c.sExpected) << c.why;
    }
    fs::remove_all(root);
}

TEST(ProgramDataFile, TheRunningProgramsFolderHoldsItsExecutable) {
    const fs::path folder = tintorel::host::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // Tied to the name of the test executable, so renaming that means changing this line.
    EXPECT_TRUE(fs::exists(folder / "tintorel_core_tests"));
}

}  // namespace
