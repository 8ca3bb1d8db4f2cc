#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintorel {

// The memory that the undo histories of all documents share. Each step of a history is
// entered here with the bytes its picture holds; when the total passes the limit, the oldest
// steps go first, whichever document they belong to, but a history never loses its newest
// step (so the last command can always be undone), and a history may refuse to let its
// oldest step go when the document's present picture depends on it. The limit may then stay
// exceeded until a step can go.
class HistoryBudget {
public:
    // A history that keeps steps here.
    class Owner {
    public:
        virtual ~Owner() = default;
        // Releases the history's oldest step (and calls Remove for it); false when that step
        // cannot go now.
        virtual bool ReleaseOldestStep() = 0;
    };

    explicit HistoryBudget(std::size_t uLimit) : m_uLimit(uLimit) {}
    HistoryBudget(const HistoryBudget&) = delete;
    HistoryBudget& operator=(const HistoryBudget&) = delete;

    std::size_t Limit() const { return m_uLimit; }
    // A new limit; Fit then makes room.
    void SetLimit(std::size_t uLimit) { m_uLimit = uLimit; }
    std::size_t Used() const { return m_uUsed; }

    // Enters a step of uBytes kept by cOwner; the number returned names it, and a later step
    // always gets a larger number.
    std::uint64_t Add(Owner& cOwner, std::size_t uBytes);
    // The step's picture changed its size (an undo across a resample).
    void Resize(std::uint64_t uStep, std::size_t uBytes);
    void Remove(std::uint64_t uStep);
    // Releases the oldest steps that may go until the total fits the limit.
    void Fit();

    // How many steps cOwner has here.
    std::size_t StepCount(const Owner& cOwner) const;

private:
    struct Entry {
        Owner* pOwner;
        std::uint64_t uStep;
        std::size_t uBytes;
    };
    // The first owner, oldest step first, that has more than its newest step and lets the
    // oldest go; false when there is none.
    bool ReleaseOne();

    std::size_t m_uLimit;
    std::size_t m_uUsed = 0;
    std::uint64_t m_uNext = 1;
    std::vector<Entry> m_entries;   // oldest first
};

// The default limit: the smaller of 1 GiB and a quarter of uPhysicalBytes (a machine whose
// memory is unknown, 0, gets the 1 GiB).
std::size_t DefaultHistoryLimit(std::uint64_t uPhysicalBytes);
// The physical memory of this machine, 0 when it cannot be found.
std::uint64_t PhysicalMemoryBytes();

}  // namespace tintorel
