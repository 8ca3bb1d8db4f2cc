// palette=NAME: a name without a folder that is not in the current folder is the program's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "batch/batch_process.h"
#include "pixel/bmp_file.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::runBatch;
using test::TempFolder;

// Runs the batch from the folder, as a user does who types a bare palette name there.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& p) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(p);
    }
    ~InFolder() { std::filesystem::current_path(m_previous); }

private:
    std::filesystem::path m_previous;
};

TEST(BatchPaletteLookup, BareNamesFallBackToTheProgramsOwnFiles) {
    const TempFolder folder;
    SaveBitmapFile(test::makeNoisePicture(9, 7, 3), folder / "in.bmp");
    ASSERT_EQ(runBatch({folder / "in.bmp", folder / "own.bmp", std::string("palette=") + TINTOREL_PALETTE_FILE}).iExitCode,
              0);
    std::filesystem::create_directory(folder.path() / "local");
    test::writeFile(folder / "local/216ie.pal", "0 0 0\r\n");
    ASSERT_EQ(runBatch({folder / "in.bmp", folder / "black.bmp", "palette=" + (folder / "local/216ie.pal")}).iExitCode, 0);

    struct Case {
        std::string sFolder, sArg;
        int iExit;
        std::string sSameAs;   // output equal to this file's, or the text stderr mentions
    };
    const Case cases[] = {
        {".", "palette=216ie.pal", 0, "own.bmp"},
        {"local", "palette=216ie.pal", 0, "black.bmp"},      // the current folder's file comes first
        {".", "palette=./216ie.pal", 1, "./216ie.pal"},       // a folder given is taken as it is
        {".", "palette=no-such.pal", 1, "no-such.pal"},
    };
    for (const Case& c : cases) {
        const InFolder here(folder.path() / c.sFolder);
        std::filesystem::remove(folder.path() / "out.bmp");
        const auto r = runBatch({folder / "in.bmp", folder / "out.bmp", c.sArg});
        EXPECT_EQ(r.iExitCode, c.iExit) << c.sFolder << " " << c.sArg << ": " << r.sErr;
        if (c.iExit == 0) {
            EXPECT_EQ(test::readFile(folder / "out.bmp"), test::readFile(folder / c.sSameAs)) << c.sFolder << " " << c.sArg;
        } else {
            EXPECT_NE(r.sErr.find(c.sSameAs), std::string::npos) << r.sErr;
        }
    }
}

}  // namespace
}  // namespace tintorel
