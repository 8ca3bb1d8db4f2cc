// Uniform noise added to every channel, in place.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include <immintrin.h>

#include "engine/tone_worker.h"
#include "host/core/random.h"
#include "host/core/vector_dispatch.h"
#include "host/core/vector_types.h"

// The vector helpers below are always inlined: no call uses the vector calling convention.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tintorel {

namespace {

using detail::F64x4;
using detail::I32x4;
using detail::I64x4;
using detail::I8x32;
using detail::U16x16;
using detail::U32x8;
using detail::U64x4;
using detail::U8x32;

// Draws per pixel: one to decide whether the pixel is changed (random mode), then one each
// for blue, green and red. Draw k of pixel (x, r) is number ((r x W) + x) x 4 + k of the
// call's stream, so the picture doesn't depend on how the columns are split.
constexpr std::uint64_t kDrawsPerPixel = 4;

struct Noise {
    host::RandomStream cRandom;
    double dPercent, dRange, dHalf;
    bool bRandom;
    // The whole-number form of the same noise (see noiseBlock), for ranges of at most 128 either
    // way: the range, 2^23 - half x 2^24, and the least bits of a draw that change a
    // pixel in random mode, all modulo 2^32; the blocks that go through noisePixel.
    std::uint32_t uRange, uBias, uChangeFrom;
    const std::uint32_t* pHalfway;
    std::size_t uHalfways;
};

// One pixel, the plain way: the reference.
inline void noisePixel(const Noise& n, std::uint8_t* p, std::uint64_t uDraw) {
    // The pixel is changed only when lPercent < u x 100: with 20, about 80 percent are.
    if (n.bRandom && !(n.dPercent < static_cast<double>(n.cRandom.UniformAt(uDraw)) * 100.0)) return;
    for (std::uint64_t c = 0; c < 3; ++c) {
        const double dValue = (static_cast<double>(p[c]) - n.dHalf) + static_cast<double>(n.cRandom.UniformAt(uDraw + 1 + c)) * n.dRange;
        p[c] = detail::roundToByte(dValue);
    }
}


// ---- Ranges up to 128 either way (percentages -100..100): whole numbers, 32 pixels at a time.
//
// u is b x 2^-24 with b the draw's top 24 bits, so noisePixel's double arithmetic is exact: the
// new value is p + (b x range - half x 2^24) / 2^24, rounded half to even and clamped to 0..255.
// With r = b x range + 2^23 - half x 2^24 modulo 2^32, r's top byte is the offset rounded half
// up, -64..64 as a signed byte (|b x range| is below 2^31). Half up and half to even differ only
// when r's low 24 bits are all 0, that is when b x range = 2^23 modulo 2^24; the few blocks with
// such a draw are found before the picture is walked (see halfwayBlocks) and go through
// noisePixel. In random mode lPercent < u x 100 (exact as well) holds just when
// b > lPercent x 2^24 / 100, that is when the draw's 32 bits are at least uChangeFrom.
//
// A block is 32 pixels whose first draw is a multiple of 128, so the draws of the block differ
// from its first only in the low 7 bits: the steps of the two hash rounds that don't depend on
// those bits are done once per block (see BlockKeys). Its 96 bytes are three chunks of 32 bytes;
// vector v of chunk q holds in lane i the draw of byte 32q + 4i + v, so that four vectors fill
// the chunk's lanes byte by byte.
constexpr std::int32_t kBlockPixels = 32;
constexpr std::int32_t kBlockBytes = 3 * kBlockPixels;
constexpr std::uint64_t kBlockDraws = kDrawsPerPixel * kBlockPixels;

struct BlockLayout {
    std::uint32_t uChannelDraw[3][4][8];  // [chunk][byte in lane][lane]: the byte's draw within the block
    std::uint32_t uPixelDraw[3][2][8];    // [chunk][first or second pixel of the lane's bytes][lane]: its first draw
    std::uint32_t uFirstPixelBytes[3][8]; // [chunk][lane]: 0xFF in each byte of the lane's first pixel
};

constexpr BlockLayout makeBlockLayout() {
    BlockLayout t{};
    for (std::uint32_t q = 0; q < 3; ++q)
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::uint32_t uFirstByte = 32 * q + 4 * i, uFirstPixel = uFirstByte / 3;
            t.uPixelDraw[q][0][i] = kDrawsPerPixel * uFirstPixel;
            t.uPixelDraw[q][1][i] = kDrawsPerPixel * (uFirstPixel + 1);
            for (std::uint32_t v = 0; v < 4; ++v) {
                const std::uint32_t j = uFirstByte + v;
                t.uChannelDraw[q][v][i] = kDrawsPerPixel * (j / 3) + 1 + j % 3;
                if (j / 3 == uFirstPixel) t.uFirstPixelBytes[q][i] |= 0xFFu << (8 * v);
            }
        }
    return t;
}
constexpr BlockLayout kLayout = makeBlockLayout();

