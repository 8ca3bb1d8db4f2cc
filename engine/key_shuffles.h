#pragma once

// Byte tables shared by the vector loops that weigh a pixel's blue, green and red with the
// lightness weights 71, 707 and 222 (gray scale, darkest and lightest). A pixel's bytes,
// shuffled to (g, b, g, r) and multiplied by (10, 1, -1, 74) with adjacent products summed,
// give the 16-bit pair (10g + b, 74r - g), within 0..2805 and -255..18870, so the step never
// saturates; 71 x first + 3 x second is then 71b + 707g + 222r, in 32 bits.
//
// A shuffle gathers four pixels per 16 bytes: pixels 4i..4i+3 of a block, loaded from byte
// 12i, or from four bytes before that, so that no load leaves the block. kPairOrder holds the
// shuffle for the pixels at byte 0 of a piece, then for those at byte 4.

#include <cstdint>

namespace tintorel::detail {

struct ByteTable {
    alignas(32) std::uint8_t a[96];
};

constexpr ByteTable pairOrder() {
    ByteTable t{};
    for (int o = 0; o < 2; ++o)
        for (int i = 0; i < 4; ++i) {
            const int b = 4 * o + 3 * i;   // blue of the pixel
            std::uint8_t* q = t.a + 16 * o + 4 * i;
            q[0] = static_cast<std::uint8_t>(b + 1);
            q[1] = static_cast<std::uint8_t>(b);
            q[2] = static_cast<std::uint8_t>(b + 1);
            q[3] = static_cast<std::uint8_t>(b + 2);
        }
    return t;
}
inline constexpr ByteTable kPairOrder = pairOrder();

// Byte i of a block belongs to pixel i / 3; kSpread gives its index within 16 pixels, the
// shuffle that copies a per-pixel byte over the pixel's three bytes.
constexpr ByteTable spreadOrder() {
    ByteTable t{};
    for (int i = 0; i < 96; ++i) t.a[i] = static_cast<std::uint8_t>((i / 3) % 16);
    return t;
}
inline constexpr ByteTable kSpread = spreadOrder();

// Bytes (10, 1, -1, 74) and words (71, 3), repeated.
inline constexpr int kPairWeights = 0x4AFF010A, kKeyWeights = 0x00030047;

}  // namespace tintorel::detail
