/*
 * Saves, loads and lists custom filters in a temporary settings store, and checks both the answers
 * and the values left behind. At makes the registry object that Put and Get work through, so a
 * test can plant damaged values or read results without the store under test. GridTexts builds the
 * input of a save, and RecordingGrid collects what a load hands out. The tests that plant values
 * row by row open a further temporary store for each row, so rows don't see one another's filters.
 */
#include "filters/CustomFilterStore.h"

#include "platform/TempSettings.h"
#include "platform/cRegistry.h"

#include <gtest/gtest.h>

namespace tintorel {
namespace {

using Bytes = SettingValue::Bytes;

// The count and the filter names are values directly under this key; weight and cells sit in a
// subkey per filter.
constexpr const char* kProduct = "Software\\Corvantis\\Tintorel";

// The last part doubles as a value name: for 2, the value "Filter2" under kProduct holds the
// filter's name, while the subkey "Filter2" holds its numbers.
std::string FilterKey(std::int32_t n) {
    std::string sKey = kProduct;
    sKey += "\\Filter";
    sKey += std::to_string(n);
    return sKey;
}

std::string Named(const char* sPrefix, std::int32_t n) {
    std::string sName(sPrefix);
    sName += std::to_string(n);
    return sName;
}

// Tests that need only the key itself, to create it or ask whether it exists, pass an empty value
// key.
cRegistry At(const std::string& sSection, const std::string& sValueKey) {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(sSection);
    cR.SetValueKey(sValueKey);
    return cR;
}

// The type is passed apart from the value so that a test can store a mismatch, such as a count as
// REG_SZ. It has to be set before SetValue, which does the writing.
void Put(const std::string& sSection, const std::string& sValueKey, std::int32_t eType, const SettingValue& vValue) {
    cRegistry cR = At(sSection, sValueKey);
    cR.SetValueType(eType);
    cR.SetValue(vValue);
}

// The type is asked for after the value has been read, as the fresh registry object was given none
// of its own. A missing value comes back empty.
SettingValue Get(const std::string& sSection, const std::string& sValueKey, std::int32_t* pType = nullptr) {
    cRegistry cR = At(sSection, sValueKey);
    SettingValue vValue = cR.Value();
    if (pType != nullptr) *pType = cR.ValueType();
    return vValue;
}

// Stands for the editor's grid: records every text it is handed, in order.
class RecordingGrid : public CustomFilterGrid {
public:
    void SetWeightText(const std::string& sText) override {
        m_sWeight = sText;
        m_sCalls.push_back("weight");
    }
    // A cell number outside the grid, negative ones included, makes at() throw, so it fails the
    // test instead of writing past the array.
    void SetCellText(std::int32_t iCell, const std::string& sText) override {
        m_sCells.at(static_cast<std::size_t>(iCell)) = sText;
        m_sCalls.push_back(Named("cell", iCell));
    }
    // A start text that no test expects from a load, so an empty weight shows that the load really
    // wrote an empty text.
    std::string m_sWeight = "untouched";
    std::array<std::string, kFilterGridCells> m_sCells;
    std::vector<std::string> m_sCalls;
};

// Cells not listed hold "0". The indexes are not checked, so they must lie within the grid.
CustomFilterTexts GridTexts(const std::string& sWeight, std::initializer_list<std::pair<int, const char*>> cells) {
    CustomFilterTexts cTexts;
    cTexts.sWeight = sWeight;
    cTexts.sCells.fill("0");
    for (const auto& [iCell, sText] : cells) cTexts.sCells[static_cast<std::size_t>(iCell)] = sText;
    return cTexts;
}

class CustomFilterStoreTest : public ::testing::Test {
protected:
    // Declared before the store, so the temporary settings exist before the store is built and
    // outlast it.
    test::TempSettings m_cSettings;
    CustomFilterStore m_cStore;
};

TEST_F(CustomFilterStoreTest, FirstSaveOnAFreshStore) {
    // With no selected entry (nullopt) and an empty list (0), the save has to pick the number
    // itself, starting at 1.
    const std::int32_t n = m_cStore.SaveFilter("Edge", GridTexts("1", {{24, "8"}, {0, "-1"}}), std::nullopt, 0);
    EXPECT_EQ(n, 1);
    std::int32_t eType = 0;
    EXPECT_EQ(Get(kProduct, "CustomFilters", &eType), SettingValue(std::int32_t{1}));
    EXPECT_EQ(eType, REG_DWORD);
    EXPECT_EQ(Get(kProduct, "Filter1", &eType), SettingValue("Edge"));
    EXPECT_EQ(eType, REG_SZ);
    EXPECT_EQ(Get(FilterKey(1), "Weight", &eType), SettingValue(std::int32_t{1}));
    EXPECT_EQ(eType, REG_DWORD);

    // Reads the stored row without cRegistry, so a mistake shared by its writing and reading can't
    // hide. 0x80000001 is HKEY_CURRENT_USER and type 3 is REG_BINARY.
    const auto stored = test::GetRawValue(0x80000001u, FilterKey(1), "Values");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->lType, 3u);
    // Two bytes per cell, sign then magnitude, for 49 cells make 98, and one padding byte makes
    // 99. Cell i starts at byte 2i: "-1" in cell 0 gives bytes 0 and 1 the value 1, and "8" in
    // cell 24 leaves byte 48 at 0 and sets byte 49 to 8.
    Bytes yExpected(99, 0);
    yExpected[0] = 1;
    yExpected[1] = 1;
    yExpected[49] = 8;
    EXPECT_EQ(stored->yData, yExpected);
}

TEST_F(CustomFilterStoreTest, CellsComeBackAsSaved) {
    // 255 and -255 are the largest values one magnitude byte can hold. "2.5" and "abc" are here
    // because they can't come back as typed: the first rounds to 2, the second reads as 0.
    const CustomFilterTexts cSaved =
        GridTexts("-12", {{0, "-5"}, {1, "7"}, {2, "0"}, {3, "255"}, {4, "-255"}, {5, "2.5"}, {6, "abc"}, {48, "-1"}});
    const std::int32_t n = m_cStore.SaveFilter("Mixed", cSaved, std::nullopt, 0);

    RecordingGrid cGrid;
    ASSERT_TRUE(m_cStore.LoadFilter(n, cGrid));
    EXPECT_EQ(cGrid.m_sWeight, "-12");
    // Cell 24 was not named in the save, so it shows that a default "0" survives the round trip
    // too.
    const std::pair<int, const char*> kLoaded[] = {{0, "-5"}, {1, "7"},  {2, "0"},  {3, "255"},
                                                   {4, "-255"}, {5, "2"}, {6, "0"}, {48, "-1"}, {24, "0"}};
    for (const auto& [iCell, sText] : kLoaded) EXPECT_EQ(cGrid.m_sCells[static_cast<std::size_t>(iCell)], sText) << iCell;
}

TEST_F(CustomFilterStoreTest, LoadSetsTheWeightBeforeTheCells) {
    m_cStore.SaveFilter("F", GridTexts("9", {{24, "1"}}), std::nullopt, 0);
    RecordingGrid cGrid;
    ASSERT_TRUE(m_cStore.LoadFilter(1, cGrid));
    // One call for the weight and one for each of the 49 cells, so cell i is call i + 1.
    ASSERT_EQ(cGrid.m_sCalls.size(), 50u);
    EXPECT_EQ(cGrid.m_sCalls.front(), "weight");
    for (std::int32_t i = 0; i < kFilterGridCells; ++i) EXPECT_EQ(cGrid.m_sCalls[static_cast<std::size_t>(i + 1)], Named("cell", i));
}

TEST_F(CustomFilterStoreTest, MissingFilterLeavesTheGridAlone) {
    m_cStore.SaveFilter("Only", GridTexts("1", {}), std::nullopt, 0);
    // One number past the only stored filter and two below the first possible one. The load must
    // find out that the filter is missing before its first call to the grid, or the editor would
    // lose what it shows.
    for (const std::int32_t n : {2, 0, -1}) {
        RecordingGrid cGrid;
        EXPECT_FALSE(m_cStore.LoadFilter(n, cGrid)) << n;
        EXPECT_TRUE(cGrid.m_sCalls.empty()) << n;
    }
}

TEST_F(CustomFilterStoreTest, DamagedStoredFiltersLoadWhatTheyHold) {
    struct Case {
        // No value here means that nothing is written for the weight, and the type beside it is
        // then unused.
        std::optional<SettingValue> vWeight;
        std::int32_t eWeightType;
        std::optional<SettingValue> vValues;
        std::int32_t eValuesType;
        std::string sWeight;
        // The first cell, the last cell that 97 bytes cover fully, and the cell they cut in half.
        std::string sCell0, sCell47, sCell48;
        const char* why;
    };
    // Bytes 0 to 95 hold cells 0 to 47 whole, so cell 0 reads 3 and cell 47, with sign 1 and
    // magnitude 6, reads -6. Byte 96 is the sign of cell 48 without its magnitude, which must load
    // as "0" and not "-0".
    Bytes y97(97, 0);
    y97[1] = 3;
    y97[94] = 1;
    y97[95] = 6;
    y97[96] = 1;
    const Case kCases[] = {
        {std::int32_t{5}, REG_DWORD, y97, REG_BINARY, "5", "3", "-6", "0", "97 bytes: bottom-right cell reads 0"},
        {std::nullopt, 0, y97, REG_BINARY, "", "3", "-6", "0", "missing weight leaves the weight text empty"},
        {"7", REG_SZ, y97, REG_BINARY, "", "3", "-6", "0", "weight stored as text counts as missing"},
        {std::int32_t{5}, REG_DWORD, std::nullopt, 0, "5", "0", "0", "0", "key without Values"},
        {std::int32_t{5}, REG_DWORD, Bytes{1, 4}, REG_BINARY, "5", "-4", "0", "0", "two bytes fill one cell"},
        {std::int32_t{5}, REG_DWORD, "\x01\x05", REG_SZ, "5", "0", "0", "0", "Values stored as a string counts as missing"},
    };
    for (const Case& c : kCases) {
        // The fixture's m_cStore is used on with these new settings, so it must look them up at
        // each call and keep nothing from an earlier row.
        const test::TempSettings cFresh;
        // The key alone makes the filter count as stored, whatever the row leaves out below it.
        cRegistry cKey = At(FilterKey(1), "");
        cKey.CreateKey();
        if (c.vWeight) Put(FilterKey(1), "Weight", c.eWeightType, *c.vWeight);
        if (c.vValues) Put(FilterKey(1), "Values", c.eValuesType, *c.vValues);
        RecordingGrid cGrid;
        ASSERT_TRUE(m_cStore.LoadFilter(1, cGrid)) << c.why;
        EXPECT_EQ(cGrid.m_sWeight, c.sWeight) << c.why;
        EXPECT_EQ(cGrid.m_sCells[0], c.sCell0) << c.why;
        EXPECT_EQ(cGrid.m_sCells[47], c.sCell47) << c.why;
        EXPECT_EQ(cGrid.m_sCells[48], c.sCell48) << c.why;
        // Damaged filters still set the weight and every cell, so no text of a previously shown
        // filter stays in the grid.
        EXPECT_EQ(cGrid.m_sCalls.size(), 50u) << c.why;
    }
}

TEST_F(CustomFilterStoreTest, ListingShowsNamesInNumberOrder) {
    EXPECT_TRUE(m_cStore.ListFilters().empty()) << "fresh store";
    // Sorting by name would put these in another order. The single percent sign starts no %NAME%
    // reference, so that name must come back unchanged.
    for (const char* sName : {"Soft", "Hard", "100% sharp"}) m_cStore.SaveFilter(sName, GridTexts("1", {}), std::nullopt, 0);
    const auto entries = m_cStore.ListFilters();
    ASSERT_EQ(entries.size(), 3u);
    const std::pair<const char*, std::int32_t> kExpected[] = {{"Soft", 1}, {"Hard", 2}, {"100% sharp", 3}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].sName, kExpected[i].first);
        EXPECT_EQ(entries[i].lNumber, kExpected[i].second);
    }
}

