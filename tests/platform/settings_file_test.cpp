// The settings file itself: where it lives, and what happens when it is damaged, locked,
// unwritable or shared by two workbenches at once.
#include "platform/SettingsDatabase.h"
#include "platform/TempSettings.h"
#include "platform/cRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>
#include <thread>

namespace tintorel {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "Software\\Corvantis\\Tintorel";

// Fixes only the address of a value below kKey. Type and default are left to the caller, so a
// write has to set its type first, as PutString does.
cRegistry At(const std::string& sValueKey) {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kKey);
    cR.SetValueKey(sValueKey);
    return cR;
}

// prefix + n; appended, since GCC 12 warns falsely (-Wrestrict) on "literal" + std::to_string(n).
std::string Named(const char* sPrefix, int n) {
    std::string sName(sPrefix);
    sName += std::to_string(n);
    return sName;
}

void PutString(const std::string& sValueKey, const std::string& sText) {
    cRegistry cR = At(sValueKey);
    cR.SetValueType(REG_SZ);
    cR.SetValue(sText);
}

// Binary mode keeps each byte as stored, which the comparisons with damaged content rely on. A
// file that can't be opened gives an empty string, not an error.
std::string FileBytes(const fs::path& file) {
    std::ifstream cIn(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(cIn), std::istreambuf_iterator<char>());
}

// Truncation matters: a damaged content shorter than the old database must not keep the old tail.
// The stream closes on return, so the bytes are in the file before the store is used again.
void WriteFile(const fs::path& file, const std::string& sBytes) {
    std::ofstream cOut(file, std::ios::binary | std::ios::trunc);
    cOut << sBytes;
}

// Every read gives its default, every write raises one of the numbered errors.
void ExpectReadsDefaultAndWritesRaise(const std::string& why) {
    cRegistry cR = At("Name");
    cR.SetDefault("default");
    // 77 is a marker, not a type to store: the failed read must leave the caller's type as it was.
    cR.SetValueType(77);
    EXPECT_EQ(cR.Value(), SettingValue("default")) << why;
    EXPECT_EQ(cR.ValueType(), 77) << why;
    EXPECT_FALSE(cR.KeyExists()) << why;
    // Both start out filled, so a count of 0 shows that the call reset it and did not just return
    // early. The enumerations still report true, since an unreadable store looks like an empty
    // one.
    std::vector<std::string> sNames{"x"};
    std::int32_t lCount = 5;
    EXPECT_TRUE(cR.EnumerateValues(sNames, lCount)) << why;
    EXPECT_EQ(lCount, 0) << why;
    EXPECT_TRUE(cR.EnumerateSections(sNames, lCount)) << why;
    EXPECT_EQ(lCount, 0) << why;

    // Replaces the marker 77, so the write is tried with a type that fits its text.
    cR.SetValueType(REG_SZ);
    try {
        cR.SetValue("new");
        ADD_FAILURE() << why << ": the write reported success";
    } catch (const Error& e) {
        // Either number passes, which lets one helper serve damaged, locked and unreachable files.
        EXPECT_TRUE(e.Number() == errors::kRegistryKey || e.Number() == errors::kRegistrySetValue) << why << ": " << e.Number();
        EXPECT_EQ(e.Source(), "tintorel.cRegistry") << why;
    }
    EXPECT_THROW(cR.CreateKey(), Error) << why;
    EXPECT_THROW(cR.DeleteValue(), Error) << why;
}

TEST(SettingsFilePath, FollowsTheEnvironment) {
    struct Case {
        std::optional<std::string> sSettings, sXdg, sHome;
        const char* sExpected;
    };
    // The rows go down the order of precedence: the variable for the file itself, then the XDG
    // folder, then .config below HOME. A relative XDG path is passed over, so "relative/cfg" with
    // HOME "/h" ends below /h/.config.
    const Case kCases[] = {
        {"/tmp/own.sqlite", "/x", "/h", "/tmp/own.sqlite"},
        {std::nullopt, "/x/cfg", "/h", "/x/cfg/Corvantis/Tintorel/settings.sqlite"},
        {"", "/x/cfg", "/h", "/x/cfg/Corvantis/Tintorel/settings.sqlite"},
        {std::nullopt, std::nullopt, "/h", "/h/.config/Corvantis/Tintorel/settings.sqlite"},
        {std::nullopt, "relative/cfg", "/h", "/h/.config/Corvantis/Tintorel/settings.sqlite"},
    };
    for (const Case& c : kCases) {
        // All three variables are fixed in each case, so the values of the machine running the
        // test can't decide the result.
        test::ScopedEnv cSettings("TINTOREL_SETTINGS", c.sSettings);
        test::ScopedEnv cXdg("XDG_CONFIG_HOME", c.sXdg);
        test::ScopedEnv cHome("HOME", c.sHome);
        EXPECT_EQ(detail::SettingsFilePath(), fs::path(c.sExpected));
    }
}

