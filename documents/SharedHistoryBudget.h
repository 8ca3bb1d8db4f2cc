#pragma once

#include <cstddef>
#include <optional>

#include "documents/HistoryBudget.h"
#include "platform/SettingValue.h"

namespace tintorel {

// The budget that every document's history of this program shares. Its limit is the setting
// "HistoryMemoryMB" under the product key, read when the budget is first used; a missing or
// unusable value (not a whole number of megabytes above 0) gives DefaultHistoryLimit.
HistoryBudget& SharedHistoryBudget();

// The limit in bytes that a stored value gives; nullopt for a value that gives none.
std::optional<std::size_t> HistoryLimitFromSetting(const SettingValue& vValue);

}  // namespace tintorel