TINTOREL_ALWAYS_INLINE U32x8 load8(const std::uint32_t (&aLanes)[8]) {
    U32x8 v;
    std::memcpy(&v, aLanes, sizeof v);
    return v;
}

// host::Hash32's multipliers.
constexpr std::uint32_t kHashMul1 = 0x7FEB352Du, kHashMul2 = 0x846CA68Bu;

// host::Hash32 in eight lanes (a copy of it here: host's Hash32 is not always inlined, and a
// vector instance of it would take vectors across a call built for another target).
TINTOREL_ALWAYS_INLINE U32x8 hash8(const U32x8& uIn) {
    U32x8 x = uIn;
    x ^= x >> 16;
    x *= kHashMul1;
    x ^= x >> 15;
    x *= kHashMul2;
    x ^= x >> 16;
    return x;
}

// The inverse of an odd number modulo 2^32 (Newton's iteration, each step doubling the bits).
constexpr std::uint32_t inverseModulo(std::uint32_t a) {
    std::uint32_t x = a;  // right in the low 3 bits
    for (int i = 0; i < 4; ++i) x *= 2 - a * x;
    return x;
}
constexpr std::uint32_t kUnhashMul1 = inverseModulo(kHashMul1), kUnhashMul2 = inverseModulo(kHashMul2);

// host::Hash32 undone step by step, on one number or on eight (always inlined, like every
// helper here that handles vectors): x ^= x >> 16 is its own inverse, x ^= x >> 15 is undone
// by x ^= (x >> 15) ^ (x >> 30).
template <class T>
TINTOREL_ALWAYS_INLINE constexpr T unhash32(const T& uIn) {
    T x = uIn;
    x ^= x >> 16;
    x *= kUnhashMul2;
    x ^= (x >> 15) ^ (x >> 30);
    x *= kUnhashMul1;
    x ^= x >> 16;
    return x;
}
static_assert(unhash32(host::Hash32(0x2545F491u)) == 0x2545F491u && unhash32(host::Hash32(0xFFFFFFFFu)) == 0xFFFFFFFFu);

// Appends to aBlocks the blocks of the counters whose lane of uKeep is set.
TINTOREL_ALWAYS_INLINE void appendBlocks(std::vector<std::uint32_t>& aBlocks, const U32x8& uCounters, const U32x8& uKeep) {
    const U64x4 uAny = (U64x4)uKeep;
    if ((uAny[0] | uAny[1] | uAny[2] | uAny[3]) == 0) return;
    for (int i = 0; i < 8; ++i)
        if (uKeep[i] != 0) aBlocks.push_back(static_cast<std::uint32_t>(uCounters[i] / kBlockDraws));
}

// The blocks (first draw / 128), in order, holding a channel draw below uDraws whose value falls
// exactly halfway between two bytes; lRange is not 0. With range = 2^s x odd,
// b x range = 2^23 modulo 2^24 just when b = 2^(23 - s) modulo 2^(24 - s): 2^s values of b,
// 2^s x 256 of the draw's bits, each the bits of one counter (BitsAt is one-to-one). Whichever
// are fewer, those counters or the picture's, are looked at, eight at a time. Every counter is
// below 2^32 (high half 0).
TINTOREL_ALWAYS_INLINE std::vector<std::uint32_t> halfwayBlocks(const host::RandomStream& cRandom, std::int64_t lRange,
                                                                std::uint64_t uDraws) {
    std::vector<std::uint32_t> aBlocks;
    const int s = std::countr_zero(static_cast<std::uint64_t>(lRange < 0 ? -lRange : lRange));
    const auto uLast = static_cast<std::uint32_t>(uDraws - 1);
    const auto uChannels = static_cast<std::uint32_t>(kDrawsPerPixel - 1);  // a counter's draw within its pixel
    const U32x8 uLanes = {0, 1, 2, 3, 4, 5, 6, 7};
    if (uDraws < (256u << s)) {
        for (std::uint32_t k = 0; k < uDraws; k += 8) {
            const U32x8 uCounters = k + uLanes;
            const U32x8 uScaled = (hash8(hash8(uCounters ^ cRandom.KeyLow()) ^ cRandom.KeyHigh()) >> 8) * static_cast<std::uint32_t>(lRange);
            appendBlocks(aBlocks, uCounters,
                         (U32x8)((uCounters <= uLast) & ((uCounters & uChannels) != 0) & ((uScaled & 0xFFFFFFu) == 0x800000u)));
        }
    } else {
        for (std::uint32_t k = 0; k < (256u << s); k += 8) {
            // For number j x 256 + l: the bits (b << 8) | l, b's top s bits being j, then the half.
            const U32x8 uNumbers = k + uLanes;
            const U32x8 uBits = (((uNumbers >> 8) << (31 - s)) << 1) | (0x80000000u >> s) | (uNumbers & 255u);
            const U32x8 uCounters = unhash32(unhash32(uBits) ^ cRandom.KeyHigh()) ^ cRandom.KeyLow();
            appendBlocks(aBlocks, uCounters, (U32x8)((uCounters <= uLast) & ((uCounters & uChannels) != 0)));
        }
    }
    std::sort(aBlocks.begin(), aBlocks.end());
    aBlocks.erase(std::unique(aBlocks.begin(), aBlocks.end()), aBlocks.end());
    return aBlocks;
}

