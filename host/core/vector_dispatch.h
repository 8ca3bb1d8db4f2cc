#pragma once

// One function compiled once per vector target, and the choice among the copies.
//
// A worker writes its loop once as an always_inline function (the "body") and names it here:
//   using Invert = detail::TargetCopies<invertRow>;
//   const auto run = Invert::For(detail::ActiveVectorTarget());   // once per call or tile
// Each copy inlines its body under its own target's instruction set, so the compiler builds
// the loop once per target. A target may take a body of its own, written for its intrinsics:
// TargetCopies<plain, sse4, avx2> gives SSE4 `sse4`, AVX2 and AVX-512 `avx2`; a body left out
// is the one of the next narrower target. Scalar is a worker's own reference path, so For()
// gives it the Baseline copy.

#include <utility>

#include "host/core/vector_target.h"

namespace tintorel::detail {

// The copies for one function type R(A...); reached through TargetCopies below, which reads
// the type off the Baseline body.
template <class Function>
struct TargetCopyTable;

template <class R, class... A>
struct TargetCopyTable<R (*)(A...)> {
    using Function = R (*)(A...);

    template <Function kBaseline, Function kSSE4, Function kAVX2, Function kAVX512>
    struct Copies {
        static R RunBaseline(A... a) { return kBaseline(std::forward<A>(a)...); }
        TINTOREL_TARGET_SSE4 static R RunSSE4(A... a) { return kSSE4(std::forward<A>(a)...); }
        TINTOREL_TARGET_AVX2 static R RunAVX2(A... a) { return kAVX2(std::forward<A>(a)...); }
        TINTOREL_TARGET_AVX512 static R RunAVX512(A... a) { return kAVX512(std::forward<A>(a)...); }

        static Function For(VectorTarget eTarget) {
            switch (eTarget) {
                case VectorTarget::SSE4: return RunSSE4;
                case VectorTarget::AVX2: return RunAVX2;
                case VectorTarget::AVX512: return RunAVX512;
                case VectorTarget::Scalar:
                case VectorTarget::Baseline: break;
            }
            return RunBaseline;
        }
    };
};

template <auto kBaseline, auto kSSE4 = kBaseline, auto kAVX2 = kSSE4, auto kAVX512 = kAVX2>
using TargetCopies = typename TargetCopyTable<decltype(kBaseline)>::template Copies<kBaseline, kSSE4, kAVX2, kAVX512>;

}  // namespace tintorel::detail
