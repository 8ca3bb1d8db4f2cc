// The settings store when writers die or meet: a writer killed with SIGKILL at random
// moments, two writers at the same time, a store file that is not a database or is cut short.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "filters/CustomFilterStore.h"
#include "platform/TempSettings.h"
#include "platform/cRegistry.h"
#include "shell/cMRUFileList.h"

namespace tintorel {
namespace {

namespace fs = std::filesystem;

const std::string kKey = std::string(kProductKey) + "\\Crash";

cRegistry at(const std::string& sName) {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kKey);
    cR.SetValueKey(sName);
    return cR;
}

void write(const std::string& sName, std::int32_t eType, const SettingValue& v) {
    cRegistry cR = at(sName);
    cR.SetValueType(eType);
    cR.SetValue(v);
}

SettingValue read(const std::string& sName, const SettingValue& vDefault = SettingValue()) {
    cRegistry cR = at(sName);
    cR.SetDefault(vDefault);
    return cR.Value();
}

std::string text(std::int32_t n) {
    std::string s = "value ";
    s.append(std::to_string(n));
    return s;
}
SettingValue::Bytes bytes(std::int32_t n) {
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 0x5A, static_cast<std::uint8_t>(n >> 16)};
}

// "ok" when SQLite finds the file whole.
std::string integrityOf(const fs::path& file) {
    sqlite3* pDb = nullptr;
    std::string sResult = "cannot open";
    // Read-write, as the next workbench opens it: a killed writer's journal is rolled back.
    if (sqlite3_open_v2(file.c_str(), &pDb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDb, "PRAGMA integrity_check", -1, &pStmt, nullptr) == SQLITE_OK &&
            sqlite3_step(pStmt) == SQLITE_ROW)
            sResult = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
        sqlite3_finalize(pStmt);
    }
    sqlite3_close(pDb);
    return sResult;
}

std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Forks; the child runs fnWork and exits with its result, never returning into the tests.
pid_t spawn(const std::function<int()>& fnWork) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(fnWork());
    return pid;
}

int waitFor(pid_t pid) {
    int iStatus = 0;
    ::waitpid(pid, &iStatus, 0);
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
}

// Round n of the writer: one transaction sets a number, a string and bytes, all from n, and
// a lone write outside it sets "Last" to n.
void writeRound(std::int32_t n) {
    cRegistry cR = at("Number");
    cR.Transact([&] {
        cR.SetValueKey("Number");
        cR.SetValueType(REG_DWORD);
        cR.SetValue(n);
        cR.SetValueKey("Text");
        cR.SetValueType(REG_SZ);
        cR.SetValue(text(n));
        cR.SetValueKey("Bytes");
        cR.SetValueType(REG_BINARY);
        cR.SetValue(bytes(n));
    });
    write("Last", REG_DWORD, n);
}

TEST(SettingsCrash, WriterKilledAtRandomMomentsLeavesAWholeStore) {
    const test::TempSettings settings;
    writeRound(0);
    std::mt19937 random(8128);
    std::int32_t lSeen = 0, lLastSeen = 0;
    int iTrials = 0, iMoved = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (; iTrials < 300 && std::chrono::steady_clock::now() < tEnd; ++iTrials) {
        const std::int32_t lStart = lSeen;
        const pid_t pid = spawn([lStart] {
            for (std::int32_t n = lStart + 1;; ++n) writeRound(n);
            return 0;
        });
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(pid, SIGKILL);
        ASSERT_EQ(waitFor(pid), 128 + SIGKILL);

        ASSERT_EQ(integrityOf(settings.File()), "ok") << "trial " << iTrials;
        const auto lNumber = read("Number").AsInteger();
        ASSERT_TRUE(lNumber.has_value()) << "trial " << iTrials;
        // The transaction's three values are all of one round: old or new, never a mixture.
        EXPECT_EQ(read("Text"), SettingValue(text(*lNumber))) << "trial " << iTrials;
        SettingValue::Bytes yExpected = bytes(*lNumber);
        yExpected.push_back(0);
        EXPECT_EQ(read("Bytes"), SettingValue(yExpected)) << "trial " << iTrials;
        // The lone write comes after its round's transaction, and nothing goes back.
        const auto lLast = read("Last").AsInteger();
        ASSERT_TRUE(lLast.has_value());
        EXPECT_TRUE(*lLast <= *lNumber && *lLast >= lLastSeen) << *lLast << " after " << *lNumber;
        lLastSeen = *lLast;
        EXPECT_GE(*lNumber, lSeen) << "a committed round was lost";
        iMoved += *lNumber > lSeen;
        lSeen = *lNumber;
    }
    std::printf("kill trials: %d, the store whole after each; %d of them had committed new rounds (last %d)\n",
                iTrials, iMoved, lSeen);
    EXPECT_GT(iMoved, 0) << "the writer never got a round in: the trials proved nothing";
}

