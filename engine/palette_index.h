#pragma once

#include <cstdint>
#include <vector>

namespace tintorel::detail {

// A colour as one number: red << 16 | green << 8 | blue, which is also the first three bytes
// of a pixel (blue, green, red) read as a little-endian word.
inline constexpr std::uint32_t packColour(std::uint32_t uRed, std::uint32_t uGreen, std::uint32_t uBlue) {
    return uRed << 16 | uGreen << 8 | uBlue;
}

// The nearest-entry search over a palette of any size: for a colour, the position (from 0) of
// the first entry at the smallest sum of absolute channel differences, the answer of a scan
// of every entry in order. Read-only once built, so any number of threads may search at once.
//
// The entries sit in a k-d tree, split at the midpoints of boxes of the cube in turn along
// red, green and blue (a Z-order curve): each node knows the bounds of the box its entries
// fill and the lowest position among them. An answer is the smallest pair
// (distance, position), and a node can give nothing below (its box's distance to the colour,
// its lowest position), so the search skips every node whose pair is not below the best so
// far: it prunes on the distance and, at equal distance, on the position, and finds exactly
// the scan's entry, ties included. Only the first entry of each colour is kept, as a later
// copy is never the answer; that also bounds the work for a palette of one colour repeated.
class PaletteIndex {
public:
    PaletteIndex() = default;
    // aColours: packColour values by position.
    explicit PaletteIndex(const std::vector<std::uint32_t>& aColours);

    bool Empty() const { return m_aPositions.empty(); }

    // The position of the nearest entry to (lRed, lGreen, lBlue), each 0..255; -1 when there
    // are no entries.
    std::int32_t Nearest(std::int32_t lRed, std::int32_t lGreen, std::int32_t lBlue) const;

private:
    // An entry while the tree is built: its colour's place on the Z-order curve and its
    // position.
    struct Item {
        std::uint32_t uColour, uPosition;
    };
    // A part of the tree: the box its entries fill (the smallest and largest red, green and
    // blue), the lowest position among them, and what it is: a node, m_aNodes[uLink], or a
    // leaf of the uCount entries from m_aColours[uLink] on.
    struct Part {
        std::uint8_t aLow[3], aHigh[3];
        std::uint16_t uCount;
        std::uint32_t uLowestPosition;
        std::uint32_t uLink;
    };
    // A node holds both its children's parts, so that choosing between them reads one place.
    struct Node {
        Part aChildren[2];
    };

    Part Build(std::vector<Item>& aItems, std::uint32_t uBegin, std::uint32_t uEnd, int iBit);

    // The entries in the leaves' order: their colours (packColour values) and positions.
    std::vector<std::uint32_t> m_aColours, m_aPositions;
    std::vector<Node> m_aNodes;
    Part m_cRoot{};
};

}  // namespace tintorel::detail