// What the draws of one block share. BitsAt(c) is Hash32(Hash32(c ^ KeyLow) ^ high), high being
// the counter's high half plus KeyHigh. With c = block + offset (offset below 128) the first
// x ^= x >> 16 gives first ^ offset, and its product with the first multiplier is
// (first & ~127) x kHashMul1 + ((first & 127) ^ offset) x kHashMul1. The first round's last
// x ^= x >> 16, the ^ high and the second round's first x ^= x >> 16 together are x ^ second.
struct BlockKeys {
    std::uint32_t uFirstProduct, uFirstLow, uSecond;
};

// The same holds for any run of draws that starts at a multiple of a power of two up to 2^16,
// uOffsets (one less than it) taking the place of 127.
TINTOREL_ALWAYS_INLINE BlockKeys blockKeys(const host::RandomStream& cRandom, std::uint64_t uBlockDraw,
                                           std::uint32_t uOffsets = kBlockDraws - 1) {
    const std::uint32_t uLow = static_cast<std::uint32_t>(uBlockDraw) ^ cRandom.KeyLow();
    const std::uint32_t uHigh = static_cast<std::uint32_t>(uBlockDraw >> 32) + cRandom.KeyHigh();
    const std::uint32_t uFirst = uLow ^ (uLow >> 16);
    return {(uFirst & ~uOffsets) * kHashMul1, uFirst & uOffsets, uHigh ^ (uHigh >> 16)};
}

// ((first & 127) ^ offset) x kHashMul1 for every offset of the layout. first & 127 changes only
// every 2^16 draws (512 blocks), so a run makes these again only when it does.
struct OffsetProducts {
    std::uint32_t uFirstLow = ~0u;  // none yet: first & 127 is below 128
    U32x8 aChannel[3][4] = {}, aPixel[3][2] = {};
};

template <bool bRandom>
TINTOREL_ALWAYS_INLINE void updateOffsetProducts(OffsetProducts& t, std::uint32_t uFirstLow) {
    if (t.uFirstLow == uFirstLow) return;
    t.uFirstLow = uFirstLow;
    for (int q = 0; q < 3; ++q) {
        for (int v = 0; v < 4; ++v) t.aChannel[q][v] = (uFirstLow ^ load8(kLayout.uChannelDraw[q][v])) * kHashMul1;
        if constexpr (bRandom)
            for (int s = 0; s < 2; ++s) t.aPixel[q][s] = (uFirstLow ^ load8(kLayout.uPixelDraw[q][s])) * kHashMul1;
    }
}

// BitsAt for the eight draws whose offset products are uOffsetProducts.
template <class V>
TINTOREL_ALWAYS_INLINE V bitsOf(const BlockKeys& k, const V& uOffsetProducts) {
    V x = k.uFirstProduct + uOffsetProducts;
    x ^= x >> 15;
    x *= kHashMul2;
    x ^= k.uSecond;
    x *= kHashMul1;
    x ^= x >> 15;
    x *= kHashMul2;
    return x ^ (x >> 16);
}

