#include "host/qt/FormatChecks.h"

#include "host/qt/QtPictureLoader.h"

namespace tintorel::hostqt {

using checks::checkSize;
using checks::invalid;
using checks::truncated;

bool IsJpegFile(const checks::Bytes& b) { return b.has(0, 3) && b.p[0] == 0xFF && b.p[1] == 0xD8 && b.p[2] == 0xFF; }

// Walks the markers: the frame's size, the number of scans, and whether the file reaches its
// end marker.
std::string CheckJpeg(const checks::Bytes& b, std::int64_t lMaxPixels) {
    std::size_t uPos = 2;
    int iScans = 0;
    bool bFrame = false;
    const auto ended = [&]() -> std::string {
        if (iScans == 0) truncated();
        return checks::kFilledIn;
    };
    for (;;) {
        while (b.has(uPos, 1) && b.p[uPos] != 0xFF) ++uPos;   // stray bytes, which the decoder skips too
        while (b.has(uPos, 1) && b.p[uPos] == 0xFF) ++uPos;   // fill bytes
        if (!b.has(uPos, 1)) return ended();
        const std::uint8_t uMarker = b.p[uPos++];
        if (uMarker == 0xD9) return {};
        if (uMarker == 0x01 || uMarker == 0xD8 || (uMarker >= 0xD0 && uMarker <= 0xD7)) continue;
        if (!b.has(uPos, 2)) return ended();
        const std::size_t uLength = b.be16(uPos);
        if (uLength < 2) invalid("the JPEG is damaged");
        if (!b.has(uPos, uLength)) return ended();
        const bool bStartOfFrame = uMarker >= 0xC0 && uMarker <= 0xCF && uMarker != 0xC4 && uMarker != 0xC8 &&
                                   uMarker != 0xCC;
        if (bStartOfFrame) {
            if (uLength < 8) invalid("the JPEG is damaged");
            checkSize(b.be16(uPos + 5), b.be16(uPos + 3), lMaxPixels);
            bFrame = true;
        } else if (uMarker == 0xDA) {
            if (!bFrame) invalid("the JPEG is damaged");
            if (++iScans > kMaxJpegScans) {
                std::string s = "the JPEG has more than ";
                s.append(std::to_string(kMaxJpegScans)).append(" scans");
                invalid(s);
            }
            uPos += uLength;
            // The coded data runs to the next marker that is not a stuffed 0xFF or a restart.
            while (b.has(uPos, 2) &&
                   !(b.p[uPos] == 0xFF && b.p[uPos + 1] != 0 && b.p[uPos + 1] != 0xFF &&
                     !(b.p[uPos + 1] >= 0xD0 && b.p[uPos + 1] <= 0xD7)))
                ++uPos;
            if (!b.has(uPos, 2)) return ended();
            continue;
        }
        uPos += uLength;
    }
}

}  // namespace tintorel::hostqt
