#include "engine/palette_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

namespace tintorel::detail {
namespace {

// Enough entries that the tree's nodes stay few and near each other in memory, few enough
// that a leaf is scanned in a few steps.
constexpr std::uint32_t kLeafSize = 32;
// Entries a leaf's scan takes at once, and so may read past the last one.
constexpr std::uint32_t kScanStep = 8;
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
    const auto& a = kZOrder.aToPlace;
    return a[0][uColour & 0xFFu] | a[1][(uColour >> 8) & 0xFFu] | a[2][(uColour >> 16) & 0xFFu];
}

std::uint32_t colourOfZOrder(std::uint32_t uPlace) {
    const auto& a = kZOrder.aToColour;
    return a[0][uPlace & 0xFFu] | a[1][(uPlace >> 8) & 0xFFu] | a[2][(uPlace >> 16) & 0xFFu];
}

// The colour as bytes, for the byte arithmetic of the search: where a box's low channels are
// (bytes 0..2, the rest 255), where its high ones are (bytes 3..5, the rest 0), and as a
// packColour value in every 32-bit lane.
struct SearchColour {
    __m128i againstLow, againstHigh, lanes;
};

SearchColour searchColour(std::int32_t lRed, std::int32_t lGreen, std::int32_t lBlue) {
    const auto r = static_cast<char>(lRed), g = static_cast<char>(lGreen), b = static_cast<char>(lBlue);
    return {_mm_setr_epi8(r, g, b, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
            _mm_setr_epi8(0, 0, 0, r, g, b, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
            _mm_set1_epi32(static_cast<int>(packColour(static_cast<std::uint32_t>(lRed), static_cast<std::uint32_t>(lGreen),
                                                       static_cast<std::uint32_t>(lBlue))))};
}

// The distance from a colour to a box given as 16 bytes whose first six are its low and high
// channels: how far each low channel lies above the colour's and the colour's above each high
// one, at least 0, summed; every other byte comes out 0.
inline std::uint32_t boxDistance(__m128i box, const SearchColour& colour) {
    const __m128i gaps = _mm_or_si128(_mm_subs_epu8(box, colour.againstLow), _mm_subs_epu8(colour.againstHigh, box));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_sad_epu8(gaps, _mm_setzero_si128())));
}

// For uCount (1..32) packColour values from pColours on, which are read kScanStep at a time,
// the smallest key distance << 5 | place among them, 16 bits each (at most 765 << 5 | 31);
// places past uCount are read but never the smallest.
inline std::uint32_t smallestKey(const std::uint32_t* pColours, std::uint32_t uCount, const SearchColour& colour) {
    const __m128i channel = _mm_set1_epi32(0xFF), none = _mm_set1_epi32(0x7FFF), count = _mm_set1_epi32(static_cast<int>(uCount));
    __m128i place = _mm_setr_epi32(0, 1, 2, 3), keys = _mm_set1_epi16(0x7FFF);
    for (std::uint32_t k = 0; k < uCount; k += kScanStep) {
        __m128i aKeys[2];
        for (int h = 0; h < 2; ++h) {
            const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pColours + k + 4 * h));
            const __m128i gaps = _mm_or_si128(_mm_subs_epu8(entries, colour.lanes), _mm_subs_epu8(colour.lanes, entries));
            const __m128i lowTwo = _mm_add_epi32(_mm_and_si128(gaps, channel), _mm_and_si128(_mm_srli_epi32(gaps, 8), channel));
            const __m128i distance = _mm_add_epi32(lowTwo, _mm_srli_epi32(gaps, 16));
            const __m128i key = _mm_or_si128(_mm_slli_epi32(distance, 5), place);
            const __m128i inLeaf = _mm_cmplt_epi32(place, count);
            aKeys[h] = _mm_or_si128(_mm_and_si128(inLeaf, key), _mm_andnot_si128(inLeaf, none));
            place = _mm_add_epi32(place, _mm_set1_epi32(4));
        }
        keys = _mm_min_epi16(keys, _mm_packs_epi32(aKeys[0], aKeys[1]));
    }
    keys = _mm_min_epi16(keys, _mm_shuffle_epi32(keys, _MM_SHUFFLE(1, 0, 3, 2)));
    keys = _mm_min_epi16(keys, _mm_shuffle_epi32(keys, _MM_SHUFFLE(2, 3, 0, 1)));
    keys = _mm_min_epi16(keys, _mm_shufflelo_epi16(keys, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(keys)) & 0xFFFFu;
}

}  // namespace

