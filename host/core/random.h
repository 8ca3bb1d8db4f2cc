#pragma once

#include <cstdint>

namespace tintorel::host {

// The uniform random generator. It is counter-based (SplitMix64): draw n of a stream is a
// pure function of the seed, the stream's number and n, so work split across threads draws
// the same numbers in any order. Each operation that needs randomness takes a fresh stream,
// so two noise commands in a row never add the same noise.
// The SplitMix64 output function.
constexpr std::uint64_t SplitMix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

class RandomStream {
public:
    explicit RandomStream(std::uint64_t uKey) : m_uKey(uKey) {}

    // A uniform value in [0, 1) with 24 random bits: exact in single precision.
    float UniformAt(std::uint64_t uCounter) const {
        return static_cast<float>(SplitMix64(m_uKey + (uCounter + 1) * kGamma) >> 40) * 0x1p-24f;
    }

    std::uint64_t Key() const { return m_uKey; }

private:
    static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ull;
    std::uint64_t m_uKey;
};

// Sets the seed and restarts the stream numbering: the same seed repeats a run exactly.
void SeedRandom(std::uint64_t uSeed);
// Seeds from the time of day, as the workbench does at start-up.
void SeedRandomFromTimeOfDay();
// The next stream of the current seed.
RandomStream NextRandomStream();

}  // namespace tintorel::host
