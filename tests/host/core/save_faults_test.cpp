// Saving a picture when things go wrong: a folder that can't be written, a full disk, a
// symbolic link, a process killed in the middle of the write. The old file stays whole, no
// temporary file is left where the program lives on, and a failure is never a success.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/core/AtomicFile.h"
#include "host/core/Error.h"
#include "pixel/bmp_file.h"
#include "support/pictures.h"
#include "support/special_files.h"

namespace tintorel {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bytes SaveBitmapFile writes for c.
std::string bitmapBytes(const cDIBSection& c) {
    const auto header = BitmapFileHeader(c);
    return std::string(header.begin(), header.end()) +
           std::string(reinterpret_cast<const char*>(c.DIBSectionBitsPtr()), c.ByteSize());
}

// The names in a folder, the hidden temporary files included.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Outcomes a child process reports through its exit code.
enum ChildResult : int {
    kRefusedWithError = 10,   // SaveBitmapFile raised tintorel::Error
    kReportedSuccess = 11,    // SaveBitmapFile returned
    kOtherException = 12,
};

// Runs fnWork in a child process (as an unprivileged user when the tests run as root, so
// that permissions apply) and returns its exit code, or 128 + the signal that ended it.
int runInChild(const std::function<int()>& fnWork, bool bDropPrivileges) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (bDropPrivileges && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        ::_exit(fnWork());
    }
    int iStatus = 0;
    ::waitpid(pid, &iStatus, 0);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
}

int saveIn(const cDIBSection& c, const std::string& sPath) {
    try {
        SaveBitmapFile(c, sPath);
        return kReportedSuccess;
    } catch (const Error& e) {
        return e.what()[0] != '\0' ? kRefusedWithError : kOtherException;
    } catch (...) {
        return kOtherException;
    }
}

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        std::string sTemplate = (fs::temp_directory_path() / "tintorel-save-XXXXXX").string();
        ASSERT_NE(::mkdtemp(sTemplate.data()), nullptr);
        m_folder = sTemplate;
        fs::permissions(m_folder, fs::perms::all);   // the unprivileged child works in it too
        m_old = test::makeNoisePicture(9, 7, 1);
        m_new = test::makeNoisePicture(64, 48, 2);
    }
    void TearDown() override {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(m_folder, error))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_folder, error);
    }
    // A folder holding "picture.bmp" with the old picture.
    fs::path folderWithOldFile(const std::string& sName) const {
        const fs::path folder = m_folder / sName;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        SaveBitmapFile(m_old, (folder / "picture.bmp").string());
        return folder;
    }
    fs::path m_folder;
    cDIBSection m_old, m_new;
};