// The entries in Z-order, by a stable radix sort of the colours' places; of each colour only
// the first entry (the lowest position) stays.
PaletteIndex::PaletteIndex(const std::vector<std::uint32_t>& aColours) {
    if (aColours.empty()) return;
    std::vector<Item> aFrom(aColours.size()), aTo(aColours.size());
    for (std::size_t i = 0; i < aColours.size(); ++i)
        aFrom[i] = {zOrderOf(aColours[i]), static_cast<std::uint32_t>(i)};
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
    aFrom = {};
    m_aNodes.reserve(4 * (aTo.size() / kLeafSize + 1));
    m_cRoot = Build(aTo, 0, static_cast<std::uint32_t>(aTo.size()), 23);
    // Colours back from their places, for the search, and room for a scan that reads a few
    // past the last leaf.
    m_aColours.reserve(aTo.size() + kScanStep);
    m_aPositions.reserve(aTo.size());
    for (const Item& item : aTo) {
        m_aColours.push_back(colourOfZOrder(item.uColour));
        m_aPositions.push_back(item.uPosition);
    }
    m_aColours.resize(aTo.size() + kScanStep);
}

// The part of the tree over the entries aItems[uBegin, uEnd), whose places share the bits
// above iBit: a leaf of them if they are few enough, otherwise a node split where the first of
// them has bit iBit set, skipping the bits on which they all agree. Its box and lowest
// position come from its children, or for a leaf from its entries, which it keeps in the
// order of their positions.
PaletteIndex::Part PaletteIndex::Build(std::vector<Item>& aItems, std::uint32_t uBegin, std::uint32_t uEnd, int iBit) {
    if (uEnd - uBegin <= kLeafSize) {
        std::sort(aItems.begin() + uBegin, aItems.begin() + uEnd,
                  [](const Item& a, const Item& b) { return a.uPosition < b.uPosition; });
        Part leaf{{255, 255, 255}, {0, 0, 0}, static_cast<std::uint16_t>(uEnd - uBegin), aItems[uBegin].uPosition, uBegin};
        for (std::uint32_t k = uBegin; k < uEnd; ++k) {
            const std::uint32_t uColour = colourOfZOrder(aItems[k].uColour);
            for (int c = 0; c < 3; ++c) {
                const auto v = static_cast<std::uint8_t>(channelOf(uColour, c));
                leaf.aLow[c] = std::min(leaf.aLow[c], v);
                leaf.aHigh[c] = std::max(leaf.aHigh[c], v);
            }
        }
        return leaf;
    }
    // Distinct places differ in some bit, so some bit splits the entries in two.
    std::uint32_t uMiddle = uBegin;
    for (;; --iBit) {
        const std::uint32_t uBit = 1u << iBit;
        const auto pFirstSet = std::partition_point(aItems.begin() + uBegin, aItems.begin() + uEnd,
                                                    [uBit](const Item& item) { return (item.uColour & uBit) == 0; });
        uMiddle = static_cast<std::uint32_t>(pFirstSet - aItems.begin());
        if (uMiddle != uBegin && uMiddle != uEnd) break;
    }
    const std::uint32_t uNode = static_cast<std::uint32_t>(m_aNodes.size());
    m_aNodes.emplace_back();
    const Part a = Build(aItems, uBegin, uMiddle, iBit - 1), b = Build(aItems, uMiddle, uEnd, iBit - 1);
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
    if (m_aPositions.empty()) return -1;
    const SearchColour colour = searchColour(lRed, lGreen, lBlue);
    auto lowestPair = [&colour](const Part& p) {
        static_assert(sizeof(Part) == 16 && offsetof(Part, aHigh) == 3);
        __m128i box;
        std::memcpy(&box, &p, sizeof box);
        return std::uint64_t{boxDistance(box, colour)} << 32 | p.uLowestPosition;
    };
    std::uint64_t uBest = UINT64_MAX;
    // A leaf keeps its entries in the order of their positions, so its smallest key is its
    // answer.
    auto scan = [&](const Part& leaf) {
        static_assert(kLeafSize <= 32);
        const std::uint32_t uKey = smallestKey(m_aColours.data() + leaf.uLink, leaf.uCount, colour);
        uBest = std::min(uBest, std::uint64_t{uKey >> 5} << 32 | m_aPositions[leaf.uLink + (uKey & 31u)]);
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
            const std::uint64_t uFirst = lowestPair(n.aChildren[0]), uSecond = lowestPair(n.aChildren[1]);
            const bool bSecondNearer = uSecond < uFirst;
            const std::uint64_t uNearPair = bSecondNearer ? uSecond : uFirst;
            const std::uint64_t uFarPair = bSecondNearer ? uFirst : uSecond;
            // Written either way, kept only when it may do better: no branch to mispredict.
            aWaiting[iWaiting] = {uFarPair, &n.aChildren[bSecondNearer ? 0 : 1]};
            iWaiting += uFarPair < uBest ? 1 : 0;
            if (uNearPair >= uBest) break;
            const Part& near = n.aChildren[bSecondNearer ? 1 : 0];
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
