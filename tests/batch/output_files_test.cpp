// tintorel-batch's OUTPUT when it is not a plain file, and the save cut short by a file-size
// limit or a termination signal: the old file stays whole and no temporary file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "batch/batch_process.h"
#include "pixel/bmp_file.h"
#include "support/pictures.h"
#include "support/special_files.h"

namespace tintorel {
namespace {

using test::runBatch;
using test::TempFolder;

int lineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

class BatchOutput : public ::testing::Test {
protected:
    void SetUp() override {
        SaveBitmapFile(test::makeNoisePicture(64, 48, 5), m_folder / "in.bmp");
        m_sInput = test::readFile(m_folder / "in.bmp");
    }
    TempFolder m_folder;
    std::string m_sInput;   // "negative negative" writes these bytes again
};

TEST_F(BatchOutput, PipeIsWrittenIntoAndStaysAPipe) {
    ASSERT_EQ(::mkfifo((m_folder / "pipe.bmp").c_str(), 0600), 0) << std::strerror(errno);
    test::PipeReader reader(m_folder / "pipe.bmp");
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "pipe.bmp", "negative", "negative"});
    EXPECT_EQ(r.iExitCode, 0) << r.sErr;
    EXPECT_TRUE(reader.Finish() == m_sInput) << "the pipe's reader did not get the bitmap";
    EXPECT_TRUE(std::filesystem::is_fifo(m_folder.path() / "pipe.bmp"));
    EXPECT_EQ(m_folder.names(), (std::vector<std::string>{"in.bmp", "pipe.bmp"}));
}

TEST_F(BatchOutput, DeviceIsWrittenIntoAndStaysADevice) {
    if (const std::string sWhyNot = test::MakeNullDevice(m_folder / "null"); !sWhyNot.empty()) GTEST_SKIP() << sWhyNot;
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "null", "negative"});
    EXPECT_EQ(r.iExitCode, 0) << r.sErr;
    struct stat st {};
    ASSERT_EQ(::stat((m_folder / "null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_EQ(m_folder.names(), (std::vector<std::string>{"in.bmp", "null"}));
}

TEST_F(BatchOutput, FolderIsRefused) {
    std::filesystem::create_directory(m_folder.path() / "folder.bmp");
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "folder.bmp", "negative"});
    EXPECT_EQ(r.iExitCode, 1);
    EXPECT_EQ(r.sErr, "tintorel-batch: cannot write '" + (m_folder / "folder.bmp") + "': it is a folder\n");
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.path() / "folder.bmp"));
}

// A file-size limit (ulimit -f) stops the write part-way: one message, exit 1, OUTPUT as it
// was, no temporary file.
TEST_F(BatchOutput, FileSizeLimitFailsWithOneMessage) {
    for (const std::uint64_t uLimit : {std::uint64_t{1000}, std::uint64_t{m_sInput.size() - 1}}) {
        SCOPED_TRACE(uLimit);
        test::writeFile(m_folder / "out.bmp", "previous contents");
        const auto r = runBatch({m_folder / "in.bmp", m_folder / "out.bmp", "negative"}, {"", uLimit});
        EXPECT_EQ(r.iExitCode, 1) << r.sErr;
        EXPECT_EQ(lineCount(r.sErr), 1) << r.sErr;
        EXPECT_NE(r.sErr.find("cannot write '" + (m_folder / "out.bmp") + "'"), std::string::npos) << r.sErr;
        EXPECT_EQ(test::readFile(m_folder / "out.bmp"), "previous contents");
        EXPECT_EQ(m_folder.names(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
    }
}

// Starts the batch on a large picture and sends it the signal as soon as its temporary file
// appears. Returns the batch's exit code (128 + the signal when the signal ended it).
int signalDuringTheSave(const TempFolder& folder, int iSignal) {
    const int fdWatch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fdWatch < 0 || ::inotify_add_watch(fdWatch, folder.path().c_str(), IN_CREATE) < 0) return -1;
    const TempFolder capture;
    const pid_t pid = test::startBatch({folder / "big.bmp", folder / "out.bmp", "negative"}, capture / "out", capture / "err");
    bool bSent = false;
    while (!bSent) {
        pollfd tPoll{fdWatch, POLLIN, 0};
        ::poll(&tPoll, 1, 50);
        alignas(inotify_event) char aEvents[4096];
        for (ssize_t n = ::read(fdWatch, aEvents, sizeof aEvents), i = 0; n > 0 && i < n;) {
            const auto* pEvent = reinterpret_cast<const inotify_event*>(aEvents + i);
            if (pEvent->len > 0 && std::string(pEvent->name).starts_with(".out.bmp.")) bSent = ::kill(pid, iSignal) == 0;
            i += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
        }
        int iStatus = 0;
        if (!bSent && ::waitpid(pid, &iStatus, WNOHANG) == pid) {   // ended before its save began
            ::close(fdWatch);
            return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
        }
    }
    ::close(fdWatch);
    return test::waitForExit(pid);
}

TEST_F(BatchOutput, TerminationSignalDuringTheSaveRemovesTheTemporaryFile) {
    SaveBitmapFile(test::makeNoisePicture(3000, 2000, 9), m_folder / "big.bmp");   // 18 MB
    for (const int iSignal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(iSignal));
        test::writeFile(m_folder / "out.bmp", "previous contents");
        // The save of 18 MB outlasts the signal's delivery by far; should the batch still win
        // the race, the attempt is made again.
        int iExit = 0;
        for (int iAttempt = 0; iAttempt < 5 && iExit == 0; ++iAttempt) {
            iExit = signalDuringTheSave(m_folder, iSignal);
            if (iExit == 0) test::writeFile(m_folder / "out.bmp", "previous contents");
        }
        EXPECT_EQ(iExit, 128 + iSignal) << "the process ends by the signal";
        EXPECT_EQ(test::readFile(m_folder / "out.bmp"), "previous contents");
        EXPECT_EQ(m_folder.names(), (std::vector<std::string>{"big.bmp", "in.bmp", "out.bmp"})) << "no hidden file is left";
    }
}

}  // namespace
}  // namespace tintorel
