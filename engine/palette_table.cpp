#include "engine/palette_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/cPalette.h"
#include "host/core/vector_dispatch.h"

namespace tintorel::detail {
namespace {

constexpr std::int32_t kCellSize = 16;

// An entry that may be nearest to some colour of a box, with its position in the palette.
struct Candidate {
    std::int16_t red, green, blue, position;
};

// How far a channel value lies from the levels lLow..lLow + lSize - 1: at least, and at most.
inline std::int32_t channelNear(std::int32_t v, std::int32_t lLow, std::int32_t lSize) {
    return std::max({0, lLow - v, v - (lLow + lSize - 1)});
}
inline std::int32_t channelFar(std::int32_t v, std::int32_t lLow, std::int32_t lSize) {
    return std::max(std::abs(v - lLow), std::abs(v - (lLow + lSize - 1)));
}

// The entries of aFrom (in ascending position) that can be nearest to some colour of the box
// of lSize[c] levels from lLow[c] on (red, green, blue), in the same order; aFrom holds all
// the nearest entries of every colour of the box. Let D be the smallest, over aFrom, of an
// entry's largest distance to any colour of the box: every colour of the box has its nearest
// entries within D, so an entry whose smallest distance to the box exceeds D is never one of
// them, and leaving it out changes no answer, ties included.
std::int32_t keepCandidates(const Candidate* aFrom, std::int32_t lCount, const std::int32_t (&lLow)[3],
                            const std::int32_t (&lSize)[3], Candidate* aTo) {
    std::int32_t lBound = INT32_MAX;
    for (std::int32_t k = 0; k < lCount; ++k) {
        const Candidate& c = aFrom[k];
        lBound = std::min(lBound, channelFar(c.red, lLow[0], lSize[0]) + channelFar(c.green, lLow[1], lSize[1]) +
                                      channelFar(c.blue, lLow[2], lSize[2]));
    }
    std::int32_t lKept = 0;
    for (std::int32_t k = 0; k < lCount; ++k) {
        const Candidate& c = aFrom[k];
        if (channelNear(c.red, lLow[0], lSize[0]) + channelNear(c.green, lLow[1], lSize[1]) +
                channelNear(c.blue, lLow[2], lSize[2]) <=
            lBound)
            aTo[lKept++] = c;
    }
    return lKept;
}

using Lanes = std::int16_t __attribute__((vector_size(32)));
using Bytes = std::uint8_t __attribute__((vector_size(16)));

// Sixteen colours of one red and green level and blue levels lBlue..lBlue + 15: the first
// candidate with the smallest distance, for all sixteen at once. The candidates come in
// ascending position and only a strictly smaller distance replaces the best so far, so each
// colour gets the lowest position among its nearest entries, as a scan of every entry gives.
TINTOREL_ALWAYS_INLINE void fillLine(const Candidate* aCandidates, std::int32_t lCount, std::int16_t iRed,
                                     std::int16_t iGreen, std::int16_t iBlue, std::uint8_t* pOut) {
    const Lanes blue = Lanes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} + iBlue;
    Lanes best = Lanes{} + 0x7FFF, position = Lanes{};
    for (std::int32_t k = 0; k < lCount; ++k) {
        const Candidate& c = aCandidates[k];
        const std::int16_t iRedGreen = static_cast<std::int16_t>(std::abs(iRed - c.red) + std::abs(iGreen - c.green));
        const Lanes diff = blue - c.blue;
        const Lanes distance = (diff < 0 ? -diff : diff) + iRedGreen;
        const Lanes closer = distance < best;
        best = closer ? distance : best;
        position = closer ? Lanes{} + c.position : position;
    }
    const Bytes out = __builtin_convertvector(position, Bytes);
    std::memcpy(pOut, &out, sizeof out);
}

// A whole cell into pCell, red level by green level by blue level (16 x 16 x 16 bytes), in
// boxes of 4 x 4 x 16 colours (red, green, blue) that narrow the cell's candidates further.
TINTOREL_ALWAYS_INLINE void fillCellWith(const std::uint32_t* pColours, std::int32_t lCount, std::uint32_t uCell,
                                         std::uint8_t* pCell) {
    Candidate aAll[PaletteTable::kMaxTableEntries], aCell[PaletteTable::kMaxTableEntries],
        aBox[PaletteTable::kMaxTableEntries];
    for (std::int32_t k = 0; k < lCount; ++k) {
        const std::uint32_t u = pColours[k];
        aAll[k] = {static_cast<std::int16_t>(u >> 16), static_cast<std::int16_t>((u >> 8) & 0xFF),
                   static_cast<std::int16_t>(u & 0xFF), static_cast<std::int16_t>(k)};
    }
    const std::int32_t lRed = static_cast<std::int32_t>(uCell >> 8) * kCellSize;
    const std::int32_t lGreen = static_cast<std::int32_t>((uCell >> 4) & 15) * kCellSize;
    const std::int32_t lBlue = static_cast<std::int32_t>(uCell & 15) * kCellSize;
    const std::int32_t lInCell = keepCandidates(aAll, lCount, {lRed, lGreen, lBlue}, {kCellSize, kCellSize, kCellSize}, aCell);
    constexpr std::int32_t kBox = 4;
    for (std::int32_t r0 = lRed; r0 < lRed + kCellSize; r0 += kBox)
        for (std::int32_t g0 = lGreen; g0 < lGreen + kCellSize; g0 += kBox) {
            const std::int32_t lInBox = keepCandidates(aCell, lInCell, {r0, g0, lBlue}, {kBox, kBox, kCellSize}, aBox);
            for (std::int32_t r = r0; r < r0 + kBox; ++r)
                for (std::int32_t g = g0; g < g0 + kBox; ++g)
                    fillLine(aBox, lInBox, static_cast<std::int16_t>(r), static_cast<std::int16_t>(g),
                             static_cast<std::int16_t>(lBlue), pCell + ((r - lRed) << 8 | (g - lGreen) << 4));
        }
}

using FillCell = void (*)(const std::uint32_t*, std::int32_t, std::uint32_t, std::uint8_t*);

}  // namespace

