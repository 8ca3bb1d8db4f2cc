#pragma once

#include <atomic>

namespace tintorel {

// A look at a stop request, which a loop takes between its pieces of work: one relaxed load,
// nothing beside a piece. A default StopCheck looks at nothing and is never requested.
class StopCheck {
public:
    constexpr StopCheck() = default;
    explicit constexpr StopCheck(const std::atomic<bool>& bRequest) : m_pRequest(&bRequest) {}

    bool Requested() const { return m_pRequest != nullptr && m_pRequest->load(std::memory_order_relaxed); }

private:
    const std::atomic<bool>* m_pRequest = nullptr;
};

}  // namespace tintorel
