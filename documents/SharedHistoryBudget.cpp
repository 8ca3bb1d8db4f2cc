/*
 * Works out the history memory limit from the stored setting and holds the one budget built from
 * it. The static is made on the first call, so a setting changed later is not read again in this
 * run.
 */
#include "documents/SharedHistoryBudget.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/cRegistry.h"

namespace tintorel {

std::optional<std::size_t> HistoryLimitFromSetting(const SettingValue& vValue) {
    std::int64_t lMegabytes = 0;
    if (const auto lNumber = vValue.AsInteger()) {
        lMegabytes = *lNumber;
    } else if (const std::string* pText = vValue.AsString()) {
        const char* pEnd = pText->data() + pText->size();
        const auto [pStop, eError] = std::from_chars(pText->data(), pEnd, lMegabytes);
        // The whole text must be a number: "512" passes, while "512 MB" and an empty text give
        // nullopt.
        if (eError != std::errc() || pStop != pEnd) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Up to a million megabytes: anything above is a typing error, not a machine.
    if (lMegabytes <= 0 || lMegabytes > 1'000'000) return std::nullopt;
    // Megabytes to bytes: 256 gives 268,435,456.
    return static_cast<std::size_t>(lMegabytes) << 20;
}

HistoryBudget& SharedHistoryBudget() {
    static HistoryBudget cBudget([] {
        cRegistry cR;
        cR.SetClassKey(HKEY_CURRENT_USER);
        cR.SetSectionKey(kProductKey);
        cR.SetValueKey("HistoryMemoryMB");
        return HistoryLimitFromSetting(cR.Value()).value_or(DefaultHistoryLimit(PhysicalMemoryBytes()));
    }());
    return cBudget;
}

}  // namespace tintorel
