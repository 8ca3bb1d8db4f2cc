#pragma once

#include <cstdint>

namespace tintorel::host {

// The uniform random generator. It is counter-based: draw n of a stream is a pure function of
// the seed, the stream's number and n, so work split across threads draws the same numbers in
// any order. Each operation that needs randomness takes a fresh stream, so two noise commands
// in a row never add the same noise. A stream's key comes from SplitMix64; each draw is two
// rounds of a 32-bit integer hash, which vector units compute eight or sixteen at a time.

// The SplitMix64 output function.
constexpr std::uint64_t SplitMix64(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A well-mixing 32-bit integer hash (every output bit depends on every input bit).
constexpr std::uint32_t Hash32(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

class RandomStream {
public:
    explicit RandomStream(std::uint64_t uKey) : m_uKey(uKey) {}

    // The draw's 32 random bits: two hash rounds of the counter, keyed by the two halves of
    // the stream's key (the high half of the counter joins the second round).
    std::uint32_t BitsAt(std::uint64_t uCounter) const {
        return Hash32(Hash32(static_cast<std::uint32_t>(uCounter) ^ KeyLow()) ^
                      (static_cast<std::uint32_t>(uCounter >> 32) + KeyHigh()));
    }
    // A uniform value in [0, 1) with 24 random bits: exact in single precision.
    float UniformAt(std::uint64_t uCounter) const { return static_cast<float>(BitsAt(uCounter) >> 8) * 0x1p-24f; }

    std::uint64_t Key() const { return m_uKey; }
    std::uint32_t KeyLow() const { return static_cast<std::uint32_t>(m_uKey); }
    std::uint32_t KeyHigh() const { return static_cast<std::uint32_t>(m_uKey >> 32); }

private:
    std::uint64_t m_uKey;
};

// Sets the seed and restarts the stream numbering: the same seed repeats a run exactly.
void SeedRandom(std::uint64_t uSeed);
// Seeds from the time of day, as the workbench does at start-up.
void SeedRandomFromTimeOfDay();
// The next stream of the current seed.
RandomStream NextRandomStream();
// The stream NextRandomStream will give next, left for it to take: what a preview of an
// operation draws, so that the operation run afterwards draws the very same numbers.
RandomStream PeekRandomStream();

}  // namespace tintorel::host
