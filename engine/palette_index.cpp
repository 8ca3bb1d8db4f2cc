#include "engine/palette_index.h"

#include <algorithm>
#include <cstdlib>

namespace tintorel::detail {
namespace {

// Enough entries that the tree's nodes stay few and near each other in memory, few enough
// that a leaf is scanned in a few steps.
constexpr std::uint32_t kLeafSize = 32;
// Deep enough for any tree: each level of it takes at least one of the 24 bits of a place on
// the Z-order curve, and a search keeps at most one waiting part per level.
constexpr int kMaxDepth = 32;

inline std::int32_t channelOf(std::uint32_t uColour, int iChannel) {
    return static_cast<std::int32_t>((uColour >> (16 - 8 * iChannel)) & 0xFFu);
}

// A colour's place on a Z-order curve through the cube: the bits of red, green and blue
// interleaved from the top, so that the colours sharing the first k bits of it fill a box,
// and each further bit halves the box along one channel. Bit i of channel c (red 0, green 1,
// blue 2) goes to bit 3i + 2 - c of the place; both ways go by tables of each byte's share.
struct ZOrderTables {
    std::uint32_t aToPlace[3][256], aToColour[3][256];
};
constexpr ZOrderTables zOrderTables() {
    ZOrderTables t{};
    for (int iByte = 0; iByte < 3; ++iByte)
        for (std::uint32_t v = 0; v < 256; ++v)
            for (int iBit = 8 * iByte; iBit < 8 * iByte + 8; ++iBit) {
                if (((v >> (iBit - 8 * iByte)) & 1u) == 0) continue;
                // Colour bit iBit is bit iBit % 8 of channel 2 - iBit / 8; place bit iBit is bit
                // iBit / 3 of channel 2 - iBit % 3.
                const int iColourChannel = 2 - iBit / 8, iColourLevel = iBit % 8;
                t.aToPlace[iByte][v] |= 1u << (3 * iColourLevel + 2 - iColourChannel);
                const int iPlaceChannel = 2 - iBit % 3, iPlaceLevel = iBit / 3;
                t.aToColour[iByte][v] |= 1u << (16 - 8 * iPlaceChannel + iPlaceLevel);
            }
    return t;
}
constexpr ZOrderTables kZOrder = zOrderTables();

std::uint32_t zOrderOf(std::uint32_t uColour) {
    return kZOrder.aToPlace[0][uColour & 0xFFu] | kZOrder.aToPlace[1][(uColour >> 8) & 0xFFu] | kZOrder.aToPlace[2][(uColour >> 16) & 0xFFu];
}

std::uint32_t colourOfZOrder(std::uint32_t uPlace) {
    return kZOrder.aToColour[0][uPlace & 0xFFu] | kZOrder.aToColour[1][(uPlace >> 8) & 0xFFu] | kZOrder.aToColour[2][(uPlace >> 16) & 0xFFu];
}

}  // namespace

// The entries in Z-order, by a stable radix sort of the colours' places; of each colour only
// the first entry (the lowest position) stays.
PaletteIndex::PaletteIndex(const std::vector<std::uint32_t>& aColours) {
    if (aColours.empty()) return;
    std::vector<Item> aFrom(aColours.size()), aTo(aColours.size());
    for (std::size_t i = 0; i < aColours.size(); ++i) aFrom[i] = {zOrderOf(aColours[i]), static_cast<std::uint32_t>(i)};
    for (int iShift = 0; iShift < 24; iShift += 8) {
        std::uint32_t aStart[257] = {};
        for (const Item& item : aFrom) ++aStart[((item.uColour >> iShift) & 0xFFu) + 1];
        for (int k = 0; k < 256; ++k) aStart[k + 1] += aStart[k];
        for (const Item& item : aFrom) aTo[aStart[(item.uColour >> iShift) & 0xFFu]++] = item;
        aFrom.swap(aTo);
    }
    aTo.clear();
    for (std::size_t k = 0; k < aFrom.size(); ++k)
        if (k == 0 || aFrom[k].uColour != aFrom[k - 1].uColour) aTo.push_back(aFrom[k]);
    m_aItems = std::move(aTo);
    m_aNodes.reserve(4 * (m_aItems.size() / kLeafSize + 1));
    m_cRoot = Build(0, static_cast<std::uint32_t>(m_aItems.size()), 23);
    // Colours back from their places, for the search.
    for (Item& item : m_aItems) item.uColour = colourOfZOrder(item.uColour);
}

// The part of the tree over the entries m_aItems[uBegin, uEnd), whose places share the bits
// above iBit: a leaf of them if they are few enough, otherwise a node split where the first of
// them has bit iBit set, skipping the bits on which they all agree. Its box and lowest
// position come from its children, or for a leaf from its entries.
PaletteIndex::Part PaletteIndex::Build(std::uint32_t uBegin, std::uint32_t uEnd, int iBit) {
    if (uEnd - uBegin <= kLeafSize) {
        Part leaf{{255, 255, 255}, {0, 0, 0}, static_cast<std::uint16_t>(uEnd - uBegin), UINT32_MAX, uBegin};
        for (std::uint32_t k = uBegin; k < uEnd; ++k) {
            const std::uint32_t uColour = colourOfZOrder(m_aItems[k].uColour);
            for (int c = 0; c < 3; ++c) {
                const auto v = static_cast<std::uint8_t>(channelOf(uColour, c));
                leaf.aLow[c] = std::min(leaf.aLow[c], v);
                leaf.aHigh[c] = std::max(leaf.aHigh[c], v);
            }
            leaf.uLowestPosition = std::min(leaf.uLowestPosition, m_aItems[k].uPosition);
        }
        return leaf;
    }
    // Distinct places differ in some bit, so some bit splits the entries in two.
    std::uint32_t uMiddle = uBegin;
    for (;; --iBit) {
        const std::uint32_t uBit = 1u << iBit;
        const auto pFirstSet = std::partition_point(m_aItems.begin() + uBegin, m_aItems.begin() + uEnd,
                                                    [uBit](const Item& item) { return (item.uColour & uBit) == 0; });
        uMiddle = static_cast<std::uint32_t>(pFirstSet - m_aItems.begin());
        if (uMiddle != uBegin && uMiddle != uEnd) break;
    }
    const std::uint32_t uNode = static_cast<std::uint32_t>(m_aNodes.size());
    m_aNodes.emplace_back();
    const Part a = Build(uBegin, uMiddle, iBit - 1), b = Build(uMiddle, uEnd, iBit - 1);
    m_aNodes[uNode] = {{a, b}};
    Part node{{}, {}, 0, std::min(a.uLowestPosition, b.uLowestPosition), uNode};
    for (int c = 0; c < 3; ++c) {
        node.aLow[c] = std::min(a.aLow[c], b.aLow[c]);
        node.aHigh[c] = std::max(a.aHigh[c], b.aHigh[c]);
    }
    return node;
}

// Pairs (distance, position) as one number, distance << 32 | position: the smallest number is
// the answer, and a part's (box distance, lowest position) is below every pair inside it. From
// each node the search goes on into the child of the smaller pair and keeps the other for
// later, unless it can't do better than the best so far.
std::int32_t PaletteIndex::Nearest(std::int32_t lRed, std::int32_t lGreen, std::int32_t lBlue) const {
    if (m_aItems.empty()) return -1;
    const std::int32_t aColour[3] = {lRed, lGreen, lBlue};
    auto lowestPair = [&](const Part& p) {
        std::int32_t lDistance = 0;
        for (int c = 0; c < 3; ++c) lDistance += std::max({0, p.aLow[c] - aColour[c], aColour[c] - p.aHigh[c]});
        return std::uint64_t(lDistance) << 32 | p.uLowestPosition;
    };
    std::uint64_t uBest = UINT64_MAX;
    auto scan = [&](const Part& leaf) {
        for (std::uint32_t k = leaf.uLink; k < leaf.uLink + leaf.uCount; ++k) {
            const std::uint32_t u = m_aItems[k].uColour;
            const std::int32_t lDistance = std::abs(lRed - channelOf(u, 0)) + std::abs(lGreen - channelOf(u, 1)) + std::abs(lBlue - channelOf(u, 2));
            uBest = std::min(uBest, std::uint64_t(lDistance) << 32 | m_aItems[k].uPosition);
        }
    };
    struct Waiting {
        std::uint64_t uPair;
        const Part* pPart;
    };
    Waiting aWaiting[kMaxDepth];
    int iWaiting = 0;
    aWaiting[iWaiting++] = {0, &m_cRoot};
    while (iWaiting > 0) {
        const Waiting w = aWaiting[--iWaiting];
        if (w.uPair >= uBest) continue;
        if (w.pPart->uCount != 0) {
            scan(*w.pPart);
            continue;
        }
        for (std::uint32_t uNode = w.pPart->uLink;;) {
            const Node& n = m_aNodes[uNode];
            const std::uint64_t aPair[2] = {lowestPair(n.aChildren[0]), lowestPair(n.aChildren[1])};
            const int iNear = aPair[1] < aPair[0] ? 1 : 0;
            if (aPair[1 - iNear] < uBest) aWaiting[iWaiting++] = {aPair[1 - iNear], &n.aChildren[1 - iNear]};
            if (aPair[iNear] >= uBest) break;
            const Part& near = n.aChildren[iNear];
            if (near.uCount != 0) {
                scan(near);
                break;
            }
            uNode = near.uLink;
        }
    }
    return static_cast<std::int32_t>(uBest & 0xFFFFFFFFu);
}

}  // namespace tintorel::detail