// The noise on the block's 96 bytes at p, none of whose values falls halfway.
template <bool bRandom>
TINTOREL_ALWAYS_INLINE void noiseBlock(const Noise& n, OffsetProducts& t, std::uint8_t* __restrict p, std::uint64_t uBlockDraw) {
    const BlockKeys k = blockKeys(n.cRandom, uBlockDraw);
    updateOffsetProducts<bRandom>(t, k.uFirstLow);
    for (int q = 0; q < 3; ++q) {
        U32x8 r[4];
        for (int v = 0; v < 4; ++v) r[v] = (bitsOf(k, t.aChannel[q][v]) >> 8) * n.uRange + n.uBias;
        // The four top bytes into the lanes' four bytes: in 16-bit halves, a takes r0's high
        // half and r2's, b r1's and r3's; the even bytes come from a moved down, the odd from b.
        const U16x16 a = __builtin_shufflevector((U16x16)(r[0] >> 16), (U16x16)r[2], 0, 17, 2, 19, 4, 21, 6, 23, 8, 25, 10, 27, 12, 29, 14, 31);
        const U16x16 b = __builtin_shufflevector((U16x16)(r[1] >> 16), (U16x16)r[3], 0, 17, 2, 19, 4, 21, 6, 23, 8, 25, 10, 27, 12, 29, 14, 31);
        const I8x32 o = (I8x32)((U8x32)(U16x16{} + 0xFF00) != 0 ? (U8x32)b : (U8x32)(a >> 8));
        // p + o clamped to 0..255 is min(max(p, lowest), highest) + o, where, with
        // m = max(o, 0), lowest = m - o (that is max(-o, 0)) and highest = 255 - m keep the sum
        // in range.
        const U8x32 m = (U8x32)(o > 0 ? o : I8x32{});
        U8x32 before;
        std::memcpy(&before, p + 32 * q, sizeof before);
        const U8x32 lowest = m - (U8x32)o, highest = ~m;
        const U8x32 raised = before > lowest ? before : lowest;
        U8x32 after = (raised < highest ? raised : highest) + (U8x32)o;
        if constexpr (bRandom) {
            const U32x8 uFirst = (U32x8)(bitsOf(k, t.aPixel[q][0]) >= n.uChangeFrom);
            const U32x8 uSecond = (U32x8)(bitsOf(k, t.aPixel[q][1]) >= n.uChangeFrom);
            const U8x32 change = (U8x32)load8(kLayout.uFirstPixelBytes[q]) != 0 ? (U8x32)uFirst : (U8x32)uSecond;
            after = change != 0 ? after : before;
        }
        std::memcpy(p + 32 * q, &after, sizeof after);
    }
}

// ---- AVX-512: two blocks (64 pixels, 192 bytes, 256 draws from a multiple of 256) at a time,
// sixteen draws a vector. Its bytes are three chunks of 64; vector v of chunk q holds in lane i
// the draw of byte 64q + 2w + (v >= 2), w = i + 16 x (v is odd): the high 16-bit halves of
// vectors 0 and 1 give the chunk's even bytes, those of 2 and 3 its odd ones. In random mode,
// lane i of the two pixel vectors of chunk q holds the first draw of the first (second) pixel
// of bytes 64q + 4i .. 64q + 4i + 3, as for blocks.
using U32x16 = std::uint32_t __attribute__((vector_size(64)));
using U16x32 = std::uint16_t __attribute__((vector_size(64)));
using I8x64 = std::int8_t __attribute__((vector_size(64)));
using detail::U8x64;
constexpr std::int32_t kPairPixels = 2 * kBlockPixels;
constexpr std::uint64_t kPairDraws = 2 * kBlockDraws;

struct PairLayout {
    std::uint32_t uChannelDraw[3][4][16];  // [chunk][vector][lane]: the draw within the pair
    std::uint32_t uPixelDraw[3][2][16];    // [chunk][first or second pixel of the lane's bytes][lane]
    std::uint32_t uFirstPixelBytes[3][16]; // [chunk][lane]: 0xFF in each byte of the lane's first pixel
};

constexpr PairLayout makePairLayout() {
    PairLayout t{};
    for (std::uint32_t q = 0; q < 3; ++q) {
        for (std::uint32_t v = 0; v < 4; ++v)
            for (std::uint32_t i = 0; i < 16; ++i) {
                const std::uint32_t j = 64 * q + 2 * (i + 16 * (v % 2)) + v / 2;
                t.uChannelDraw[q][v][i] = kDrawsPerPixel * (j / 3) + 1 + j % 3;
            }
        for (std::uint32_t i = 0; i < 16; ++i) {
            const std::uint32_t uFirstByte = 64 * q + 4 * i, uFirstPixel = uFirstByte / 3;
            t.uPixelDraw[q][0][i] = kDrawsPerPixel * uFirstPixel;
            t.uPixelDraw[q][1][i] = kDrawsPerPixel * (uFirstPixel + 1);
            for (std::uint32_t b = 0; b < 4; ++b)
                if ((uFirstByte + b) / 3 == uFirstPixel) t.uFirstPixelBytes[q][i] |= 0xFFu << (8 * b);
        }
    }
    return t;
}
constexpr PairLayout kPairLayout = makePairLayout();

