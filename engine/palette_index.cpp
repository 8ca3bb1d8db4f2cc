#include "engine/palette_index.h"

#include <algorithm>
#include <cstdlib>

namespace tintorel::detail {
namespace {

// Few enough entries that a leaf is scanned in a handful of steps, enough that the tree stays
// shallow.
constexpr std::uint32_t kLeafSize = 8;
// Deep enough for any tree: each level of it takes at least one of the 24 bits of a place on
// the Z-order curve, and a search keeps at most one waiting node per level.
constexpr int kMaxDepth = 32;

inline std::int32_t channelOf(std::uint32_t uColour, int iChannel) {
    return static_cast<std::int32_t>((uColour >> (16 - 8 * iChannel)) & 0xFFu);
}

// A colour's place on a Z-order curve through the cube: the bits of red, green and blue
// interleaved from the top, so that the colours sharing the first k bits of it fill a box,
// and each further bit halves the box along one channel.
std::uint32_t zOrderOf(std::uint32_t uColour) {
    std::uint32_t uPlace = 0;
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) uPlace |= ((uColour >> (16 - 8 * c + i)) & 1u) << (3 * i + 2 - c);
    return uPlace;
}

std::uint32_t colourOfZOrder(std::uint32_t uPlace) {
    std::uint32_t uColour = 0;
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) uColour |= ((uPlace >> (3 * i + 2 - c)) & 1u) << (16 - 8 * c + i);
    return uColour;
}

}  // namespace

// The entries in Z-order, by a stable radix sort of the colours' places; of each colour only
// the first entry (the lowest position) stays.
PaletteIndex::PaletteIndex(const std::vector<std::uint32_t>& aColours) {
    if (aColours.empty()) return;
    std::vector<Item> aFrom(aColours.size()), aTo(aColours.size());
    for (std::size_t i = 0; i < aColours.size(); ++i) aFrom[i] = {zOrderOf(aColours[i] & 0xFFFFFFu), static_cast<std::uint32_t>(i)};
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
    m_aNodes.reserve(2 * (m_aItems.size() / kLeafSize + 1));
    Build(0, static_cast<std::uint32_t>(m_aItems.size()), 23);
    // Colours back from their places, for the search.
    for (Item& item : m_aItems) item.uColour = colourOfZOrder(item.uColour);
}

// The node of the entries m_aItems[uBegin, uEnd), whose places share the bits above iBit,
// with its descendants after it: split where the first of them has bit iBit set, skipping the
// bits on which they all agree, until few enough are left for a leaf. Its box and lowest
// position come from its children, or for a leaf from its entries.
std::uint32_t PaletteIndex::Build(std::uint32_t uBegin, std::uint32_t uEnd, int iBit) {
    const std::uint32_t uNode = static_cast<std::uint32_t>(m_aNodes.size());
    m_aNodes.push_back({});
    if (uEnd - uBegin <= kLeafSize) {
        Node n{{255, 255, 255}, {0, 0, 0}, static_cast<std::uint16_t>(uEnd - uBegin), UINT32_MAX, uBegin};
        for (std::uint32_t k = uBegin; k < uEnd; ++k) {
            const std::uint32_t uColour = colourOfZOrder(m_aItems[k].uColour);
            for (int c = 0; c < 3; ++c) {
                const auto v = static_cast<std::uint8_t>(channelOf(uColour, c));
                n.aLow[c] = std::min(n.aLow[c], v);
                n.aHigh[c] = std::max(n.aHigh[c], v);
            }
            n.uLowestPosition = std::min(n.uLowestPosition, m_aItems[k].uPosition);
        }
        m_aNodes[uNode] = n;
        return uNode;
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
    Build(uBegin, uMiddle, iBit - 1);
    const std::uint32_t uSecond = Build(uMiddle, uEnd, iBit - 1);
    const Node& a = m_aNodes[uNode + 1];
    const Node& b = m_aNodes[uSecond];
    Node n{{}, {}, 0, std::min(a.uLowestPosition, b.uLowestPosition), uSecond};
    for (int c = 0; c < 3; ++c) {
        n.aLow[c] = std::min(a.aLow[c], b.aLow[c]);
        n.aHigh[c] = std::max(a.aHigh[c], b.aHigh[c]);
    }
    m_aNodes[uNode] = n;
    return uNode;
}

// Pairs (distance, position) as one number, distance << 32 | position: the smallest number is
// the answer, and a node's (box distance, lowest position) is below every pair inside it.
std::int32_t PaletteIndex::Nearest(std::int32_t lRed, std::int32_t lGreen, std::int32_t lBlue) const {
    if (m_aNodes.empty()) return -1;
    const std::int32_t aColour[3] = {lRed, lGreen, lBlue};
    auto lowestPair = [&](const Node& n) {
        std::int32_t lDistance = 0;
        for (int c = 0; c < 3; ++c) lDistance += std::max({0, n.aLow[c] - aColour[c], aColour[c] - n.aHigh[c]});
        return std::uint64_t(lDistance) << 32 | n.uLowestPosition;
    };
    struct Waiting {
        std::uint64_t uPair;
        std::uint32_t uNode;
    };
    Waiting aWaiting[kMaxDepth];
    int iWaiting = 0;
    std::uint64_t uBest = UINT64_MAX;
    std::uint32_t uNode = 0;
    for (;;) {
        const Node& n = m_aNodes[uNode];
        if (n.uCount != 0) {
            for (std::uint32_t k = n.uLink; k < n.uLink + n.uCount; ++k) {
                const Item& item = m_aItems[k];
                const std::int32_t lDistance = std::abs(lRed - channelOf(item.uColour, 0)) + std::abs(lGreen - channelOf(item.uColour, 1)) +
                                               std::abs(lBlue - channelOf(item.uColour, 2));
                uBest = std::min(uBest, std::uint64_t(lDistance) << 32 | item.uPosition);
            }
        } else {
            // The nearer child first, the other kept for later unless it can't do better.
            std::uint32_t uNear = uNode + 1, uFar = n.uLink;
            std::uint64_t uNearPair = lowestPair(m_aNodes[uNear]), uFarPair = lowestPair(m_aNodes[uFar]);
            if (uFarPair < uNearPair) {
                std::swap(uNear, uFar);
                std::swap(uNearPair, uFarPair);
            }
            if (uNearPair < uBest) {
                if (uFarPair < uBest) aWaiting[iWaiting++] = {uFarPair, uFar};
                uNode = uNear;
                continue;
            }
        }
        for (;;) {
            if (iWaiting == 0) return static_cast<std::int32_t>(uBest & 0xFFFFFFFFu);
            const Waiting w = aWaiting[--iWaiting];
            if (w.uPair < uBest) {
                uNode = w.uNode;
                break;
            }
        }
    }
}

}  // namespace tintorel::detail
