// The temporary files that a termination signal removes, and the quoting of bad fields.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/core/pending_temp_files.h"
#include "host/core/quoted_field.h"

namespace tintorel {
namespace {

namespace fs = std::filesystem;

class PendingTempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so it needs a string of its own to change.
        std::string sTemplate = (fs::temp_directory_path() / "tintorel-pending-XXXXXX").string();
        ASSERT_NE(::mkdtemp(sTemplate.data()), nullptr);
        m_folder = sTemplate;
    }
    void TearDown() override { fs::remove_all(m_folder); }
    fs::path m_folder;
};

// A child makes a registered file and a file it has already let go, then gets the signal.
TEST_F(PendingTempFiles, TerminationSignalRemovesRegisteredFilesAndEndsByTheSignal) {
    struct Case {
        int iSignal;
        bool bIgnoredAtStart;   // as under nohup: the signal is then no reason to end
    };
    for (const Case c : {Case{SIGTERM, false}, Case{SIGHUP, false}, Case{SIGINT, false}, Case{SIGHUP, true}}) {
        SCOPED_TRACE(std::string(strsignal(c.iSignal)) + (c.bIgnoredAtStart ? ", ignored at start" : ""));
        // Each case needs its own process: signal settings apply to a whole process, and in three
        // of the four cases the signal ends it.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(c.iSignal, c.bIgnoredAtStart ? SIG_IGN : SIG_DFL);
            // Called after the signal's start setting is in place, since a signal ignored at this
            // point must stay ignored.
            host::RemovePendingTempFilesOnTermination();
            // This file's object ends its scope before the signal, so the file is no longer
            // pending and must survive.
            std::string sDone = (m_folder / ".done.XXXXXX").string();
            { const host::PendingTempFile done(sDone); }
            std::string sPending = (m_folder / ".pending.XXXXXX").string();
            const host::PendingTempFile pending(sPending);
            // No case accepts 98: three want death by the signal and the ignored one wants exit
            // code 0. That 0 is reached only if raise returns.
            if (pending.fd() < 0) ::_exit(98);
            ::raise(c.iSignal);
            ::_exit(0);
        }
        int iStatus = 0;
        ASSERT_EQ(::waitpid(pid, &iStatus, 0), pid);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) names.push_back(entry.path().filename().string());
        if (c.bIgnoredAtStart) {
            EXPECT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0) << "the ignored signal ended the process";
            EXPECT_EQ(names.size(), 2u) << "both files stay, as no signal ended the process";
        } else {
            EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == c.iSignal) << "the process ends by the signal";
            ASSERT_EQ(names.size(), 1u) << "only the pending file goes";
            // The search may match only at position 0, so this tests the prefix; the rest of the
            // name is random.
            EXPECT_EQ(names[0].rfind(".done.", 0), 0u) << names[0];
        }
        // Empties the folder so that the next case counts only its own files.
        for (const std::string& sName : names) fs::remove(m_folder / sName);
    }
}

TEST_F(PendingTempFiles, FileIsMadeExclusivelyFromTheTemplate) {
    std::string sTemplate = (m_folder / "x.XXXXXX").string();
    const host::PendingTempFile file(sTemplate);
    ASSERT_GE(file.fd(), 0);
    // The constructor puts the real name into the caller's string, which is then the path to use.
    EXPECT_NE(sTemplate, (m_folder / "x.XXXXXX").string());
    EXPECT_TRUE(fs::is_regular_file(sTemplate));
    ::close(file.fd());
    std::string sMissing = (m_folder / "missing" / "x.XXXXXX").string();
    const host::PendingTempFile missing(sMissing);
    EXPECT_EQ(missing.fd(), -1);
    // Checked before anything else that might change errno.
    EXPECT_EQ(errno, ENOENT);
}

TEST(QuotedField, ShortPrintableAndQuoted) {
    struct Case {
        std::string sField, sQuoted;
    };
    // Up to 16 bytes are shown whole; a 17th replaces the rest with "...". Unprintable bytes
    // become one "?" each, so the two bytes of the accented letter, the tab and 0x7F give four.
    const Case cases[] = {
        {"", "\"\""},
        {"x", "\"x\""},
        {"0123456789abcdef", "\"0123456789abcdef\""},
        {"0123456789abcdefg", "\"0123456789abcdef...\""},
        {std::string("a\0b", 3), "\"a?b\""},
        {"\x1b[31m", "\"?[31m\""},
        {"caf\xC3\xA9\t\x7F", "\"caf????\""},
        {std::string(900 * 1024, 'z'), "\"zzzzzzzzzzzzzzzz...\""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::QuotedField(c.sField), c.sQuoted) << c.sQuoted;
}

}  // namespace
}  // namespace tintorel
