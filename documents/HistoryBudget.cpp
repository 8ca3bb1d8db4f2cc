/*
 * Keeps a running byte total over one list of steps from all owners, in order of entry. Add,
 * Resize and Remove keep that total equal to the sum of the entries. Fit calls ReleaseOne, which
 * asks an owner to drop its oldest step and expects it to call back into Remove, so the list
 * changes during that call.
 */
#include "documents/HistoryBudget.h"

#include <unistd.h>

#include <algorithm>

namespace tintorel {

std::uint64_t HistoryBudget::Add(Owner& cOwner, std::size_t uBytes) {
    const std::uint64_t uStep = m_uNext++;
    m_entries.push_back({&cOwner, uStep, uBytes});
    m_uUsed += uBytes;
    return uStep;
}

void HistoryBudget::Resize(std::uint64_t uStep, std::size_t uBytes) {
    for (Entry& e : m_entries)
        if (e.uStep == uStep) {
            m_uUsed = m_uUsed - e.uBytes + uBytes;
            e.uBytes = uBytes;
            return;
        }
}

void HistoryBudget::Remove(std::uint64_t uStep) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.uStep == uStep; });
    if (it == m_entries.end()) return;
    m_uUsed -= it->uBytes;
    m_entries.erase(it);
}

std::size_t HistoryBudget::StepCount(const Owner& cOwner) const {
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.pOwner == &cOwner; }));
}

void HistoryBudget::Fit() {
    while (m_uUsed > m_uLimit && ReleaseOne()) {
    }
}

bool HistoryBudget::ReleaseOne() {
    std::vector<const Owner*> refused;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Owner* pOwner = m_entries[i].pOwner;
        if (std::find(refused.begin(), refused.end(), pOwner) != refused.end()) continue;
        // An owner's entries are in the order of its steps, so the first one met is its oldest.
        refused.push_back(pOwner);
        if (StepCount(*pOwner) < 2) continue;
        // An owner that reports success without removing an entry makes the result false, which
        // ends Fit's loop instead of letting it spin. Returning at once also matters because the
        // call may have shifted the entries under i.
        const std::size_t uBefore = m_entries.size();
        if (pOwner->ReleaseOldestStep()) return m_entries.size() < uBefore;
    }
    return false;
}

std::size_t DefaultHistoryLimit(std::uint64_t uPhysicalBytes) {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    // With 2 GiB the quarter, 512 MiB, wins; from 4 GiB up the result stays 1 GiB.
    const std::uint64_t uQuarter = uPhysicalBytes / 4;
    return static_cast<std::size_t>(uPhysicalBytes == 0 ? kGiB : std::min(kGiB, uQuarter));
}

std::uint64_t PhysicalMemoryBytes() {
    const long lPages = ::sysconf(_SC_PHYS_PAGES);
    const long lPageSize = ::sysconf(_SC_PAGE_SIZE);
    if (lPages <= 0 || lPageSize <= 0) return 0;
    return static_cast<std::uint64_t>(lPages) * static_cast<std::uint64_t>(lPageSize);
}

}  // namespace tintorel
