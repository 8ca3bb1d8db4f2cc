#pragma once

#include "filters/FilterValues.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tintorel {

// One stored filter as the editor's name list shows it.
struct CustomFilterEntry {
    std::string sName;
    std::int32_t lNumber = 0;
};

// The texts of the editor's grid: the weight box and the 49 cells (cell i in row i / 7,
// column i % 7).
struct CustomFilterTexts {
    std::string sWeight;
    std::array<std::string, kFilterGridCells> sCells;
};

// Where a loaded filter goes: the editor's weight box and cells. LoadFilter sets the weight
// first and the cells after it, so that with automatic weight on the editor's own sum of the
// cells has the last word.
class CustomFilterGrid {
public:
    virtual ~CustomFilterGrid() = default;
    virtual void SetWeightText(const std::string& sText) = 0;
    virtual void SetCellText(std::int32_t iCell, const std::string& sText) = 0;
};

// The user's own convolution filters in the settings store, under HKEY_CURRENT_USER:
//   "Software\Corvantis\Tintorel"          "CustomFilters" (REG_DWORD), the highest number given
//                                          "Filter" + n (REG_SZ), the name of filter n
//   "Software\Corvantis\Tintorel\Filter" + n   "Weight" (REG_DWORD) and "Values" (REG_BINARY,
//                                          99 bytes, see EncodeFilterValues)
// Filters are numbered from 1 and never deleted; a number, once given, stays with its filter.
// Errors of the settings store (tintorel::Error) reach the caller unchanged.
class CustomFilterStore {
public:
    // The stored filters in number order, each with its number. A missing name is listed as
    // "0". The list stops at the highest number that has a name or a key, whatever the
    // stored count says, so a damaged count cannot make it run on.
    std::vector<CustomFilterEntry> ListFilters() const;

    // Hands the grid the weight text and then the 49 cell texts of filter lNumber. A missing
    // weight gives ""; cells that the stored "Values" does not cover, or all of them when it
    // is missing, give "0". Returns false, touching nothing, when there is no such filter.
    bool LoadFilter(std::int32_t lNumber, CustomFilterGrid& cGrid) const;

    // Stores the name and the texts (read as numbers) as one filter, all in one transaction,
    // and returns its number. lSelectedNumber is the number of the name-list entry selected
    // in the editor: that filter is overwritten and "CustomFilters" is left as it is. With no
    // entry selected the filter is new: it takes the number after the largest of
    // lListedCount (the entries in the editor's list), the stored "CustomFilters" and the
    // highest filter present, so that it never overwrites a stored filter, even one saved by
    // another workbench since the list was read.
    std::int32_t SaveFilter(const std::string& sName, const CustomFilterTexts& cTexts,
                            std::optional<std::int32_t> lSelectedNumber, std::int32_t lListedCount) const;
};

}  // namespace tintorel