TEST(SettingsCrash, TwoWritersAtOnceLoseNothing) {
    const test::TempSettings settings;
    write("Shared", REG_DWORD, std::int32_t{0});
    constexpr int kRounds = 150;
    const auto writer = [&](int iWriter) {
        return [iWriter] {
            try {
                for (int i = 0; i < kRounds; ++i) {
                    std::string sName = "W";
                    sName.append(std::to_string(iWriter)).append("-").append(std::to_string(i));
                    write(sName, REG_SZ, SettingValue(text(i)));
                    // Read, then write: inside one transaction that holds the write lock.
                    cRegistry cR = at("Shared");
                    cR.Transact([&] {
                        cR.SetDefault(SettingValue(std::int32_t{-1000000}));
                        const std::int32_t n = *cR.Value().AsInteger();
                        cR.SetValueType(REG_DWORD);
                        cR.SetValue(n + 1);
                    });
                }
            } catch (const Error& e) {
                std::fprintf(stderr, "writer %d: %s\n", iWriter, e.what());
                return 1;
            }
            return 0;
        };
    };
    const pid_t p1 = spawn(writer(1)), p2 = spawn(writer(2));
    EXPECT_EQ(waitFor(p1), 0) << "writer 1 raised an error";
    EXPECT_EQ(waitFor(p2), 0) << "writer 2 raised an error";
    int iLost = 0;
    for (int iWriter = 1; iWriter <= 2; ++iWriter)
        for (int i = 0; i < kRounds; ++i) {
            std::string sName = "W";
            sName.append(std::to_string(iWriter)).append("-").append(std::to_string(i));
            iLost += read(sName) != SettingValue(text(i));
        }
    EXPECT_EQ(iLost, 0) << "values lost";
    EXPECT_EQ(read("Shared"), SettingValue(std::int32_t{2 * kRounds})) << "increments lost";
    EXPECT_EQ(integrityOf(settings.File()), "ok");
    std::printf("concurrent writes: %d values and %d increments, %d lost\n", 2 * kRounds, 2 * kRounds, iLost);
}

// Damages a good store, then: reads give the defaults, writes raise the numbered errors, and
// the file is left exactly as it was for the user to look at.
void expectDefaultsAndErrors(const char* sName, const std::function<std::string(const std::string&)>& damage) {
    {
        SCOPED_TRACE(sName);
        const test::TempSettings settings;
        // A good store with a filter and a recent file, then damaged.
        write("Kept", REG_SZ, SettingValue("x"));
        for (int i = 0; i < 40; ++i) write("Filler" + std::to_string(i), REG_SZ, SettingValue(std::string(300, 'f')));
        const std::string sDamaged = damage(fileBytes(settings.File()));
        std::ofstream(settings.File(), std::ios::binary | std::ios::trunc) << sDamaged;

        EXPECT_EQ(read("Kept", SettingValue("default")), SettingValue("default"));
        EXPECT_EQ(read("Missing", SettingValue(std::int32_t{7})), SettingValue(std::int32_t{7}));
        EXPECT_TRUE(CustomFilterStore().ListFilters().empty());
        cRegistry cList;
        cList.SetClassKey(HKEY_CURRENT_USER);
        cList.SetSectionKey(std::string(kProductKey) + "\\Recent Files");
        cMRUFileList cMru;
        cMru.SetMaxFileCount(4);
        cMru.Load(cList);
        EXPECT_EQ(cMru.FileCount(), 0);
        try {
            write("New", REG_SZ, SettingValue("y"));
            ADD_FAILURE() << "a write to a damaged store reported success";
        } catch (const Error& e) {
            EXPECT_TRUE(e.Number() == errors::kRegistryKey || e.Number() == errors::kRegistrySetValue) << e.Number();
            EXPECT_EQ(e.Source(), "tintorel.cRegistry");
        }
        EXPECT_FALSE(cMru.Save(cList));
        EXPECT_TRUE(fileBytes(settings.File()) == sDamaged) << "the damaged file was changed";
        EXPECT_FALSE(fs::exists(settings.File().string() + "-journal"));
    }
}


TEST(SettingsCrash, DamagedStoreGivesDefaultsAndErrorsAndIsLeftAsItWas) {
    struct Case {
        const char* sName;
        std::function<std::string(const std::string& sGood)> damage;
    };
    const Case cases[] = {
        {"text, not a database", [](const std::string&) { return std::string("recent files:\n/tmp/a.bmp\n"); }},
        {"random bytes", [](const std::string&) {
             std::mt19937 random(3);
             std::string s(4096, '\0');
             for (char& c : s) c = static_cast<char>(random());
             return s;
         }},
        {"cut in its header", [](const std::string& sGood) { return sGood.substr(0, 60); }},
        {"cut to its first page", [](const std::string& sGood) { return sGood.substr(0, 4096); }},
        {"header overwritten", [](const std::string& sGood) { return std::string(100, '\x11') + sGood.substr(100); }},
    };
    for (const Case& c : cases) expectDefaultsAndErrors(c.sName, c.damage);
}

// A store cut short past its first pages: SQLite reads on from the pages that are left, so
// the store itself must see that the file is shorter than its header says. Enable once
// SettingsDatabase checks the file's length against its page count when it opens.
TEST(SettingsCrash, StoreCutShortPastItsFirstPagesIsRefused) {
    expectDefaultsAndErrors("cut in the middle of a page", [](const std::string& sGood) { return sGood.substr(0, sGood.size() - 1000); });
    expectDefaultsAndErrors("cut to a page boundary", [](const std::string& sGood) { return sGood.substr(0, sGood.size() - 4096); });
}

}  // namespace
}  // namespace tintorel