// bitsOf for sixteen draws.
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE U32x16 bitsOf(const BlockKeys& k, const U32x16& uOffsetProducts) {
    U32x16 x = k.uFirstProduct + uOffsetProducts;
    x ^= x >> 15;
    x *= kHashMul2;
    x ^= k.uSecond;
    x *= kHashMul1;
    x ^= x >> 15;
    x *= kHashMul2;
    return x ^ (x >> 16);
}

// The sixteen-lane helpers carry the AVX-512 target themselves: a 512-bit vector may only
// cross a function boundary built for it.
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE U32x16 load16(const std::uint32_t (&aLanes)[16]) {
    U32x16 v;
    std::memcpy(&v, aLanes, sizeof v);
    return v;
}

// The pair's offset products, as OffsetProducts for blocks (first & 255 changes every 2^16 draws).
struct PairProducts {
    std::uint32_t uFirstLow = ~0u;
    U32x16 aChannel[3][4] = {}, aPixel[3][2] = {};
};

template <bool bRandom>
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void updatePairProducts(PairProducts& t, std::uint32_t uFirstLow) {
    if (t.uFirstLow == uFirstLow) return;
    t.uFirstLow = uFirstLow;
    for (int q = 0; q < 3; ++q) {
        for (int v = 0; v < 4; ++v) t.aChannel[q][v] = (uFirstLow ^ load16(kPairLayout.uChannelDraw[q][v])) * kHashMul1;
        if constexpr (bRandom)
            for (int s = 0; s < 2; ++s) t.aPixel[q][s] = (uFirstLow ^ load16(kPairLayout.uPixelDraw[q][s])) * kHashMul1;
    }
}

// The noise on the pair's 192 bytes at p, none of whose values falls halfway: noiseBlock's
// arithmetic, 64 bytes at a time, with two steps fewer. The bias has 0 in its low 16 bits, so
// the high half of b x range + bias is the high half of b x range plus the bias's: added to
// the halves once they are gathered, two additions a chunk instead of four. And p + o clamped to
// 0..255 is, with p moved to -128..127 (its top bit flipped), one saturating signed addition.
template <bool bRandom>
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void noisePair(const Noise& n, PairProducts& t, std::uint8_t* __restrict p,
                                                             std::uint64_t uPairDraw) {
    const BlockKeys k = blockKeys(n.cRandom, uPairDraw, kPairDraws - 1);
    updatePairProducts<bRandom>(t, k.uFirstLow);
    const auto uHighBias = static_cast<std::uint16_t>(n.uBias >> 16);
    // All twelve draws' vectors first: twelve independent chains of multiplies side by side.
    U32x16 aScaled[3][4];
    for (int q = 0; q < 3; ++q)
        for (int v = 0; v < 4; ++v) aScaled[q][v] = (bitsOf(k, t.aChannel[q][v]) >> 8) * n.uRange;
    for (int q = 0; q < 3; ++q) {
        const U32x16 (&r)[4] = aScaled[q];
#define TINTOREL_HIGH_HALVES                                                                                          \
    1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 55, 57, 59, \
        61, 63
        const U16x32 a = __builtin_shufflevector((U16x32)r[0], (U16x32)r[1], TINTOREL_HIGH_HALVES) + uHighBias;
        const U16x32 b = __builtin_shufflevector((U16x32)r[2], (U16x32)r[3], TINTOREL_HIGH_HALVES) + uHighBias;
#undef TINTOREL_HIGH_HALVES
        const __m512i o = (__m512i)((b & 0xFF00) | (a >> 8));
        const __m512i uTop = _mm512_set1_epi8(static_cast<char>(0x80));
        const __m512i before = _mm512_loadu_si512(p + 64 * q);
        __m512i after = _mm512_xor_si512(_mm512_adds_epi8(_mm512_xor_si512(before, uTop), o), uTop);
        if constexpr (bRandom) {
            const U32x16 uFirst = (U32x16)(bitsOf(k, t.aPixel[q][0]) >= n.uChangeFrom);
            const U32x16 uSecond = (U32x16)(bitsOf(k, t.aPixel[q][1]) >= n.uChangeFrom);
            const U8x64 change = (U8x64)load16(kPairLayout.uFirstPixelBytes[q]) != 0 ? (U8x64)uFirst : (U8x64)uSecond;
            after = (__m512i)((U8x64)change != 0 ? (U8x64)after : (U8x64)before);
        }
        _mm512_storeu_si512(p + 64 * q, after);
    }
}

