/*
 * Builds test pictures whose bytes depend only on the arguments, compares pictures channel by
 * channel, and checks an engine operation on different vector targets against a scalar run. Single
 * channels are reached through at(), while the larger fills and the copies work on pixel memory
 * directly. expectEveryPathMatchesTheReference joins these parts: copyOf gives each run its own
 * input, and firstDifferences turns the outcome into text, where an empty string means equal.
 */
#include "support/pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "host/core/random.h"
#include "host/core/vector_target.h"
#include "support/every_target.h"

namespace tintorel::test {

cDIBSection makeNoisePicture(std::int32_t lWidth, std::int32_t lHeight, std::uint32_t uSeed) {
    cDIBSection c;
    c.Create(lWidth, lHeight);
    std::uint64_t uState = uSeed;
    const std::size_t uStride = static_cast<std::size_t>(c.BytesPerScanLine());
    for (std::int32_t r = 0; r < lHeight; ++r) {
        std::uint8_t* pRow = c.DIBSectionBitsPtr() + std::size_t(r) * uStride;
        // Takes the top 8 bits of each 64-bit result. The counter runs on from row to row, so rows
        // differ, and the loop ends at lWidth * 3 to leave the padding alone.
        for (std::int32_t i = 0; i < lWidth * 3; ++i) pRow[i] = static_cast<std::uint8_t>(host::SplitMix64(++uState) >> 56);
    }
    return c;
}

cDIBSection makeEveryColourPicture() {
    cDIBSection c;
    c.Create(4096, 4096);
    for (std::int32_t r = 0; r < 4096; ++r) {
        std::uint8_t* p = &at(c, 0, r, 0);
        for (std::int32_t x = 0; x < 4096; ++x, p += 3) {
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(r);
            // Blue and green hold the low 8 bits of x and r; red packs the upper 4 bits of both,
            // so no two positions share a colour. For x = 0x123 and r = 0x456 the bytes are 0x23,
            // 0x56 and 0x41.
            p[2] = std::uint8_t((x >> 8) | (r >> 8 << 4));
        }
    }
    return c;
}

cDIBSection makeUniformPicture(std::int32_t lWidth, std::int32_t lHeight, std::uint8_t uBlue, std::uint8_t uGreen,
                               std::uint8_t uRed) {
    cDIBSection c;
    c.Create(lWidth, lHeight);
    for (std::int32_t r = 0; r < lHeight; ++r)
        for (std::int32_t x = 0; x < lWidth; ++x) setPixel(c, x, r, uBlue, uGreen, uRed);
    return c;
}

cDIBSection copyOf(const cDIBSection& c) {
    cDIBSection d;
    d.Create(c.Width(), c.Height());
    // One block copy takes the padding along too; it relies on equal sizes giving equal strides. A
    // picture without pixels skips it.
    if (c.HasPixels() && d.HasPixels()) std::memcpy(d.DIBSectionBitsPtr(), c.DIBSectionBitsPtr(), c.ByteSize());
    return d;
}

std::uint8_t& at(const cDIBSection& c, std::int32_t x, std::int32_t r, int iChannel) {
    // The reference is writable even though the picture is const, and nothing checks the range: x,
    // r and iChannel must lie inside the picture.
    return c.DIBSectionBitsPtr()[std::size_t(r) * c.BytesPerScanLine() + std::size_t(x) * 3 + iChannel];
}

void setPixel(const cDIBSection& c, std::int32_t x, std::int32_t r, std::uint8_t b, std::uint8_t g, std::uint8_t rd) {
    at(c, x, r, 0) = b;
    at(c, x, r, 1) = g;
    at(c, x, r, 2) = rd;
}

std::vector<std::uint8_t> bytesOf(const cDIBSection& c) {
    return std::vector<std::uint8_t>(c.DIBSectionBitsPtr(), c.DIBSectionBitsPtr() + c.ByteSize());
}

cDIBSection makeGradientPicture(std::int32_t lWidth, std::int32_t lHeight) {
    cDIBSection c;
    c.Create(lWidth, lHeight);
    // Multiplying before dividing keeps the integer steps even: with lWidth 4, blue runs 40, 80,
    // 120, 160. It stays below 200 and green below 210, so neither wraps.
    for (std::int32_t r = 0; r < lHeight; ++r)
        for (std::int32_t x = 0; x < lWidth; ++x)
            setPixel(c, x, r, static_cast<std::uint8_t>(40 + 160 * x / lWidth), static_cast<std::uint8_t>(30 + 180 * r / lHeight),
                     static_cast<std::uint8_t>(120));
    return c;
}

int largestDifference(const cDIBSection& cActual, const cDIBSection& cExpected) {
    // Two bytes differ by 255 at most, so 256 can't be mistaken for a pixel difference.
    if (cActual.Width() != cExpected.Width() || cActual.Height() != cExpected.Height()) return 256;
    int iLargest = 0;
    for (std::int32_t r = 0; r < cActual.Height(); ++r)
        for (std::int32_t x = 0; x < cActual.Width(); ++x)
            for (int ch = 0; ch < 3; ++ch) iLargest = std::max(iLargest, std::abs(at(cActual, x, r, ch) - at(cExpected, x, r, ch)));
    return iLargest;
}

std::string firstDifferences(const cDIBSection& cActual, const cDIBSection& cExpected) {
    if (cActual.Width() != cExpected.Width() || cActual.Height() != cExpected.Height())
        return "sizes differ: " + std::to_string(cActual.Width()) + "x" + std::to_string(cActual.Height()) + " vs " +
               std::to_string(cExpected.Width()) + "x" + std::to_string(cExpected.Height());
    std::ostringstream s;
    int iShown = 0;
    for (std::int32_t r = 0; r < cActual.Height() && iShown < 5; ++r)
        for (std::int32_t x = 0; x < cActual.Width() && iShown < 5; ++x)
            for (int c = 0; c < 3 && iShown < 5; ++c)
                if (at(cActual, x, r, c) != at(cExpected, x, r, c)) {
                    s << "(x " << x << ", row " << r << ", channel " << c << "): " << int(at(cActual, x, r, c))
                      << " instead of " << int(at(cExpected, x, r, c)) << "; ";
                    ++iShown;
                }
    // Reached with no channel differing, so any byte that still differs lies outside the pixels.
    if (iShown == 0 && bytesOf(cActual) != bytesOf(cExpected)) return "row padding differs";
    return s.str();
}

void expectEveryPathMatchesTheReference(const cDIBSection& cSource,
                                        const std::function<void(cImageProcessDIB&, cDIBSection&)>& op,
                                        const std::string& sName) {
    // One engine serves all the runs, so whatever op leaves set in it carries over to the next
    // run.
    cImageProcessDIB cEngine;
    cDIBSection cExpected = copyOf(cSource);
    OnTarget(detail::VectorTarget::Scalar, [&] { op(cEngine, cExpected); });
    ForEachTarget([&](detail::VectorTarget eTarget) {
        for (auto [iThreads, lStrip] : {std::pair{1, 0}, {7, 5}}) {
            cDIBSection c = copyOf(cSource);
            // Set again each round, because the 7 threads and strips of 5 would otherwise last
            // into the next target's single-thread round.
            cEngine.SetThreadCount(iThreads);
            cEngine.SetStripWidth(lStrip);
            op(cEngine, c);
            EXPECT_EQ(firstDifferences(c, cExpected), "") << sName << ", " << TargetCase(eTarget, iThreads);
        }
    });
}

}  // namespace tintorel::test