TEST_F(CustomFilterStoreTest, ListingOfDamagedCounts) {
    struct Case {
        SettingValue vCount;
        std::int32_t eCountType;
        std::vector<std::string> sNames;   // listed names; their numbers are 1, 2, ...
        const char* why;
    };
    // The listing ends at the smaller of the count and the highest stored filter, 3 here: a count
    // of 2147483647 gives three entries, a count of 2 hides "Three". The gap at 2 is shown as "0"
    // rather than skipped, which keeps entry i at number i + 1.
    const Case kCases[] = {
        {std::int32_t{2147483647}, REG_DWORD, {"One", "0", "Three"}, "stops at the highest stored filter"},
        {std::int32_t{2}, REG_DWORD, {"One", "0"}, "a gap below the count is listed as 0"},
        {std::int32_t{0}, REG_DWORD, {}, "count 0"},
        {std::int32_t{-4}, REG_DWORD, {}, "negative count"},
        {"3", REG_SZ, {}, "count stored as text counts as missing"},
    };
    for (const Case& c : kCases) {
        const test::TempSettings cFresh;
        Put(kProduct, "Filter1", REG_SZ, "One");
        At(FilterKey(2), "").CreateKey();   // a filter key whose name is missing
        Put(kProduct, "Filter3", REG_SZ, "Three");
        // Read as a number, 03 is 3 as well; the name listed for 3 must still come from "Filter3".
        Put(kProduct, "Filter03", REG_SZ, "not a filter name");
        Put(kProduct, "CustomFilters", c.eCountType, c.vCount);
        const auto entries = m_cStore.ListFilters();
        ASSERT_EQ(entries.size(), c.sNames.size()) << c.why;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].sName, c.sNames[i]) << c.why;
            EXPECT_EQ(entries[i].lNumber, static_cast<std::int32_t>(i + 1)) << c.why;
        }
    }
}