TEST_F(SaveFaults, UnwritablePlacesAreRefusedAndTheOldFileStaysWhole) {
    struct Case {
        const char* sName;
        std::function<void(const fs::path&)> prepare;   // given the folder with the old file
    };
    const Case cases[] = {
        {"read-only folder", [](const fs::path& f) { fs::permissions(f, fs::perms::owner_read | fs::perms::owner_exec |
                                                                            fs::perms::group_read | fs::perms::group_exec |
                                                                            fs::perms::others_read | fs::perms::others_exec); }},
        {"read-only file in a writable folder", [](const fs::path& f) {
             fs::permissions(f / "picture.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sName);
        const fs::path folder = folderWithOldFile(c.sName);
        const std::vector<std::string> before = namesIn(folder);
        c.prepare(folder);
        EXPECT_EQ(runInChild([&] { return saveIn(m_new, (folder / "picture.bmp").string()); }, true), kRefusedWithError);
        EXPECT_TRUE(readAll(folder / "picture.bmp") == bitmapBytes(m_old)) << "the old file changed";
        EXPECT_EQ(namesIn(folder), before) << "no temporary file is left";
    }
}

TEST_F(SaveFaults, MissingFolderFolderAndNulInTheNameAreErrors) {
    EXPECT_THROW(SaveBitmapFile(m_new, (m_folder / "missing" / "picture.bmp").string()), Error);
    fs::create_directory(m_folder / "folder.bmp");
    try {
        SaveBitmapFile(m_new, (m_folder / "folder.bmp").string());
        ADD_FAILURE() << "a folder was written";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write '" + (m_folder / "folder.bmp").string() + "': it is a folder");
    }
    EXPECT_TRUE(fs::is_directory(m_folder / "folder.bmp"));
    // A name with a NUL inside is not the shorter name before it.
    EXPECT_THROW(SaveBitmapFile(m_new, (m_folder / "cut.bmp").string() + std::string("\0.txt", 5)), Error);
    EXPECT_EQ(namesIn(m_folder), std::vector<std::string>{"folder.bmp"});
}

// A pipe or a device is written into as cp would, never renamed over: it stays what it is,
// and no temporary file is made next to it.
TEST_F(SaveFaults, PipesAndDevicesAreWrittenInto) {
    ASSERT_EQ(::mkfifo((m_folder / "pipe.bmp").c_str(), 0600), 0);
    fs::create_symlink("pipe.bmp", m_folder / "link.bmp");
    for (const char* sName : {"pipe.bmp", "link.bmp"}) {
        SCOPED_TRACE(sName);
        test::PipeReader reader((m_folder / "pipe.bmp").string());
        SaveBitmapFile(m_new, (m_folder / sName).string());
        EXPECT_TRUE(reader.Finish() == bitmapBytes(m_new)) << "the pipe's reader did not get the bitmap";
        EXPECT_TRUE(fs::is_fifo(m_folder / "pipe.bmp"));
        EXPECT_TRUE(fs::is_symlink(m_folder / "link.bmp"));
    }
    EXPECT_EQ(namesIn(m_folder), (std::vector<std::string>{"link.bmp", "pipe.bmp"}));

    // A device node like /dev/null, made here: the system's own is never touched.
    const fs::path device = m_folder / "null";
    if (const std::string sWhyNot = test::MakeNullDevice(device.string()); !sWhyNot.empty()) GTEST_SKIP() << sWhyNot;
    SaveBitmapFile(m_new, device.string());
    struct stat st {};
    ASSERT_EQ(::stat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(namesIn(m_folder), (std::vector<std::string>{"link.bmp", "null", "pipe.bmp"}));
}

// A write limit (RLIMIT_FSIZE) stands for a full disk: the write fails part-way through.
TEST_F(SaveFaults, FullDiskIsAnErrorAndTheOldFileStaysWhole) {
    const fs::path folder = folderWithOldFile("full");
    const std::string sTarget = (folder / "picture.bmp").string();
    const std::vector<std::string> before = namesIn(folder);
    for (const rlim_t uLimit : {rlim_t{0}, rlim_t{54}, rlim_t{1000}, rlim_t{bitmapBytes(m_new).size() - 1}}) {
        SCOPED_TRACE(uLimit);
        const int iResult = runInChild(
            [&] {
                ::signal(SIGXFSZ, SIG_IGN);   // the write then fails with EFBIG, as on a full disk
                const rlimit limit{uLimit, uLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 98;
                return saveIn(m_new, sTarget);
            },
            false);
        EXPECT_EQ(iResult, kRefusedWithError);
        EXPECT_TRUE(readAll(sTarget) == bitmapBytes(m_old)) << "the old file changed";
        EXPECT_EQ(namesIn(folder), before) << "no temporary file is left";
    }
    // Just enough room: the save succeeds.
    const rlim_t uEnough = bitmapBytes(m_new).size();
    EXPECT_EQ(runInChild(
                  [&] {
                      ::signal(SIGXFSZ, SIG_IGN);
                      const rlimit limit{uEnough, uEnough};
                      return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? saveIn(m_new, sTarget) : 98;
                  },
                  false),
              kReportedSuccess);
    EXPECT_TRUE(readAll(sTarget) == bitmapBytes(m_new)) << "the new file is not whole";
}

TEST_F(SaveFaults, SymbolicLinksAreFollowedAndStay) {
    const fs::path elsewhere = folderWithOldFile("elsewhere");
    const fs::path links = m_folder / "links";
    fs::create_directory(links);
    struct Case {
        const char* sLink;
        fs::path target;   // what the link names, as written in it
    };
    const Case cases[] = {
        {"absolute.bmp", elsewhere / "picture.bmp"},
        {"relative.bmp", fs::path("..") / "elsewhere" / "picture.bmp"},
        {"chain.bmp", "absolute.bmp"},
        {"dangling.bmp", elsewhere / "new.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sLink);
        SaveBitmapFile(m_old, (elsewhere / "picture.bmp").string());
        fs::create_symlink(c.target, links / c.sLink);
        SaveBitmapFile(m_new, (links / c.sLink).string());
        EXPECT_TRUE(fs::is_symlink(links / c.sLink));
        EXPECT_EQ(fs::read_symlink(links / c.sLink), c.target);
        EXPECT_TRUE(readAll(links / c.sLink) == bitmapBytes(m_new)) << "the link's target was not replaced";
    }
    EXPECT_EQ(namesIn(elsewhere), (std::vector<std::string>{"new.bmp", "picture.bmp"}));
    EXPECT_EQ(namesIn(links), (std::vector<std::string>{"absolute.bmp", "chain.bmp", "dangling.bmp", "relative.bmp"}));

    // A loop of links is an error, not a hang.
    fs::create_symlink("b.bmp", links / "a.bmp");
    fs::create_symlink("a.bmp", links / "b.bmp");
    EXPECT_THROW(SaveBitmapFile(m_new, (links / "a.bmp").string()), Error);
}

TEST_F(SaveFaults, PermissionsOfTheOldFileAreKept) {
    for (const mode_t uMode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
        SCOPED_TRACE(uMode);
        const fs::path target = m_folder / "kept.bmp";
        SaveBitmapFile(m_old, target.string());
        ASSERT_EQ(::chmod(target.c_str(), uMode), 0);
        SaveBitmapFile(m_new, target.string());
        EXPECT_EQ(modeOf(target), uMode);
        EXPECT_TRUE(readAll(target) == bitmapBytes(m_new)) << "the new file is not whole";
    }
    // Through a link, the target's permissions.
    ASSERT_EQ(::chmod((m_folder / "kept.bmp").c_str(), 0640), 0);
    fs::create_symlink("kept.bmp", m_folder / "link.bmp");
    SaveBitmapFile(m_old, (m_folder / "link.bmp").string());
    EXPECT_EQ(modeOf(m_folder / "kept.bmp"), mode_t{0640});
    // A new file: 0666 less the umask.
    const mode_t uMask = ::umask(022);
    SaveBitmapFile(m_new, (m_folder / "fresh.bmp").string());
    ::umask(uMask);
    EXPECT_EQ(modeOf(m_folder / "fresh.bmp"), mode_t{0644});
}

// A child saves two pictures in turn, as fast as it can, and is killed with SIGKILL at a
// random moment: the file is then wholly one picture or wholly the other.
TEST_F(SaveFaults, KilledInTheMiddleOfAWriteLeavesAWholeFile) {
    const cDIBSection cFirst = test::makeNoisePicture(700, 500, 3);   // about a megabyte each
    const cDIBSection cSecond = test::makeNoisePicture(500, 700, 4);
    const fs::path target = m_folder / "killed.bmp";
    SaveBitmapFile(cFirst, target.string());
    const std::string sFirst = bitmapBytes(cFirst), sSecond = bitmapBytes(cSecond);
    std::mt19937 random(20240607);
    int iFirst = 0, iSecond = 0;
    for (int iTrial = 0; iTrial < 30; ++iTrial) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (int i = 0;; ++i) saveIn(i % 2 == 0 ? cSecond : cFirst, target.string());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 30000));
        ::kill(pid, SIGKILL);
        int iStatus = 0;
        ::waitpid(pid, &iStatus, 0);
        ASSERT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGKILL);
        const std::string sNow = readAll(target);
        ASSERT_TRUE(sNow == sFirst || sNow == sSecond) << "trial " << iTrial << ": " << sNow.size() << " bytes";
        (sNow == sFirst ? iFirst : iSecond) += 1;
        // The killed process may leave its temporary file; nothing else is there.
        for (const std::string& sName : namesIn(m_folder)) {
            if (sName == "killed.bmp") continue;
            EXPECT_EQ(sName.rfind(".killed.bmp.", 0), 0u) << sName;
            fs::remove(m_folder / sName);
        }
    }
    std::printf("kill trials: %d ended on the first picture, %d on the second\n", iFirst, iSecond);
}

}  // namespace
}  // namespace tintorel