// Where a run's walk stands: the next pixel, its bytes, how many are left, and the next halfway
// block at or after it.
struct NoiseCursor {
    std::uint8_t* p;
    std::int32_t lCount;
    std::uint64_t uPixel;
    const std::uint32_t *pHalfway, *pEnd;

    // Moves pHalfway on to the first halfway block at or after uBlock; whether it is uBlock.
    TINTOREL_ALWAYS_INLINE bool Halfway(std::uint64_t uBlock) {
        while (pHalfway != pEnd && *pHalfway < uBlock) ++pHalfway;
        return pHalfway != pEnd && *pHalfway == uBlock;
    }
};

TINTOREL_ALWAYS_INLINE NoiseCursor noiseCursor(const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    const std::uint32_t* const pEnd = n.pHalfway + n.uHalfways;
    return {p, lCount, uFirstDraw / kDrawsPerPixel, std::lower_bound(n.pHalfway, pEnd, static_cast<std::uint32_t>(uFirstDraw / kBlockDraws)),
            pEnd};
}

// The pixels of the cursor's block from its pixel on, at most lCount. Blocks are aligned on the
// pixel numbers, not on the run: a run's first and last blocks may be partial, and go through a
// copy (the pixels the run doesn't cover get draws that are thrown away).
template <bool bRandom>
TINTOREL_ALWAYS_INLINE void narrowNoiseBlock(const Noise& n, OffsetProducts& t, NoiseCursor& c) {
    const std::uint64_t uBlockDraw = c.uPixel / kBlockPixels * kBlockDraws;
    const auto lSkip = static_cast<std::int32_t>(c.uPixel % kBlockPixels);
    const std::int32_t lTake = std::min(kBlockPixels - lSkip, c.lCount);
    const bool bHalfway = c.Halfway(uBlockDraw / kBlockDraws);
    std::uint8_t aBlock[kBlockBytes];
    std::uint8_t* pBlock = c.p;
    if (lTake < kBlockPixels) {
        pBlock = aBlock;
        std::memset(aBlock, 0, sizeof aBlock);
        std::memcpy(aBlock + 3 * lSkip, c.p, std::size_t(3 * lTake));
    }
    if (!bHalfway) noiseBlock<bRandom>(n, t, pBlock, uBlockDraw);
    else
        for (std::int32_t j = 0; j < kBlockPixels; ++j) noisePixel(n, pBlock + 3 * j, uBlockDraw + std::uint64_t(j) * kDrawsPerPixel);
    if (lTake < kBlockPixels) std::memcpy(c.p, aBlock + 3 * lSkip, std::size_t(3 * lTake));
    c.p += 3 * lTake;
    c.uPixel += std::uint64_t(lTake);
    c.lCount -= lTake;
}

template <bool bRandom>
TINTOREL_ALWAYS_INLINE void narrowNoiseRun(const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    OffsetProducts t;
    NoiseCursor c = noiseCursor(n, p, lCount, uFirstDraw);
    while (c.lCount > 0) narrowNoiseBlock<bRandom>(n, t, c);
}

// The same with whole pairs where they lie in the run and neither of their blocks holds a
// halfway value; blocks otherwise.
template <bool bRandom>
TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void narrowNoiseRunInPairs(const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    OffsetProducts t;
    PairProducts tPair;
    NoiseCursor c = noiseCursor(n, p, lCount, uFirstDraw);
    while (c.lCount > 0) {
        const std::uint64_t uBlock = c.uPixel / kBlockPixels;
        if (c.uPixel % kPairPixels == 0 && c.lCount >= kPairPixels && !c.Halfway(uBlock) && !c.Halfway(uBlock + 1)) {
            noisePair<bRandom>(n, tPair, c.p, c.uPixel * kDrawsPerPixel);
            c.p += 3 * kPairPixels;
            c.uPixel += kPairPixels;
            c.lCount -= kPairPixels;
        } else {
            narrowNoiseBlock<bRandom>(n, t, c);
        }
    }
}

// ---- Wider ranges: eight pixels at a time in double, the same draws (the hash in 32-bit
// lanes) and the same arithmetic per channel as noisePixel, so every byte is the reference's.
// Counters stay below 2^32 within a run of pixels (a picture has fewer than 2^30 pixels).