TEST_F(CustomFilterStoreTest, SavingASelectedEntryOverwritesIt) {
    for (const char* sName : {"A", "B", "C"}) m_cStore.SaveFilter(sName, GridTexts("1", {{24, "1"}}), std::nullopt, 0);
    // A selected entry settles the number, so the list size of 3 plays no part: the result is 2,
    // not 4.
    const std::int32_t n = m_cStore.SaveFilter("B2", GridTexts("4", {{24, "-3"}}), 2, 3);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Get(kProduct, "CustomFilters"), SettingValue(std::int32_t{3})) << "count unchanged";
    const auto entries = m_cStore.ListFilters();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].sName, "B2");
    EXPECT_EQ(entries[2].sName, "C") << "higher numbers stay listed";
    RecordingGrid cGrid;
    ASSERT_TRUE(m_cStore.LoadFilter(2, cGrid));
    EXPECT_EQ(cGrid.m_sWeight, "4");
    EXPECT_EQ(cGrid.m_sCells[24], "-3");
}

TEST_F(CustomFilterStoreTest, ANewFilterNeverTakesAStoredNumber) {
    struct Case {
        std::int32_t lStoredCount;
        std::vector<std::int32_t> lPresent;   // filters stored (name and key)
        // How many entries the caller's list showed when it was last read, which may lag behind
        // the store.
        std::int32_t lListed;
        std::int32_t lExpected;
        const char* why;
    };
    // The expected number is one above the larger of the stored count and the highest stored
    // filter: count 9 with filters 1 and 2 gives 10, count 2 with filters 1 to 4 gives 5. Only the
    // largest 32-bit count, which has no successor, is passed over, leaving 2 + 1 = 3.
    const Case kCases[] = {
        {0, {}, 0, 1, "fresh store"},
        {2, {1, 2}, 2, 3, "after the listed entries"},
        {5, {1, 2, 3, 4, 5}, 3, 6, "another workbench saved filters since the list was read"},
        {9, {1, 2}, 2, 10, "a count beyond the stored filters still counts"},
        {2, {1, 2, 3, 4}, 2, 5, "a count below the stored filters cannot make a save overwrite one"},
        {2147483647, {1, 2}, 2, 3, "a damaged count at the very end: the numbers after the highest filter are free"},
        {-3, {1}, 1, 2, "negative count"},
        {0, {}, -1, 1, "negative list size"},
    };
    for (const Case& c : kCases) {
        const test::TempSettings cFresh;
        for (const std::int32_t n : c.lPresent) {
            Put(kProduct, Named("Filter", n), REG_SZ, Named("old", n));
            Put(FilterKey(n), "Weight", REG_DWORD, std::int32_t{n});
        }
        // A 0 in the table means that no count is stored at all, not a stored zero.
        if (c.lStoredCount != 0) Put(kProduct, "CustomFilters", REG_DWORD, c.lStoredCount);
        const std::int32_t n = m_cStore.SaveFilter("New", GridTexts("1", {}), std::nullopt, c.lListed);
        EXPECT_EQ(n, c.lExpected) << c.why;
        // The count becomes the new filter's number even if that lowers it, as from 2147483647 to
        // 3; otherwise the damaged count would remain.
        EXPECT_EQ(Get(kProduct, "CustomFilters"), SettingValue(c.lExpected)) << c.why;
        EXPECT_EQ(Get(kProduct, Named("Filter", n)), SettingValue("New")) << c.why;
        for (const std::int32_t lOld : c.lPresent) {
            EXPECT_EQ(Get(kProduct, Named("Filter", lOld)), SettingValue(Named("old", lOld))) << c.why;
        }
    }
    // An entry number below 1 names no stored filter: the save makes a new one.
    EXPECT_EQ(m_cStore.SaveFilter("Odd", GridTexts("1", {}), 0, 0), 1);
}

