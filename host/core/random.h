#pragma once

#include <cstdint>

namespace tintorel::host {

// The uniform random generator. It is counter-based (SplitMix64): draw n of a stream is a
// pure function of the seed, the stream's number and n, so work split across threads draws
// the same numbers in any order. Each operation that needs randomness takes a fresh stream,
// so two noise commands in a row never add the same noise.
class RandomStream {
public:
    explicit RandomStream(std::uint64_t uKey) : m_uKey(uKey) {}

    // A uniform value in [0, 1) with 24 random bits: exact in single precision.
    float UniformAt(std::uint64_t uCounter) const;

    std::uint64_t Key() const { return m_uKey; }

private:
    std::uint64_t m_uKey;
};

// Sets the seed and restarts the stream numbering: the same seed repeats a run exactly.
void SeedRandom(std::uint64_t uSeed);
// Seeds from the time of day, as the workbench does at start-up.
void SeedRandomFromTimeOfDay();
// The next stream of the current seed.
RandomStream NextRandomStream();

// The SplitMix64 output function, exposed for tests and the reference loops.
std::uint64_t SplitMix64(std::uint64_t uState);

}  // namespace tintorel::host
