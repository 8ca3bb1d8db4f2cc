#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tintorel {

// A square convolution kernel of odd side Size() = 2 x Half() + 1. Its cells are addressed by
// offsets x and y, each from -Half() to Half(), and this is the one orientation every part of
// the program uses:
//   x counts columns of the picture, positive to the right;
//   y counts memory rows of the bottom-up pixel buffer, positive towards higher rows, which
//     is upwards on screen.
// At(x, y) weights the source pixel x columns and y memory rows away from the pixel being
// computed. Every other layout (the custom-filter editor's grid, a kernel file's lines) is a
// mapping onto At, written once where that layout is read or written.
//
// The weight that divides the kernel's sum is not part of the kernel: it travels beside it.
// A default kernel is empty (size 0).
class Kernel {
public:
    Kernel() = default;
    // lSize x lSize zeros; lSize is odd and positive.
    explicit Kernel(std::int32_t lSize)
        : m_lSize(lSize), m_aCells(static_cast<std::size_t>(lSize) * static_cast<std::size_t>(lSize), 0) {
        assert(lSize > 0 && lSize % 2 == 1);
    }

    std::int32_t Size() const { return m_lSize; }
    std::int32_t Half() const { return m_lSize / 2; }
    bool Empty() const { return m_lSize == 0; }

    // True when |x| and |y| are at most Half() (never for an empty kernel).
    bool Contains(std::int32_t x, std::int32_t y) const {
        const std::int32_t h = Half();
        return m_lSize > 0 && x >= -h && x <= h && y >= -h && y <= h;
    }

    // The cell at (x, y); the kernel Contains(x, y).
    std::int32_t At(std::int32_t x, std::int32_t y) const { return m_aCells[index(x, y)]; }
    std::int32_t& At(std::int32_t x, std::int32_t y) { return m_aCells[index(x, y)]; }

    friend bool operator==(const Kernel&, const Kernel&) = default;

private:
    std::size_t index(std::int32_t x, std::int32_t y) const {
        assert(Contains(x, y));
        const std::int32_t h = Half();
        return static_cast<std::size_t>((y + h) * m_lSize + (x + h));
    }

    std::int32_t m_lSize = 0;
    std::vector<std::int32_t> m_aCells;   // by memory row: every cell of y = -Half() first
};

// A user-defined kernel and the weight that divides its sum, as the custom-filter editor and
// a kernel file give them.
struct KernelParams {
    Kernel cKernel;
    std::int32_t lWeight = 0;
    friend bool operator==(const KernelParams&, const KernelParams&) = default;
};

}  // namespace tintorel
