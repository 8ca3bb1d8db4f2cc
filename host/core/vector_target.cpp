/*
 * Asks the processor which instruction sets it has and settles which target the engine's loops
 * use. A choice made through SetVectorTarget is kept in one process-wide atomic; until then the
 * best target is worked out at each query.
 */
#include "host/core/vector_target.h"

#include <atomic>

namespace tintorel::detail {
namespace {

bool runs(VectorTarget e) {
    // A target counts only when its whole group of features is present, since its copies may mix
    // instructions from all of them.
    switch (e) {
        case VectorTarget::Scalar:
        case VectorTarget::Baseline: return true;
        case VectorTarget::SSE4: return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
        case VectorTarget::AVX2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
        case VectorTarget::AVX512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && runs(VectorTarget::AVX2);
    }
    return false;
}

// -1 until a target is chosen, then the VectorTarget's number.
std::atomic<int> g_iActive{-1};

}  // namespace

VectorTarget BestVectorTarget() {
    // Widest first, so the first one that runs is the best.
    for (VectorTarget e : {VectorTarget::AVX512, VectorTarget::AVX2, VectorTarget::SSE4})
        if (runs(e)) return e;
    return VectorTarget::Baseline;
}

std::vector<VectorTarget> AvailableVectorTargets() {
    std::vector<VectorTarget> v;
    for (VectorTarget e : {VectorTarget::Scalar, VectorTarget::Baseline, VectorTarget::SSE4, VectorTarget::AVX2,
                           VectorTarget::AVX512})
        if (runs(e)) v.push_back(e);
    return v;
}

VectorTarget ActiveVectorTarget() {
    // Relaxed is enough: the number stands alone and publishes no other data.
    const int i = g_iActive.load(std::memory_order_relaxed);
    return i < 0 ? BestVectorTarget() : static_cast<VectorTarget>(i);
}

void SetVectorTarget(VectorTarget eTarget) {
    // The fallback is resolved before storing, so ActiveVectorTarget can use the number without
    // testing the processor again.
    g_iActive = static_cast<int>(runs(eTarget) ? eTarget : BestVectorTarget());
}

const char* VectorTargetName(VectorTarget eTarget) {
    switch (eTarget) {
        case VectorTarget::Scalar: return "scalar";
        case VectorTarget::Baseline: return "baseline";
        case VectorTarget::SSE4: return "sse4";
        case VectorTarget::AVX2: return "avx2";
        case VectorTarget::AVX512: return "avx512";
    }
    return "?";
}

}  // namespace tintorel::detail
