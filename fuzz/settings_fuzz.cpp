// Bytes as values stored by some other program or an older version: a few values with any
// type code and any bytes are written raw into a fresh store, then read back the way the
// workbench reads them: cRegistry's typed reads (strings, expandable strings, binary,
// numbers), the custom-filter store with its "Values" bytes, and the recent-files list.
//
// Input: records of [slot] [type] [length] [bytes...]. The slot names the value: the filter
// count, a filter's name, weight or "Values", the list's "MaxCount", "Count" or a "File" entry,
// or a free value; its high bits pick the number n of "Filter"/"File" n.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "filters/CustomFilterStore.h"
#include "filters/FilterValues.h"
#include "fuzz_support.h"
#include "platform/SettingsDatabase.h"
#include "platform/cRegistry.h"
#include "shell/cMRUFileList.h"

using namespace tintorel;

namespace {

const std::string kRecentKey = std::string(kProductKey) + "\\Recent Files";

struct Record {
    std::string sKey;
    std::string sName;
    std::uint32_t lType;
    std::vector<std::uint8_t> yData;
};

std::string numbered(const char* sWord, int n) {
    std::string s(sWord);
    s.append(std::to_string(n));
    return s;
}

Record recordFor(std::uint8_t uSlot, std::uint8_t uType, std::vector<std::uint8_t> yData) {
    const int n = (uSlot >> 3) % 4 + 1;
    const std::string sFilterKey = std::string(kProductKey) + "\\" + numbered("Filter", n);
    const std::uint32_t lType = uType % 12;
    switch (uSlot % 8) {
        case 0: return {kProductKey, "CustomFilters", lType, std::move(yData)};
        case 1: return {kProductKey, numbered("Filter", n), lType, std::move(yData)};
        case 2: return {sFilterKey, "Weight", lType, std::move(yData)};
        case 3: return {sFilterKey, "Values", lType, std::move(yData)};
        case 4: return {kRecentKey, "MaxCount", lType, std::move(yData)};
        case 5: return {kRecentKey, "Count", lType, std::move(yData)};
        case 6: return {kRecentKey, numbered("File", n), lType, std::move(yData)};
        default: return {kProductKey, numbered("Probe", n), lType, std::move(yData)};
    }
}

class RecordingGrid : public CustomFilterGrid {
public:
    void SetWeightText(const std::string& sText) override { sWeight = sText; }
    void SetCellText(std::int32_t iCell, const std::string& sText) override {
        FUZZ_CHECK(iCell >= 0 && iCell < kFilterGridCells);
        sCells[static_cast<std::size_t>(iCell)] = sText;
        ++iSet;
    }
    std::string sWeight;
    std::array<std::string, kFilterGridCells> sCells;
    int iSet = 0;
};

// The reads of one value as cRegistry promises them.
void checkTypedRead(const Record& r) {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(r.sKey);
    cR.SetValueKey(r.sName);
    cR.SetValueType(REG_NONE);
    const SettingValue vDefault(std::int32_t{-12345});
    cR.SetDefault(vDefault);
    const SettingValue v = cR.Value();
    const std::string sStored(r.yData.begin(), r.yData.end());
    switch (r.lType) {
        case REG_SZ:
        case REG_MULTI_SZ:
            FUZZ_CHECK(v.AsString() != nullptr);
            FUZZ_CHECK(*v.AsString() == (sStored.empty() ? "" : sStored.substr(0, sStored.size() - 1)));
            break;
        case REG_EXPAND_SZ: FUZZ_CHECK(v.AsString() != nullptr); break;
        case REG_DWORD:
        case REG_DWORD_BIG_ENDIAN:
            FUZZ_CHECK(r.yData.size() == 4 ? v.AsInteger().has_value() : v == vDefault);
            break;
        default: {
            FUZZ_CHECK(v.AsBytes() != nullptr && v.AsBytes()->size() == r.yData.size() + 1);
            FUZZ_CHECK(std::equal(r.yData.begin(), r.yData.end(), v.AsBytes()->begin()) && v.AsBytes()->back() == 0);
        }
    }
    FUZZ_CHECK(cR.ValueType() == static_cast<std::int32_t>(r.lType) || v == vDefault);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // On a memory-backed folder when there is one: the store syncs every transaction.
    std::string sFolder = fuzz::ScratchFolder();
    if (std::filesystem::is_directory("/dev/shm")) {
        std::string sTemplate = "/dev/shm/tintorel-fuzz-XXXXXX";
        if (::mkdtemp(sTemplate.data()) != nullptr) sFolder = sTemplate;
    }
    static const std::string sStore = sFolder + "/settings.sqlite";
    ::setenv("TINTOREL_SETTINGS", sStore.c_str(), 1);
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(sStore).parent_path(), error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t uSize) {
    std::vector<Record> records;
    for (std::size_t i = 0; i + 3 <= uSize && records.size() < 16;) {
        const std::size_t uLength = std::min<std::size_t>(pData[i + 2] % 128, uSize - i - 3);
        records.push_back(recordFor(pData[i], pData[i + 1],
                                    std::vector<std::uint8_t>(pData + i + 3, pData + i + 3 + uLength)));
        i += 3 + uLength;
    }
    const std::filesystem::path store(std::getenv("TINTOREL_SETTINGS"));
    std::error_code error;
    std::filesystem::remove(store, error);
    std::filesystem::remove(store.string() + "-journal", error);
    {
        detail::SettingsDatabase cDb(detail::SettingsDatabase::Access::Write);
        for (const Record& r : records) cDb.WriteValue(cDb.CreateKey(0x80000001u, r.sKey), r.sName, r.lType, r.yData);
        cDb.Commit();
    }

    // Only the last write of a value counts.
    for (std::size_t i = 0; i < records.size(); ++i) {
        bool bOverwritten = false;
        for (std::size_t j = i + 1; j < records.size(); ++j)
            bOverwritten |= records[j].sKey == records[i].sKey && records[j].sName == records[i].sName;
        if (!bOverwritten) checkTypedRead(records[i]);
        if (records[i].sName == "Values") {
            const FilterCells cells = DecodeFilterValues(records[i].yData);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                const std::size_t uAt = 2 * c + 1;
                const std::int32_t lExpected =
                    uAt < records[i].yData.size() ? (records[i].yData[uAt - 1] != 0 ? -1 : 1) * records[i].yData[uAt] : 0;
                FUZZ_CHECK(cells[c] == lExpected);
            }
        }
    }

    CustomFilterStore cStore;
    const std::vector<CustomFilterEntry> entries = cStore.ListFilters();
    FUZZ_CHECK(entries.size() <= 4);   // no more numbers than there are keys or names
    for (const CustomFilterEntry& e : entries) {
        RecordingGrid cGrid;
        if (cStore.LoadFilter(e.lNumber, cGrid)) FUZZ_CHECK(cGrid.iSet == kFilterGridCells);
    }

    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(kRecentKey);
    cMRUFileList cList;
    cList.SetMaxFileCount(cMRUFileList::kMenuSlots);
    cList.Load(cR);
    FUZZ_CHECK(cList.FileCount() >= 0 && cList.FileCount() <= cMRUFileList::kMenuSlots);
    FUZZ_CHECK(cList.FileCount() <= cList.MaxFileCount() || cList.MaxFileCount() <= 0);
    for (std::int32_t i = 0; i <= cList.MaxFileCount() + 1; ++i) cList.MenuCaption(i);
    return 0;
}
