#pragma once

// Running one check on every compiled vector target (and several thread counts), the way the
// engine's fast loops are compared with their plain reference.

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "host/core/vector_target.h"

namespace tintorel::test {

// Makes eTarget the process's vector target for the scope and puts the previous one back
// however the scope is left, so a failed ASSERT never leaves a test's target behind.
class ScopedVectorTarget {
public:
    explicit ScopedVectorTarget(detail::VectorTarget eTarget) : m_ePrevious(detail::ActiveVectorTarget()) {
        detail::SetVectorTarget(eTarget);
    }
    ~ScopedVectorTarget() { detail::SetVectorTarget(m_ePrevious); }
    ScopedVectorTarget(const ScopedVectorTarget&) = delete;
    ScopedVectorTarget& operator=(const ScopedVectorTarget&) = delete;

private:
    detail::VectorTarget m_ePrevious;
};

// run() with eTarget active, and what it returns: the reference on the Scalar target, say.
template <class Run>
decltype(auto) OnTarget(detail::VectorTarget eTarget, Run&& run) {
    const ScopedVectorTarget cTarget(eTarget);
    return run();
}

// "avx2, 0 threads": a case's name for failure messages.
inline std::string TargetCase(detail::VectorTarget eTarget, int iThreads) {
    return std::string(detail::VectorTargetName(eTarget)) + ", " + std::to_string(iThreads) + " threads";
}

// check(eTarget, iThreads) for every target this processor runs (Scalar first) and each
// thread count, with eTarget active during the call. Stops at the first fatal failure, as
// an ASSERT in the loop itself would.
template <class Check>
void ForEachTargetAndThreads(std::initializer_list<int> threads, Check&& check) {
    for (detail::VectorTarget eTarget : detail::AvailableVectorTargets()) {
        const ScopedVectorTarget cTarget(eTarget);
        for (int iThreads : threads) {
            check(eTarget, iThreads);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// check(eTarget) for every target this processor runs, Scalar first.
template <class Check>
void ForEachTarget(Check&& check) {
    for (detail::VectorTarget eTarget : detail::AvailableVectorTargets()) {
        const ScopedVectorTarget cTarget(eTarget);
        check(eTarget);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace tintorel::test