// u for eight counters, as UniformAt gives it (24 bits times 2^-24, exact in double), in two
// halves of four.
TINTOREL_ALWAYS_INLINE void uniform8(const host::RandomStream& cRandom, std::uint64_t uFirst, const U32x8& uSteps,
                                     F64x4& low, F64x4& high) {
    const U32x8 counter = static_cast<std::uint32_t>(uFirst) + uSteps;
    const std::uint32_t uHigh = static_cast<std::uint32_t>(uFirst >> 32) + cRandom.KeyHigh();
    // 24-bit values: as 32-bit integers they convert to double with the vector instruction.
    const U32x8 bits = hash8(hash8(counter ^ cRandom.KeyLow()) ^ uHigh) >> 8;
    const I32x4 l = __builtin_shufflevector(reinterpret_cast<const I32x4*>(&bits)[0], reinterpret_cast<const I32x4*>(&bits)[0], 0, 1, 2, 3);
    const I32x4 h = __builtin_shufflevector(reinterpret_cast<const I32x4*>(&bits)[1], reinterpret_cast<const I32x4*>(&bits)[1], 0, 1, 2, 3);
    low = __builtin_convertvector(l, F64x4) * 0x1p-24;
    high = __builtin_convertvector(h, F64x4) * 0x1p-24;
}

// The new channel values as whole numbers in double: rounded half to even, clamped to 0..255
// (NaN gives 0).
TINTOREL_ALWAYS_INLINE F64x4 noiseValues(const F64x4& v, const F64x4& u, const Noise& n) {
    const F64x4 kRound = F64x4{} + 6755399441055744.0;
    const F64x4 d = (v - n.dHalf) + u * n.dRange;
    const F64x4 rounded = (d + kRound) - kRound;
    return d >= 255.0 ? F64x4{} + 255.0 : (d >= 0.0 ? rounded : F64x4{});
}

TINTOREL_ALWAYS_INLINE void wideNoiseRun(const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    const U32x8 uPixels = {0, 4, 8, 12, 16, 20, 24, 28};
    std::int32_t k = 0;
    // Within 2^32 of the run's first draw the counters' high halves don't change.
    const bool bOneHigh = (uFirstDraw >> 32) == ((uFirstDraw + std::uint64_t(lCount) * kDrawsPerPixel) >> 32);
    for (; bOneHigh && k + 8 <= lCount; k += 8) {
        const std::uint64_t uBase = uFirstDraw + std::uint64_t(k) * kDrawsPerPixel;
        I64x4 keepLow = I64x4{} - 1, keepHigh = I64x4{} - 1;   // every pixel changes unless random mode says not
        if (n.bRandom) {
            F64x4 uLow, uHigh;
            uniform8(n.cRandom, uBase, uPixels, uLow, uHigh);
            keepLow = n.dPercent < uLow * 100.0;
            keepHigh = n.dPercent < uHigh * 100.0;
        }
        for (int c = 0; c < 3; ++c) {
            F64x4 uLow, uHigh;
            uniform8(n.cRandom, uBase + 1 + std::uint64_t(c), uPixels, uLow, uHigh);
            std::uint8_t* q = p + 3 * k + c;
            const F64x4 vLow = {double(q[0]), double(q[3]), double(q[6]), double(q[9])};
            const F64x4 vHigh = {double(q[12]), double(q[15]), double(q[18]), double(q[21])};
            const I32x4 outLow = __builtin_convertvector(keepLow ? noiseValues(vLow, uLow, n) : vLow, I32x4);
            const I32x4 outHigh = __builtin_convertvector(keepHigh ? noiseValues(vHigh, uHigh, n) : vHigh, I32x4);
            for (int j = 0; j < 4; ++j) {
                q[3 * j] = static_cast<std::uint8_t>(outLow[j]);
                q[3 * (j + 4)] = static_cast<std::uint8_t>(outHigh[j]);
            }
        }
    }
    for (; k < lCount; ++k) noisePixel(n, p + 3 * k, uFirstDraw + std::uint64_t(k) * kDrawsPerPixel);
}

// How a call's pixels are done off the reference path.
enum class Form { Nothing, Narrow, NarrowRandom, Wide };

TINTOREL_ALWAYS_INLINE void noiseRun(Form eForm, const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    if (eForm == Form::Narrow) narrowNoiseRun<false>(n, p, lCount, uFirstDraw);
    if (eForm == Form::NarrowRandom) narrowNoiseRun<true>(n, p, lCount, uFirstDraw);
    if (eForm == Form::Wide) wideNoiseRun(n, p, lCount, uFirstDraw);
}

TINTOREL_TARGET_AVX512 TINTOREL_ALWAYS_INLINE void noiseRunInPairs(Form eForm, const Noise& n, std::uint8_t* p, std::int32_t lCount, std::uint64_t uFirstDraw) {
    if (eForm == Form::Narrow) narrowNoiseRunInPairs<false>(n, p, lCount, uFirstDraw);
    if (eForm == Form::NarrowRandom) narrowNoiseRunInPairs<true>(n, p, lCount, uFirstDraw);
    if (eForm == Form::Wide) wideNoiseRun(n, p, lCount, uFirstDraw);
}