TEST(SettingsFile, FolderIsCreatedByTheFirstWriteOnly) {
    const fs::path folder = test::MakeTempFolder();
    test::ScopedEnv cSettings("TINTOREL_SETTINGS", std::nullopt);
    // The config folder doesn't exist yet, so finding it later tells whether a call created the
    // path.
    test::ScopedEnv cXdg("XDG_CONFIG_HOME", (folder / "config").string());
    const fs::path file = folder / "config" / "Corvantis" / "Tintorel" / "settings.sqlite";

    // These reads have to come before the first write; after it the folder exists and they would
    // prove nothing.
    EXPECT_TRUE(At("Name").Value().IsEmpty());
    EXPECT_FALSE(At("Name").KeyExists());
    EXPECT_FALSE(fs::exists(folder / "config")) << "reading creates nothing";

    PutString("Name", "value");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(At("Name").Value(), SettingValue("value"));
    fs::remove_all(folder);
}

// GoogleTest builds a new fixture object for each test, so damage done in one test is not carried
// into the next.
class DamagedSettingsFile : public ::testing::Test {
protected:
    test::TempSettings m_cSettings;
};

TEST_F(DamagedSettingsFile, IsLeftInPlaceAndNeverWritten) {
    // A store that has been used, cut short after its first page, as a crash of the disk
    // might leave it.
    PutString("Keep", "me");
    // 200 values of 100 characters hold 20,000 bytes of text, enough to spread the database over
    // several pages.
    for (int i = 0; i < 200; ++i) PutString(Named("Filler", i), std::string(100, 'x'));
    const std::string sWhole = FileBytes(m_cSettings.File());
    // Above 8192 bytes the file has more than two pages of 4096, so cutting it to 4096 really
    // loses data. Without that the truncation case would test a nearly whole file.
    ASSERT_GT(sWhole.size(), 8192u);

    struct Case {
        std::string sBytes;
        const char* why;
    };
    const Case kCases[] = {
        {"These are my holiday notes, not a database.\n", "a text file"},
        {std::string(4096, '\xA5'), "random bytes"},
        {sWhole.substr(0, 4096), "a database truncated to its first page"},
        {sWhole.substr(0, 60), "a database truncated inside its header"},
    };
    for (const Case& c : kCases) {
        // Each case replaces the whole file, and the cut ones start from the copy in sWhole, so
        // damage doesn't add up from case to case.
        WriteFile(m_cSettings.File(), c.sBytes);
        ExpectReadsDefaultAndWritesRaise(c.why);
        // Compared after the reads and the refused writes, so a store that replaced the bad file
        // with a fresh one would be caught here.
        EXPECT_EQ(FileBytes(m_cSettings.File()), c.sBytes) << c.why << ": the file must stay as it was";
        EXPECT_TRUE(fs::exists(m_cSettings.File())) << c.why;
    }
}

TEST_F(DamagedSettingsFile, FolderThatCannotBeMadeFailsWrites) {
    // The settings folder's place is taken by a plain file (works as root too, unlike modes).
    WriteFile(m_cSettings.Folder() / "blocker", "x");
    // The path runs through blocker as if it were a folder, so the parent folder of the settings
    // file can't be created.
    test::ScopedEnv cSettings("TINTOREL_SETTINGS", (m_cSettings.Folder() / "blocker" / "settings.sqlite").string());
    ExpectReadsDefaultAndWritesRaise("unwritable folder");
    EXPECT_EQ(FileBytes(m_cSettings.Folder() / "blocker"), "x");
}

TEST_F(DamagedSettingsFile, SettingsPathThatIsAFolderFailsWrites) {
    // Here the parent folder exists; what fails is opening a folder as a database file.
    test::ScopedEnv cSettings("TINTOREL_SETTINGS", m_cSettings.Folder().string());
    ExpectReadsDefaultAndWritesRaise("the path names a folder");
}