TEST_F(CustomFilterStoreTest, FailedSaveWritesNothing) {
    m_cStore.SaveFilter("Kept", GridTexts("1", {}), std::nullopt, 0);
    {
        // The inner scope closes this connection before the save starts.
        test::RawConnection cDb(m_cSettings.File());
        // The trigger fails only the insert of "Values", so whatever the save wrote before that
        // point has to be undone with it.
        cDb.Execute(
            "CREATE TRIGGER fail_values BEFORE INSERT ON reg_values WHEN NEW.name = 'Values'"
            " BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }
    try {
        m_cStore.SaveFilter("Lost", GridTexts("1", {}), std::nullopt, 1);
        ADD_FAILURE() << "the failed save reported success";
    } catch (const Error& e) {
        // The registry's own error must reach the caller unchanged, not one made up by the filter
        // store.
        EXPECT_EQ(e.Number(), errors::kRegistrySetValue);
        EXPECT_EQ(e.Source(), "tintorel.cRegistry");
    }
    EXPECT_EQ(Get(kProduct, "CustomFilters"), SettingValue(std::int32_t{1}));
    EXPECT_TRUE(Get(kProduct, "Filter2").IsEmpty());
    EXPECT_FALSE(At(FilterKey(2), "").KeyExists());
}

TEST_F(CustomFilterStoreTest, LockedStoreRaisesOnSave) {
    m_cStore.SaveFilter("Kept", GridTexts("1", {}), std::nullopt, 0);
    // Shortens the wait for a lock; the blocked save and the blocked listing below would both sit
    // it out in full.
    const test::ShortBusyTimeout cShort;
    test::RawConnection cOther(m_cSettings.File());
    cOther.Execute("BEGIN EXCLUSIVE");
    EXPECT_THROW(m_cStore.SaveFilter("Lost", GridTexts("1", {}), std::nullopt, 1), Error);
    // Saving raises but listing does not, so an empty list doesn't prove that there are no
    // filters. The listing after the rollback finds the kept one again.
    EXPECT_TRUE(m_cStore.ListFilters().empty()) << "a store that cannot be read lists nothing";
    cOther.Execute("ROLLBACK");
    EXPECT_EQ(m_cStore.ListFilters().size(), 1u);
}

TEST_F(CustomFilterStoreTest, NameWithAReferenceIsStoredExpandable) {
    test::ScopedEnv cUser("TINTOREL_TEST_USER", std::string("ana"));
    m_cStore.SaveFilter("%TINTOREL_TEST_USER%'s blur", GridTexts("1", {}), std::nullopt, 0);
    std::int32_t eType = 0;
    // Reading replaces the reference with the variable's value, so only the type shows that the
    // text was stored expandable. The listed name therefore follows the environment.
    EXPECT_EQ(Get(kProduct, "Filter1", &eType), SettingValue("ana's blur"));
    EXPECT_EQ(eType, REG_EXPAND_SZ);
    EXPECT_EQ(m_cStore.ListFilters().at(0).sName, "ana's blur");
}

}  // namespace
}  // namespace tintorel
