#include "filters/CustomFilterStore.h"

#include "host/core/Error.h"
#include "platform/cRegistry.h"

#include <algorithm>
#include <limits>

namespace tintorel {

namespace {

constexpr std::string_view kFilterPrefix = "Filter";

std::string filterKey(std::int32_t lNumber) {
    return std::string(kProductKey) + "\\" + std::string(kFilterPrefix) + std::to_string(lNumber);
}

std::string filterName(std::int32_t lNumber) {
    return std::string(kFilterPrefix) + std::to_string(lNumber);
}

// n for a name "Filter" + n, n written in decimal from 1 without leading zeros; names compare
// without regard to case as the store's do.
std::optional<std::int32_t> filterNumberOf(std::string_view sName) {
    if (sName.size() <= kFilterPrefix.size() || sName.size() > kFilterPrefix.size() + 10) return std::nullopt;
    for (std::size_t i = 0; i < kFilterPrefix.size(); ++i) {
        const char cLower = (sName[i] >= 'A' && sName[i] <= 'Z') ? static_cast<char>(sName[i] - 'A' + 'a') : sName[i];
        const char cWanted = (kFilterPrefix[i] >= 'A' && kFilterPrefix[i] <= 'Z')
                                 ? static_cast<char>(kFilterPrefix[i] - 'A' + 'a')
                                 : kFilterPrefix[i];
        if (cLower != cWanted) return std::nullopt;
    }
    const std::string_view sDigits = sName.substr(kFilterPrefix.size());
    if (sDigits.front() == '0') return std::nullopt;
    std::int64_t lNumber = 0;
    for (const char cDigit : sDigits) {
        if (cDigit < '0' || cDigit > '9') return std::nullopt;
        lNumber = lNumber * 10 + (cDigit - '0');
    }
    if (lNumber > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(lNumber);
}

// The highest n for which the product key holds a value "Filter" + n or a key "Filter" + n;
// 0 when there is none. cR's SectionKey is the product key.
std::int32_t highestStoredFilter(cRegistry& cR) {
    std::int32_t lHighest = 0;
    std::vector<std::string> sNames;
    std::int32_t lCount = 0;
    const auto consider = [&] {
        for (const std::string& sName : sNames) {
            if (const auto lNumber = filterNumberOf(sName)) lHighest = std::max(lHighest, *lNumber);
        }
    };
    cR.EnumerateValues(sNames, lCount);
    consider();
    cR.EnumerateSections(sNames, lCount);
    consider();
    return lHighest;
}

std::int32_t storedFilterCount(cRegistry& cR) {
    cR.SetSectionKey(kProductKey);
    cR.SetValueKey("CustomFilters");
    cR.SetDefault(std::int16_t{0});
    cR.SetValueType(REG_DWORD);
    // A count stored with another type counts as missing.
    return cR.Value().AsInteger().value_or(0);
}

// The number for a new filter: one past every number that the editor listed, that the count
// gives out, or that a stored filter holds.
std::int32_t newFilterNumber(std::int32_t lListedCount, std::int32_t lStoredCount, std::int32_t lHighest) {
    constexpr std::int32_t lLast = std::numeric_limits<std::int32_t>::max();
    const std::int32_t lTaken = std::max({lListedCount, lStoredCount, lHighest, 0});
    if (lTaken < lLast) return lTaken + 1;
    // A count at the very end names no filter beyond the highest one present (it is
    // damaged), so the numbers after that filter are free.
    const std::int32_t lPresent = std::max({lListedCount, lHighest, 0});
    if (lPresent < lLast) return lPresent + 1;
    throw Error(6, ErrorSource(".CustomFilterStore"), "Overflow");
}

}  // namespace

std::vector<CustomFilterEntry> CustomFilterStore::ListFilters() const {
    std::vector<CustomFilterEntry> entries;
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.Snapshot([&] {
        const std::int32_t lCount = storedFilterCount(cR);
        if (lCount <= 0) return;
        const std::int32_t lLast = std::min(lCount, highestStoredFilter(cR));
        for (std::int32_t n = 1; n <= lLast; ++n) {
            cR.SetValueKey(filterName(n));
            cR.SetValueType(REG_SZ);
            const SettingValue vName = cR.Value();
            // A missing name reads as the default 0 and is listed as "0"; so is a name
            // stored with a type that gives no string.
            const std::string* pName = vName.AsString();
            entries.push_back({pName != nullptr ? *pName : std::string("0"), n});
        }
    });
    return entries;
}

bool CustomFilterStore::LoadFilter(std::int32_t lNumber, CustomFilterGrid& cGrid) const {
    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.SetSectionKey(filterKey(lNumber));
    std::optional<CustomFilterTexts> texts;
    // Everything is read first, on one view of the store; the grid is filled afterwards.
    cR.Snapshot([&] {
        if (!cR.KeyExists()) return;
        CustomFilterTexts cRead;
        cR.SetValueKey("Weight");
        cR.SetValueType(REG_DWORD);
        if (const auto lWeight = cR.Value().AsInteger()) cRead.sWeight = std::to_string(*lWeight);
        cR.SetValueKey("Values");
        cR.SetValueType(REG_BINARY);
        const SettingValue vValues = cR.Value();
        const SettingValue::Bytes* pValues = vValues.AsBytes();
        const FilterCells lCells = DecodeFilterValues(pValues != nullptr ? *pValues : SettingValue::Bytes{});
        for (std::size_t i = 0; i < lCells.size(); ++i) cRead.sCells[i] = std::to_string(lCells[i]);
        texts = std::move(cRead);
    });
    if (!texts) return false;
    cGrid.SetWeightText(texts->sWeight);
    for (std::int32_t i = 0; i < kFilterGridCells; ++i) cGrid.SetCellText(i, texts->sCells[static_cast<std::size_t>(i)]);
    return true;
}

std::int32_t CustomFilterStore::SaveFilter(const std::string& sName, const CustomFilterTexts& cTexts,
                                           std::optional<std::int32_t> lSelectedNumber,
                                           std::int32_t lListedCount) const {
    // The texts become numbers before anything is written.
    const std::int32_t lWeight = FilterWeightNumber(cTexts.sWeight);
    std::array<std::int16_t, kFilterGridCells> iCells{};
    for (std::size_t i = 0; i < iCells.size(); ++i) iCells[i] = FilterCellNumber(cTexts.sCells[i]);
    const SettingValue::Bytes yValues = EncodeFilterValues(iCells);

    // An entry always carries a number from 1; anything else cannot name a stored filter,
    // and writing under it would store a filter that no listing shows.
    const bool bNew = !lSelectedNumber || *lSelectedNumber < 1;
    std::int32_t lNumber = bNew ? 0 : *lSelectedNumber;

    cRegistry cR;
    cR.SetClassKey(HKEY_CURRENT_USER);
    cR.Transact([&] {
        cR.SetSectionKey(kProductKey);
        if (bNew) {
            const std::int32_t lStored = storedFilterCount(cR);
            lNumber = newFilterNumber(lListedCount, lStored, highestStoredFilter(cR));
            cR.SetValueKey("CustomFilters");
            cR.SetValueType(REG_DWORD);
            cR.SetValue(lNumber);
        }
        cR.SetValueKey(filterName(lNumber));
        cR.SetValueType(REG_SZ);
        cR.SetValue(sName);

        cR.SetSectionKey(filterKey(lNumber));
        cR.SetValueKey("Weight");
        cR.SetValueType(REG_DWORD);
        cR.SetValue(lWeight);
        cR.SetValueKey("Values");
        cR.SetValueType(REG_BINARY);
        cR.SetValue(yValues);
    });
    return lNumber;
}

}  // namespace tintorel
