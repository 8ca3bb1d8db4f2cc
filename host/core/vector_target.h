#pragma once

// Run-time choice of the widest instruction set the processor has, for the engine's inner
// loops. Each fast loop is compiled once per target (detail::TargetCopies, in
// host/core/vector_dispatch.h) and the engine calls the copy for ActiveVectorTarget(). Scalar
// is the plain reference loop, kept as the obviously correct version every other target must
// reproduce byte for byte.

#include <vector>

namespace tintorel::detail {

enum class VectorTarget { Scalar = 0, Baseline = 1, SSE4 = 2, AVX2 = 3, AVX512 = 4 };

// The best target this processor runs.
VectorTarget BestVectorTarget();
// The targets this processor runs, Scalar first.
std::vector<VectorTarget> AvailableVectorTargets();
// The target in use: the best one unless a test or benchmark chose another.
VectorTarget ActiveVectorTarget();
// Chooses the target for the whole process (tests, benchmarks); one the processor lacks
// falls back to the best one it has.
void SetVectorTarget(VectorTarget eTarget);
const char* VectorTargetName(VectorTarget eTarget);

}  // namespace tintorel::detail

// Attributes that compile a function for one target; the loop bodies they call are
// always_inline templates, so each target gets its own copy of them.
#define TINTOREL_TARGET_SSE4 __attribute__((target("sse4.2,popcnt")))
#define TINTOREL_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define TINTOREL_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2,bmi,bmi2,popcnt")))
#define TINTOREL_ALWAYS_INLINE inline __attribute__((always_inline))