// One target's loops: the halfway blocks and the runs.
struct NoiseLoops {
    std::vector<std::uint32_t> (*halfway)(const host::RandomStream&, std::int64_t, std::uint64_t);
    void (*run)(Form, const Noise&, std::uint8_t*, std::int32_t, std::uint64_t);
};


NoiseLoops loopsFor(detail::VectorTarget eTarget) {
    return {detail::TargetCopies<halfwayBlocks>::For(eTarget), detail::TargetCopies<noiseRun, noiseRun, noiseRun, noiseRunInPairs>::For(eTarget)};
}

}  // namespace

void cImageProcessDIB::AddNoise(cDIBSection& cTo, std::int32_t lPercent, bool bRandom) {
    CheckBuffer(cTo);
    AddNoiseAt(cTo, lPercent, bRandom, host::NextRandomStream(), PicturePlace{0, 0, cTo.Width(), cTo.Height()});
}

void cImageProcessDIB::AddNoiseAt(cDIBSection& cTo, std::int32_t lPercent, bool bRandom, const host::RandomStream& cRandom,
                                  const PicturePlace& tPlace) {
    CheckBuffer(cTo);
    // In 64 bits: a percentage above about 16.7 million would overflow lPercent x 128.
    const std::int64_t lRange = std::int64_t{lPercent} * 128 / 100;
    const std::int64_t lHalf = lRange / 2;
    // Draws are numbered by the pixel's place in the whole picture.
    const std::uint64_t uWidth = static_cast<std::uint64_t>(tPlace.lWidth);
    const std::uint64_t uDraws = uWidth * static_cast<std::uint64_t>(tPlace.lHeight) * kDrawsPerPixel;
    const auto uLeft = static_cast<std::uint64_t>(tPlace.lLeft), uBottom = static_cast<std::uint64_t>(tPlace.lBottom);
    const detail::VectorTarget eTarget = detail::ActiveVectorTarget();
    // A range of 0 adds 0 to every channel; in random mode no draw reaches 100 percent, and
    // below 0 percent every pixel changes. The whole-number form needs every counter below 2^32.
    Form eForm = Form::Wide;
    if (lRange == 0 || (bRandom && lPercent >= 100)) eForm = Form::Nothing;
    else if (lRange >= -128 && lRange <= 128 && uDraws <= (std::uint64_t{1} << 32))
        eForm = bRandom && lPercent > 0 ? Form::NarrowRandom : Form::Narrow;
    const NoiseLoops cLoops = loopsFor(eTarget);
    std::vector<std::uint32_t> aHalfway;
    if (eTarget != detail::VectorTarget::Scalar && (eForm == Form::Narrow || eForm == Form::NarrowRandom))
        aHalfway = cLoops.halfway(cRandom, lRange, uDraws);
    // Random mode: a draw changes its pixel when b x 100 > lPercent x 2^24, b its top 24 bits.
    const std::int64_t lChangeFrom = lPercent < 0 ? 0 : (std::int64_t{lPercent} * (1 << 24) / 100 + 1) * 256;
    const Noise n{cRandom,
                  static_cast<double>(lPercent),
                  static_cast<double>(lRange),
                  static_cast<double>(lHalf),
                  bRandom,
                  static_cast<std::uint32_t>(lRange),
                  static_cast<std::uint32_t>((1 << 23) - lHalf * (1 << 24)),
                  static_cast<std::uint32_t>(lChangeFrom),
                  aHalfway.data(),
                  aHalfway.size()};
    if (eTarget == detail::VectorTarget::Scalar) {
        detail::TransformEveryPixel(*this, cTo, [&](std::uint8_t* p, std::int32_t x, std::int32_t r) {
            noisePixel(n, p, ((static_cast<std::uint64_t>(r) + uBottom) * uWidth + uLeft + static_cast<std::uint64_t>(x)) * kDrawsPerPixel);
        });
        return;
    }
    detail::TransformEveryRun(*this, cTo, [&](std::uint8_t* p, std::int32_t lCount, std::int32_t x0, std::int32_t r) {
        cLoops.run(eForm, n, p, lCount, ((static_cast<std::uint64_t>(r) + uBottom) * uWidth + uLeft + static_cast<std::uint64_t>(x0)) * kDrawsPerPixel);
    });
}

}  // namespace tintorel
