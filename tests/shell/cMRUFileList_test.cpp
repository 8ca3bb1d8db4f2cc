/*
 * Checks a list of recently used files, first in memory and then through its saved form in the
 * settings store. ListOf builds a list from additions in order and Entries reads it back from
 * index 1, so a case compares the whole list, newest first. Put and Get reach the stored values
 * without going through the list, which lets tests prepare data that Save would not write and see
 * exactly what it did write. Tests that touch the store use a fixture holding temporary settings.
 * Failures are provoked through a second, raw connection to the same file.
 */
#include "shell/cMRUFileList.h"

#include "platform/TempSettings.h"
#include "platform/cRegistry.h"

#include <gtest/gtest.h>

namespace tintorel {
namespace {

constexpr const char* kKey = "Software\\Corvantis\\Tintorel";

// Stops at FileCount, so unused slots below the maximum don't appear. An entry that is counted but
// unreadable does appear, as an empty string.
std::vector<std::string> Entries(const cMRUFileList& cList) {
    std::vector<std::string> sEntries;
    for (std::int32_t i = 1; i <= cList.FileCount(); ++i) sEntries.push_back(cList.file(i));
    return sEntries;
}

// The maximum is set before the additions, so they already meet the limit: five different files
// with a maximum of 4 leave the last four. The order turns round, as adding A and then B gives B,
// A.
cMRUFileList ListOf(std::int32_t lMax, const std::vector<std::string>& sAddedInOrder) {
    cMRUFileList cList;
    cList.SetMaxFileCount(lMax);
    for (const std::string& sFile : sAddedInOrder) cList.AddFile(sFile);
    return cList;
}

cRegistry ProductKey() {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kKey);
    return cR;
}

// Value and type are passed separately and the caller must keep them matching. Tests use this to
// store a count as text or a path as a number.
void Put(const std::string& sName, const SettingValue& vValue, std::int32_t eType) {
    cRegistry cR = ProductKey();
    cR.SetValueKey(sName);
    cR.SetValueType(eType);
    cR.SetValue(vValue);
}

SettingValue Get(const std::string& sName, std::int32_t* pTypeRead = nullptr) {
    cRegistry cR = ProductKey();
    cR.SetValueKey(sName);
    // The value has to be read first: reading it is what sets the type that ValueType then
    // returns.
    SettingValue vValue = cR.Value();
    if (pTypeRead != nullptr) *pTypeRead = cR.ValueType();
    return vValue;
}

TEST(MRUFileList, NewestFirstAndRepeatsMoveUp) {
    struct Case {
        std::vector<std::string> sAdded;
        std::vector<std::string> sExpected;
        const char* why;
    };
    // Adding a listed path moves it and takes no new slot: A, B, C and then B gives B, C, A. That
    // is why D added twice to a full list still keeps A, while a new path E pushes A out.
    const Case kCases[] = {
        {{"/p/A", "/p/B", "/p/C"}, {"/p/C", "/p/B", "/p/A"}, "newest first"},
        {{"/p/A", "/p/B", "/p/C", "/p/A"}, {"/p/A", "/p/C", "/p/B"}, "a listed path moves to the top"},
        {{"/p/A", "/p/B", "/p/C", "/p/B"}, {"/p/B", "/p/C", "/p/A"}, "the others keep their order"},
        {{"/p/A", "/p/B", "/p/C", "/p/a"}, {"/p/a", "/p/C", "/p/B", "/p/A"}, "paths differing in case are two files"},
        {{"/p/A", "/p/B", "/p/C", "/p/D", "/p/E"}, {"/p/E", "/p/D", "/p/C", "/p/B"}, "a full list drops the oldest"},
        {{"/p/A", "/p/B", "/p/C", "/p/D", "/p/D"}, {"/p/D", "/p/C", "/p/B", "/p/A"}, "the top one again changes nothing"},
    };
    for (const Case& c : kCases) {
        const cMRUFileList cList = ListOf(4, c.sAdded);
        EXPECT_EQ(Entries(cList), c.sExpected) << c.why;
    }
}

TEST(MRUFileList, MenuCaptionShortensLongPaths) {
    struct Case {
        std::string sPath;
        std::int32_t iIndex;
        std::string sCaption;
        const char* why;
    };
    const std::string sName36(36, 'n');
    std::string sWide30;   // 30 two-byte characters
    // Each character takes two bytes in UTF-8, so the 30 of them fill 60 bytes. A caption that
    // measured bytes would treat these paths as far longer than they are.
    for (int i = 0; i < 30; ++i) sWide30 += "é";
    // Paths of up to 32 characters are shown whole, and longer ones lose their start at a
    // separator if a suitable one exists. In the 40-character path the cut at position 10 leaves a
    // tail of 31 characters, separator included, with "..." in front. The file name itself is not
    // cut, even when it alone is longer than 32.
    const Case kCases[] = {
        {"/a.bmp", 1, "&1)  /a.bmp", "short path whole"},
        {"C:/Images/Holiday/Beach/Sunset/photo.bmp", 2, "&2)  .../Holiday/Beach/Sunset/photo.bmp",
         "40 characters: tail from the separator at position 10"},
        {"/" + sName36, 1, "&1)  .../" + sName36, "no separator near the end: from the first one"},
        {"/home/ana/" + std::string(22, 'x'), 1, "&1)  /home/ana/" + std::string(22, 'x'), "exactly 32 characters"},
        {"x/" + std::string(31, 'y'), 1, "&1)  x/" + std::string(31, 'y'), "33 characters, the only separator within reach"},
        {std::string(40, 'z'), 1, "&1)  " + std::string(40, 'z'), "no separator at all"},
        {"/aa/" + sWide30, 1, "&1)  .../" + sWide30,
         "34 characters in 64 bytes: the second separator is 30 characters from the end"},
    };
    for (const Case& c : kCases) {
        cMRUFileList cList;
        cList.SetMaxFileCount(4);
        cList.AddFile("/other");
        // Puts the path where the case wants it: for index 2 a newer file is added after it,
        // giving /newest, the path, /other. The number in the caption must follow that position.
        if (c.iIndex == 2) {
            cList.AddFile(c.sPath);
            cList.AddFile("/newest");
        } else {
            cList.AddFile(c.sPath);
        }
        EXPECT_EQ(cList.MenuCaption(c.iIndex), c.sCaption) << c.why;
    }

    // 33 characters in 65 bytes, one separator at the start: shown whole.
    const std::string sWide32 = "/" + sWide30 + "éé";
    EXPECT_EQ(ListOf(4, {sWide32}).MenuCaption(1), "&1)  " + sWide32);
}

TEST(MRUFileList, IndexesOutsideTheListGiveNothing) {
    const cMRUFileList cList = ListOf(4, {"/p/A", "/p/B"});
    // 0 and -1 lie below the first index, 5 is just past the maximum of 4, and 1000 is far
    // outside.
    for (const std::int32_t iIndex : {0, -1, 5, 1000}) {
        EXPECT_EQ(cList.file(iIndex), "") << iIndex;
        EXPECT_FALSE(cList.FileExists(iIndex)) << iIndex;
        EXPECT_EQ(cList.MenuCaption(iIndex), "") << iIndex;
    }
    EXPECT_TRUE(cList.FileExists(2));
    EXPECT_FALSE(cList.FileExists(3)) << "within the maximum but never used";
}

TEST(MRUFileList, MaximumResizesTheList) {
    cMRUFileList cList = ListOf(4, {"/p/A", "/p/B", "/p/C", "/p/D"});
    // Shrinking keeps the two newest and drops the others for good. Raising the maximum to 3
    // afterwards does not bring /p/B back, so the free slot goes to /p/E.
    cList.SetMaxFileCount(2);
    EXPECT_EQ(cList.MaxFileCount(), 2);
    EXPECT_EQ(Entries(cList), (std::vector<std::string>{"/p/D", "/p/C"})) << "the count follows a smaller maximum";
    cList.SetMaxFileCount(3);
    cList.AddFile("/p/E");
    EXPECT_EQ(Entries(cList), (std::vector<std::string>{"/p/E", "/p/D", "/p/C"}));

    // A maximum of zero or less leaves no room: the entry already there goes, and a later AddFile
    // has no effect and raises nothing.
    for (const std::int32_t lNoRoom : {0, -3}) {
        cMRUFileList cEmpty = ListOf(4, {"/p/A"});
        cEmpty.SetMaxFileCount(lNoRoom);
        cEmpty.AddFile("/p/B");
        EXPECT_EQ(cEmpty.FileCount(), 0) << lNoRoom;
        EXPECT_EQ(cEmpty.file(1), "") << lNoRoom;
        EXPECT_EQ(cEmpty.MenuCaption(1), "") << lNoRoom;
    }
}

// Holds the temporary settings for the length of one test, so saved lists don't reach the next
// test.
class MRUFileListStore : public ::testing::Test {
protected:
    test::TempSettings m_cSettings;
};

TEST_F(MRUFileListStore, SaveWritesTheLayout) {
    const cMRUFileList cList = ListOf(4, {"/p/older.bmp", "/p/newer.bmp"});
    cRegistry cR = ProductKey();
    EXPECT_TRUE(cList.Save(cR));

    struct Expected {
        const char* sName;
        SettingValue vValue;
        std::int32_t eType;
    };
    // The number in FileN is the index in the list, so File1 is the newest entry although it was
    // added last.
    const Expected kLayout[] = {{"MaxCount", std::int32_t{4}, REG_DWORD},
                                {"Count", std::int32_t{2}, REG_DWORD},
                                {"File1", "/p/newer.bmp", REG_SZ},
                                {"File2", "/p/older.bmp", REG_SZ}};
    for (const Expected& e : kLayout) {
        std::int32_t eType = 0;
        EXPECT_EQ(Get(e.sName, &eType), e.vValue) << e.sName;
        EXPECT_EQ(eType, e.eType) << e.sName;
    }
    // Save writes entries only up to Count, not up to MaxCount, so the two unused slots store
    // nothing.
    EXPECT_TRUE(Get("File3").IsEmpty());
}

TEST_F(MRUFileListStore, LoadGivesBackWhatWasSaved) {
    cRegistry cR = ProductKey();
    ASSERT_TRUE(ListOf(4, {"/p/1", "/p/2", "/p/3"}).Save(cR));
    // An earlier, longer list left File4 behind; it is ignored.
    Put("File4", "/p/stale", REG_SZ);

    // Starts full with four other paths. The saved list has three, so a load that only overwrote
    // the first entries would leave /q/1, the oldest, in slot 4.
    cMRUFileList cLoaded = ListOf(4, {"/q/1", "/q/2", "/q/3", "/q/4"});
    // A separate object, so that the load can't lean on anything Save left set in cR.
    cRegistry cRead = ProductKey();
    EXPECT_TRUE(cLoaded.Load(cRead));
    EXPECT_EQ(cLoaded.MaxFileCount(), 4);
    EXPECT_EQ(Entries(cLoaded), (std::vector<std::string>{"/p/3", "/p/2", "/p/1"}));
    EXPECT_FALSE(cLoaded.FileExists(4)) << "no entry of the list before the load stays behind";
}

// With no stored key, Load reports success and leaves the list as it is. A key that exists but has
// no maximum is another matter: that load fails.
TEST_F(MRUFileListStore, FirstRunLoadsNothing) {
    cMRUFileList cList = ListOf(4, {"/p/kept"});
    cRegistry cR = ProductKey();
    EXPECT_TRUE(cList.Load(cR));
    EXPECT_EQ(Entries(cList), std::vector<std::string>{"/p/kept"});
}

TEST_F(MRUFileListStore, StoredDataOutsideTheListIsTrimmed) {
    struct Case {
        SettingValue vMax, vCount;
        std::int32_t eCountType;
        bool bLoaded;
        std::int32_t lMax;
        std::vector<std::string> sEntries;
        const char* why;
    };
    const std::vector<std::string> kFour{"/f/1", "/f/2", "/f/3", "/f/4"};
    // A count is cut to the maximum in force, and a stored maximum to 4: a maximum of 10 with a
    // count of 10 gives four entries, a maximum of 2 with a count of 3 gives two. The two values
    // differ when unusable. A bad count means an empty list and a successful load, while a bad
    // maximum makes the load fail and the list keeps its own maximum of 4.
    const Case kCases[] = {
        {std::int32_t{4}, std::int32_t{9}, REG_DWORD, true, 4, kFour, "count above the maximum"},
        {std::int32_t{10}, std::int32_t{10}, REG_DWORD, true, 4, kFour, "maximum above the menu's four slots"},
        {std::int32_t{2}, std::int32_t{3}, REG_DWORD, true, 2, {"/f/1", "/f/2"}, "a smaller stored maximum"},
        {std::int32_t{4}, std::int32_t{-3}, REG_DWORD, true, 4, {}, "negative count"},
        {std::int32_t{4}, "3", REG_SZ, true, 4, {}, "count stored as text counts as missing"},
        {std::int32_t{0}, std::int32_t{2}, REG_DWORD, false, 4, {}, "maximum 0 cannot be applied"},
        {std::int32_t{-1}, std::int32_t{2}, REG_DWORD, false, 4, {}, "negative maximum cannot be applied"},
        {"4", std::int32_t{2}, REG_DWORD, false, 4, {}, "maximum stored as text counts as missing"},
        {{}, std::int32_t{2}, REG_DWORD, false, 4, {}, "maximum missing from an existing key"},
    };
    for (const Case& c : kCases) {
        // A store of its own for each row; otherwise the last row, which writes no MaxCount, would
        // find the one from an earlier row.
        const test::TempSettings cFresh;
        // More entries than any row may load, so a missing limit shows up as extra paths and not
        // as empty ones.
        for (int i = 1; i <= 10; ++i) Put("File" + std::to_string(i), "/f/" + std::to_string(i), REG_SZ);
        // An empty vMax stands for a missing value and is not written. Otherwise the type follows
        // the value: the text "4" is stored as REG_SZ, a number as REG_DWORD.
        if (!c.vMax.IsEmpty()) Put("MaxCount", c.vMax, c.vMax.AsString() ? REG_SZ : REG_DWORD);
        Put("Count", c.vCount, c.eCountType);

        cMRUFileList cList;
        cList.SetMaxFileCount(4);
        cRegistry cR = ProductKey();
        EXPECT_EQ(cList.Load(cR), c.bLoaded) << c.why;
        EXPECT_EQ(cList.MaxFileCount(), c.lMax) << c.why;
        EXPECT_EQ(Entries(cList), c.sEntries) << c.why;
        EXPECT_EQ(cList.file(5), "") << c.why;
    }
}

TEST_F(MRUFileListStore, MissingOrMistypedEntriesReadEmpty) {
    // File2 is left out and File3 is stored as a number. Both still take up their places: the
    // count stays 3 and the gap is not closed.
    Put("MaxCount", std::int32_t{4}, REG_DWORD);
    Put("Count", std::int32_t{3}, REG_DWORD);
    Put("File1", "/f/1", REG_SZ);
    Put("File3", std::int32_t{3}, REG_DWORD);
    cMRUFileList cList;
    cList.SetMaxFileCount(4);
    cRegistry cR = ProductKey();
    EXPECT_TRUE(cList.Load(cR));
    EXPECT_EQ(cList.FileCount(), 3);
    EXPECT_TRUE(cList.FileExists(1));
    EXPECT_FALSE(cList.FileExists(2));
    EXPECT_FALSE(cList.FileExists(3));
}

TEST_F(MRUFileListStore, PathWithAnEnvironmentReferenceComesBackExpanded) {
    // Has to stay alive until Get has run, because the reference is replaced when the value is
    // read.
    test::ScopedEnv cPictures("TINTOREL_TEST_PICTURES", std::string("/home/ana/Pictures"));
    cRegistry cR = ProductKey();
    ASSERT_TRUE(ListOf(4, {"%TINTOREL_TEST_PICTURES%/sea.bmp"}).Save(cR));
    std::int32_t eType = 0;
    EXPECT_EQ(Get("File1", &eType), SettingValue("/home/ana/Pictures/sea.bmp"));
    // Save chose the expanding type because of the reference in the path; the plain paths in the
    // layout test are stored as REG_SZ.
    EXPECT_EQ(eType, REG_EXPAND_SZ);
}

TEST_F(MRUFileListStore, FailedSaveLeavesTheOldListWhole) {
    cRegistry cR = ProductKey();
    ASSERT_TRUE(ListOf(4, {"/old/1", "/old/2"}).Save(cR));
    {
        // The store fails at the second entry (as a full disk would).
        test::RawConnection cDb(m_cSettings.File());
        // The triggers are part of the database file, so they also act on the connection Save
        // uses. One covers an insert and one an update, whichever way the existing File2 is
        // rewritten. ABORT undoes only the failing statement and leaves the transaction open, so
        // the old list survives only if the save as a whole is rolled back.
        cDb.Execute(
            "CREATE TRIGGER fail_insert BEFORE INSERT ON reg_values WHEN NEW.name = 'File2'"
            " BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
            "CREATE TRIGGER fail_update BEFORE UPDATE ON reg_values WHEN NEW.name = 'File2'"
            " BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }
    // The new list is longer than the old one, so a half-finished save would show as a count of 3
    // or as /new/1 among the old entries.
    EXPECT_FALSE(ListOf(4, {"/new/1", "/new/2", "/new/3"}).Save(cR));

    cMRUFileList cLoaded;
    cLoaded.SetMaxFileCount(4);
    EXPECT_TRUE(cLoaded.Load(cR));
    EXPECT_EQ(Entries(cLoaded), (std::vector<std::string>{"/old/2", "/old/1"})) << "count and entries from one save";
}

TEST_F(MRUFileListStore, LockedStoreFailsTheSaveAndKeepsTheList) {
    cRegistry cR = ProductKey();
    ASSERT_TRUE(ListOf(4, {"/old/1"}).Save(cR));
    // Keeps the refused calls below from waiting out the normal busy timeout while cOther holds
    // its lock.
    const test::ShortBusyTimeout cShort;
    test::RawConnection cOther(m_cSettings.File());
    cOther.Execute("BEGIN EXCLUSIVE");
    const cMRUFileList cList = ListOf(4, {"/new/1"});
    EXPECT_FALSE(cList.Save(cR));
    cMRUFileList cLoaded;
    cLoaded.SetMaxFileCount(4);
    // An entry of its own tells an untouched list from one that was emptied or loaded.
    cLoaded.AddFile("/kept");
    EXPECT_TRUE(cLoaded.Load(cR)) << "a store that cannot be read looks like a first run";
    EXPECT_EQ(Entries(cLoaded), std::vector<std::string>{"/kept"});
    // The lock must go before the second load. That load then replaces /kept with /old/1, which
    // also shows that the failed save of /new/1 stored nothing.
    cOther.Execute("ROLLBACK");
    EXPECT_TRUE(cLoaded.Load(cR));
    EXPECT_EQ(Entries(cLoaded), std::vector<std::string>{"/old/1"});
}

}  // namespace
}  // namespace tintorel