class SharedSettingsFile : public ::testing::Test {
protected:
    test::TempSettings m_cSettings;
};

TEST_F(SharedSettingsFile, LockedFileGivesDefaultsAndRaisesOnWrite) {
    PutString("Name", "old");
    {
        // The lock below is held for the whole block, so a refused call would otherwise wait out
        // the normal busy timeout.
        const test::ShortBusyTimeout cShort;
        test::RawConnection cOther(m_cSettings.File());
        // An exclusive lock keeps out readers too, which is why even reads must fall back to their
        // defaults here.
        cOther.Execute("BEGIN EXCLUSIVE");
        ExpectReadsDefaultAndWritesRaise("locked by another workbench");

        cRegistry cR = At("Name");
        cR.SetValueType(REG_SZ);
        // The error has to leave Transact, whether it comes from starting the transaction or from
        // the write inside it.
        EXPECT_THROW(cR.Transact([&] { cR.SetValue("new"); }), Error);
        cOther.Execute("ROLLBACK");
    }
    EXPECT_EQ(At("Name").Value(), SettingValue("old")) << "the lock held the old value whole";
    PutString("Name", "new");
    EXPECT_EQ(At("Name").Value(), SettingValue("new"));
}

// Three threads take part in a fixed order. The other workbench takes the write lock and signals
// cLocked, and only then does this thread write. As this thread is then blocked inside PutString,
// a third one must signal cRelease.
TEST_F(SharedSettingsFile, WriteWaitsForAnotherWorkbenchToFinish) {
    PutString("Mine", "before");
    std::promise<void> cLocked;
    std::promise<void> cRelease;
    std::thread cOtherWorkbench([&] {
        test::RawConnection cOther(m_cSettings.File());
        cOther.Execute("BEGIN IMMEDIATE");
        cLocked.set_value();
        cRelease.get_future().wait();
        cOther.Execute("COMMIT");
    });
    cLocked.get_future().wait();
    // The write meets the lock and waits within its busy timeout; the lock is released
    // from another thread while it waits.
    std::thread cReleaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cRelease.set_value();
    });
    // Passes only while the busy timeout is longer than the roughly 100 ms the lock is still held,
    // so no short timeout is set here. Catching the error also matters because both threads are
    // still joinable, and destroying a joinable std::thread ends the program.
    EXPECT_NO_THROW(PutString("Mine", "after"));
    cReleaser.join();
    cOtherWorkbench.join();
    EXPECT_EQ(At("Mine").Value(), SettingValue("after"));
}

TEST_F(SharedSettingsFile, ConcurrentWritersLoseNothing) {
    constexpr int kWriters = 4;
    constexpr int kValuesEach = 25;
    std::vector<std::thread> cWriters;
    for (int w = 0; w < kWriters; ++w) {
        // Takes w by value, because the loop changes it while the threads run. Each thread builds
        // its own cRegistry objects; only the settings file is shared.
        cWriters.emplace_back([w] {
            for (int i = 0; i < kValuesEach; ++i) {
                cRegistry cR;
                cR.SetClassKey(HKEY_CURRENT_USER);
                cR.SetSectionKey(std::string(kKey) + Named("\\Writer", w));
                cR.SetValueKey(Named("V", i));
                cR.SetValueType(REG_DWORD);
                // The number carries its origin: writer 2 stores 2007 under V7. With fewer than
                // 1000 values each, no two writers store the same number.
                cR.SetValue(std::int32_t{w * 1000 + i});
            }
        });
    }
    for (std::thread& cWriter : cWriters) cWriter.join();
    for (int w = 0; w < kWriters; ++w) {
        cRegistry cR;
        cR.SetClassKey(HKEY_CURRENT_USER);
        cR.SetSectionKey(std::string(kKey) + Named("\\Writer", w));
        std::vector<std::string> sNames;
        std::int32_t lCount = 0;
        cR.EnumerateValues(sNames, lCount);
        // Each writer has its own section, so the count of 25 shows a lost write even though all
        // of them use the names V0 to V24.
        EXPECT_EQ(lCount, kValuesEach) << "writer " << w;
        cR.SetValueKey("V7");
        EXPECT_EQ(cR.Value(), SettingValue(std::int32_t{w * 1000 + 7}));
    }
}

}  // namespace
}  // namespace tintorel
