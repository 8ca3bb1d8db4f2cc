#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "host/core/vector_dispatch.h"
#include "support/every_target.h"

namespace tintorel {
namespace {

using detail::VectorTarget;

// Bodies that say which one ran, so the choice of copy shows.
TINTOREL_ALWAYS_INLINE int plainBody(int i) { return i + 100; }
TINTOREL_ALWAYS_INLINE int sse4Body(int i) { return i + 200; }
TINTOREL_ALWAYS_INLINE int avx2Body(int i) { return i + 300; }
TINTOREL_ALWAYS_INLINE void addInto(int& iTotal, int i) { iTotal += i; }

TEST(TargetCopies, EachTargetRunsItsBodyAndALeftOutOneTakesTheNarrowerTargets) {
    using Copies = detail::TargetCopies<plainBody, sse4Body, avx2Body>;
    auto expected = [](VectorTarget e) {
        switch (e) {
            case VectorTarget::SSE4: return 201;
            case VectorTarget::AVX2:
            case VectorTarget::AVX512: return 301;
            default: return 101;
        }
    };
    // Only the targets this processor runs: a copy for another one may not start.
    for (VectorTarget eTarget : detail::AvailableVectorTargets())
        EXPECT_EQ(Copies::For(eTarget)(1), expected(eTarget)) << detail::VectorTargetName(eTarget);
    // One body for all; an argument passed by reference reaches the caller's variable.
    int iTotal = 0;
    test::ForEachTarget([&](VectorTarget eTarget) { detail::TargetCopies<addInto>::For(eTarget)(iTotal, 2); });
    EXPECT_EQ(iTotal, 2 * static_cast<int>(detail::AvailableVectorTargets().size()));
}

TEST(EveryTarget, VisitsEveryTargetAndThreadCountWithThatTargetActive) {
    std::vector<std::pair<VectorTarget, int>> visits;
    test::ForEachTargetAndThreads({1, 0, 7}, [&](VectorTarget eTarget, int iThreads) {
        EXPECT_EQ(detail::ActiveVectorTarget(), eTarget);
        visits.emplace_back(eTarget, iThreads);
    });
    std::vector<std::pair<VectorTarget, int>> expected;
    for (VectorTarget e : detail::AvailableVectorTargets())
        for (int i : {1, 0, 7}) expected.emplace_back(e, i);
    EXPECT_EQ(visits, expected);
    EXPECT_EQ(detail::ActiveVectorTarget(), detail::BestVectorTarget());
}

// However the check is left (an exception here; an ASSERT returns from it), the target
// before the loop is active again.
TEST(EveryTarget, PutsTheTargetBackWhenTheCheckIsLeftEarly) {
    const test::ScopedVectorTarget cStart(VectorTarget::Scalar);
    int iCalls = 0;
    EXPECT_THROW(test::ForEachTargetAndThreads({1, 2}, [&](VectorTarget, int) {
                     ++iCalls;
                     throw std::runtime_error("stop here");
                 }),
                 std::runtime_error);
    EXPECT_EQ(iCalls, 1);
    EXPECT_EQ(detail::ActiveVectorTarget(), VectorTarget::Scalar);
    {
        const test::ScopedVectorTarget cBest(detail::BestVectorTarget());
        EXPECT_EQ(detail::ActiveVectorTarget(), detail::BestVectorTarget());
    }
    EXPECT_EQ(detail::ActiveVectorTarget(), VectorTarget::Scalar);
}

}  // namespace
}  // namespace tintorel
