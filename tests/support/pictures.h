#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cImageProcessDIB.h"
#include "pixel/cDIBSection.h"

namespace tintorel::test {

// A picture of pseudo-random bytes (padding stays 0), the same for the same seed.
cDIBSection makeNoisePicture(std::int32_t lWidth, std::int32_t lHeight, std::uint32_t uSeed);
// A picture of one colour.
cDIBSection makeUniformPicture(std::int32_t lWidth, std::int32_t lHeight, std::uint8_t uBlue, std::uint8_t uGreen,
                               std::uint8_t uRed);
cDIBSection copyOf(const cDIBSection& c);
// 4096 x 4096 pixels holding every 24-bit colour once.
cDIBSection makeEveryColourPicture();
// A smooth picture, as a photo is in most places, which lossy formats keep close.
cDIBSection makeGradientPicture(std::int32_t lWidth, std::int32_t lHeight);

// Byte access by column and memory row; channel 0 blue, 1 green, 2 red.
std::uint8_t& at(const cDIBSection& c, std::int32_t x, std::int32_t r, int iChannel);
void setPixel(const cDIBSection& c, std::int32_t x, std::int32_t r, std::uint8_t b, std::uint8_t g, std::uint8_t rd);

// The whole pixel memory, padding included.
std::vector<std::uint8_t> bytesOf(const cDIBSection& c);

// Empty when equal; otherwise the first few (x, row, channel) that differ.
std::string firstDifferences(const cDIBSection& cActual, const cDIBSection& cExpected);
// The largest difference of any channel of any pixel; 256 when the sizes differ.
int largestDifference(const cDIBSection& cActual, const cDIBSection& cExpected);

// Runs op on a copy of cSource with the plain reference loops, then on every vector target
// this machine has at 1 thread (whole strips) and at 7 threads (strips of 5 columns), and
// expects the same bytes each time; sName names the case in failures.
void expectEveryPathMatchesTheReference(const cDIBSection& cSource,
                                        const std::function<void(cImageProcessDIB&, cDIBSection&)>& op,
                                        const std::string& sName);

// Records events as text: "I<max>", "P<pos>", "C".
class EventRecorder : public cImageProcessDIBEvents {
public:
    void InitProgress(std::int32_t lMax) override { add('I', lMax); }
    void Progress(std::int32_t lPosition) override { add('P', lPosition); }
    void Complete(std::int32_t) override { events.emplace_back("C"); }
    std::vector<std::string> events;

private:
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "I" + std::to_string(...).
    void add(char cKind, std::int32_t lValue) {
        std::string s(1, cKind);
        s.append(std::to_string(lValue));
        events.push_back(std::move(s));
    }
};

}  // namespace tintorel::test