void PaletteTable::Unmap::operator()(std::uint8_t* p) const { munmap(p, kAnswerBytes); }

// Mapped from the system rather than taken from the heap, so that the memory goes back when
// the run ends, and placed on a large-page boundary, so that where the system grants large
// pages a lookup rarely misses in the address translation.
std::uint8_t* PaletteTable::MapAnswers() {
    void* p = mmap(nullptr, kAnswerBytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    std::uint8_t* pStart = static_cast<std::uint8_t*>(p);
    const std::size_t uHead = (kHugePage - reinterpret_cast<std::uintptr_t>(p) % kHugePage) % kHugePage;
    if (uHead > 0) munmap(pStart, uHead);
    munmap(pStart + uHead + kAnswerBytes, kHugePage - uHead);
    madvise(pStart + uHead, kAnswerBytes, MADV_HUGEPAGE);
    return pStart + uHead;
}

PaletteTable::PaletteTable(const cPalette& cPal) : m_cPal(cPal) {
    m_aColours.reserve(static_cast<std::size_t>(cPal.Count()));
    for (std::int32_t i = 1; i <= cPal.Count(); ++i)
        m_aColours.push_back(packColour(static_cast<std::uint32_t>(cPal.Red(i)), static_cast<std::uint32_t>(cPal.Green(i)),
                                        static_cast<std::uint32_t>(cPal.Blue(i))));
    if (cPal.Count() >= kMinCachedEntries) m_aCache = std::vector<std::atomic<std::uint64_t>>(kCacheSlots);
    if (cPal.Count() < 1 || cPal.Count() > kMaxTableEntries) return;
    m_pAnswers.reset(MapAnswers());
    if (!m_pAnswers) return;
    // The rest stays untouched until a cell is filled: only filled blocks are read.
    for (std::int32_t k = 0; k < cPal.Count(); ++k)
        std::memset(m_pAnswers.get() + std::size_t(1 + k) * kBlockSize, k, kBlockSize);
    m_pFillCell = TargetCopies<fillCellWith>::For(ActiveVectorTarget());
}

PaletteTable::~PaletteTable() = default;

std::uint32_t PaletteTable::Search(std::uint32_t uColour) const {
    return static_cast<std::uint32_t>(m_cPal.ClosestIndex(static_cast<std::int32_t>(uColour >> 16),
                                                          static_cast<std::int32_t>((uColour >> 8) & 0xFF),
                                                          static_cast<std::int32_t>(uColour & 0xFF)) - 1);
}

// A slot holds whole answers, so threads that write one slot at once leave one of theirs.
std::uint32_t PaletteTable::CachedSearch(std::uint32_t uColour) {
    const std::uint64_t uTag = std::uint64_t{uColour | 1u << 24} << 32;
    std::atomic<std::uint64_t>& slot = m_aCache[(uColour * 0x9E3779B1u) >> (32 - kCacheBits)];
    const std::uint64_t uHeld = slot.load(std::memory_order_relaxed);
    if ((uHeld & ~std::uint64_t{0xFFFFFFFFu}) == uTag) return static_cast<std::uint32_t>(uHeld);
    const std::uint32_t uPosition = Search(uColour);
    slot.store(uTag | uPosition, std::memory_order_relaxed);
    return uPosition;
}

// The first thread to ask for a colour of a cell fills the cell; one that asks while another
// fills it searches the palette instead of waiting.
std::uint32_t PaletteTable::PositionOutsideTheTable(std::uint32_t uColour) {
    if (!m_pAnswers) return m_aCache.empty() ? Search(uColour) : CachedSearch(uColour);
    const std::uint32_t uCell = ((uColour >> 12) & 0xF00u) | ((uColour >> 8) & 0xF0u) | ((uColour >> 4) & 0xFu);
    std::uint8_t uState = kCellUnknown;
    if (m_aCells[uCell].compare_exchange_strong(uState, kCellFilling, std::memory_order_acq_rel, std::memory_order_acquire)) {
        FillCell(uCell);
        m_aCells[uCell].store(kCellReady, std::memory_order_release);
        uState = kCellReady;
    }
    if (uState != kCellReady) return Search(uColour);
    return m_pAnswers[m_aBlocks[blockOf(uColour)].load(std::memory_order_acquire) * kBlockSize + placeInBlock(uColour)];
}

// The cell's eight blocks: each either one of the shared blocks of a single answer or a
// block of its own, published once its answers are in place.
void PaletteTable::FillCell(std::uint32_t uCell) {
    alignas(64) std::uint8_t aCell[kCellSize * kCellSize * kCellSize];
    m_pFillCell(m_aColours.data(), static_cast<std::int32_t>(m_aColours.size()), uCell, aCell);
    const std::uint32_t uRed = (uCell >> 8) * 2, uGreen = ((uCell >> 4) & 15) * 2, uBlue = (uCell & 15) * 2;
    for (std::uint32_t uPart = 0; uPart < 8; ++uPart) {
        const std::uint32_t dr = uPart >> 2, dg = (uPart >> 1) & 1, db = uPart & 1;
        alignas(64) std::uint8_t aBlock[kBlockSize];
        for (std::uint32_t r = 0; r < 8; ++r)
            for (std::uint32_t g = 0; g < 8; ++g)
                std::memcpy(aBlock + (r << 6 | g << 3), aCell + ((dr * 8 + r) << 8 | (dg * 8 + g) << 4 | db * 8), 8);
        const bool bSingle = std::all_of(aBlock, aBlock + kBlockSize, [&](std::uint8_t u) { return u == aBlock[0]; });
        std::uint32_t uAnswers = 1 + std::uint32_t{aBlock[0]};
        if (!bSingle) {
            uAnswers = 1 + kMaxTableEntries + m_uMixedBlocks.fetch_add(1, std::memory_order_relaxed);
            std::memcpy(m_pAnswers.get() + std::size_t{uAnswers} * kBlockSize, aBlock, kBlockSize);
        }
        m_aBlocks[(uRed + dr) << 10 | (uGreen + dg) << 5 | (uBlue + db)].store(static_cast<std::uint16_t>(uAnswers), std::memory_order_release);
    }
}

}  // namespace tintorel::detail
