#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/palette_index.h"

namespace tintorel {
class cPalette;
}

namespace tintorel::detail {

// The nearest entry of a palette for every colour, the answer of cPalette::ClosestIndex, kept
// for one mapping run: made when the run starts and dropped when it ends, so a palette loaded
// afresh never meets answers of the one before. Any number of threads may ask at once; the
// palette must neither change nor go while the table lives.
//
// For a palette of at most 256 entries the answers are found the first time a colour of a
// cell of 16 x 16 x 16 colours is asked for, the whole cell at once, so that a picture of few
// colours fills few cells. They are kept by block of 8 x 8 x 8 colours: a block whose colours
// all have the same answer (most of them, in a palette of well-spread colours) points at one
// of 256 shared blocks of a single answer, any other block at 512 answers of its own. That
// keeps the part of the table a picture of many colours reads small enough to stay in the
// processor's caches. The answers live in a mapping of 18 MB of which at most 16.2 MB is ever
// touched, returned to the system with the table. A larger palette is asked each time, and
// one of a few hundred thousand entries or more keeps the answers found so far in a cache,
// which the many pixels of one colour a photograph has read instead of searching again. A
// table whose memory can't be had asks the palette each time instead.
class PaletteTable {
public:
    static constexpr std::int32_t kMaxTableEntries = 256;
    // A palette of this many entries holds, for most colours, one within a distance of 3, so
    // that most pixels pass nothing on and keep their colours, which then come again: the
    // cache pays. With fewer entries most pixels take on colours of their own.
    static constexpr std::int32_t kMinCachedEntries = 1 << 18;

    explicit PaletteTable(const cPalette& cPal);
    ~PaletteTable();
    PaletteTable(const PaletteTable&) = delete;
    PaletteTable& operator=(const PaletteTable&) = delete;

    bool HasTable() const { return m_pAnswers != nullptr; }
    bool HasCache() const { return !m_aCache.empty(); }

    // The position (from 0) of the entry nearest to uColour (a packColour value): the
    // palette's ClosestIndex less one. The palette has at least one entry.
    std::uint32_t Position(std::uint32_t uColour) {
        const std::uint32_t uBlock = m_aBlocks[blockOf(uColour)].load(std::memory_order_acquire);
        if (uBlock == kUnknown) [[unlikely]]
            return PositionOutsideTheTable(uColour);
        return m_pAnswers[uBlock * kBlockSize + placeInBlock(uColour)];
    }

    // Every entry's colour, by position, as packColour values.
    const std::vector<std::uint32_t>& Colours() const { return m_aColours; }

private:
    // A block's number: the top five bits of red, green and blue; and a colour's place in its
    // block: the low three bits of each.
    static std::uint32_t blockOf(std::uint32_t uColour) {
        return ((uColour >> 9) & 0x7C00u) | ((uColour >> 6) & 0x3E0u) | ((uColour >> 3) & 0x1Fu);
    }
    static std::uint32_t placeInBlock(std::uint32_t uColour) {
        return ((uColour >> 10) & 0x1C0u) | ((uColour >> 5) & 0x38u) | (uColour & 7u);
    }

    static constexpr std::uint32_t kBlocks = 32768, kBlockSize = 512, kCells = 4096;
    // A million slots, 8 MB: room for the colours of a large photograph.
    static constexpr int kCacheBits = 20;
    static constexpr std::size_t kCacheSlots = std::size_t{1} << kCacheBits;
    // One unused block, the blocks of a single answer, at most one block of its own for each
    // block of colours, in whole large pages.
    static constexpr std::size_t kHugePage = std::size_t{1} << 21;
    static constexpr std::size_t kAnswerBytes =
        (std::size_t{1 + kMaxTableEntries + kBlocks} * kBlockSize + kHugePage - 1) / kHugePage * kHugePage;
    // A block not yet filled: block 0 of the answers is never used.
    static constexpr std::uint32_t kUnknown = 0;
    enum : std::uint8_t { kCellUnknown, kCellFilling, kCellReady };

    std::uint32_t PositionOutsideTheTable(std::uint32_t uColour);
    std::uint32_t CachedSearch(std::uint32_t uColour);
    std::uint32_t Search(std::uint32_t uColour) const;
    void FillCell(std::uint32_t uCell);

    struct Unmap {
        void operator()(std::uint8_t* p) const;
    };
    static std::uint8_t* MapAnswers();

    const cPalette& m_cPal;
    std::vector<std::uint32_t> m_aColours;
    // The answers: one unused block, the 256 blocks of a single answer, then the blocks of
    // mixed answers in the order they were filled.
    std::unique_ptr<std::uint8_t[], Unmap> m_pAnswers;
    std::atomic<std::uint32_t> m_uMixedBlocks{0};
    void (*m_pFillCell)(const std::uint32_t* pColours, std::int32_t lCount, std::uint32_t uCell, std::uint8_t* pCell) = nullptr;
    // Per block, which block of m_pAnswers holds its answers, or kUnknown.
    std::atomic<std::uint16_t> m_aBlocks[kBlocks] = {};
    // Per cell, whether a thread has filled it, is filling it, or none has yet.
    std::atomic<std::uint8_t> m_aCells[kCells] = {};
    // For a palette of kMinCachedEntries or more: slot by colour (a hash of it), the last colour
    // answered there and its answer, (colour | 1 << 24) << 32 | position, or 0 while empty.
    std::vector<std::atomic<std::uint64_t>> m_aCache;
};

}  // namespace tintorel::detail
