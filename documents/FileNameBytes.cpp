#include "documents/FileNameBytes.h"

#include <cstddef>

namespace tintorel {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;   // + byte, for bytes 0x80 to 0xFF

// The length of the valid UTF-8 sequence starting at s[i], or 0 when there is none
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
std::size_t validSequenceLength(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

QString NameFromBytes(const std::string& sBytes) {
    QString sName;
    std::size_t iRun = 0;   // start of the valid text not yet appended
    std::size_t i = 0;
    while (i < sBytes.size()) {
        const std::size_t n = validSequenceLength(sBytes, i);
        if (n > 0) {
            i += n;
            continue;
        }
        sName += QString::fromUtf8(sBytes.data() + iRun, static_cast<qsizetype>(i - iRun));
        sName += QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(sBytes[i])));
        iRun = ++i;
    }
    sName += QString::fromUtf8(sBytes.data() + iRun, static_cast<qsizetype>(sBytes.size() - iRun));
    return sName;
}

std::string BytesOfName(const QString& sName) {
    std::string sBytes;
    qsizetype iRun = 0;
    for (qsizetype i = 0; i < sName.size(); ++i) {
        const char16_t u = sName.at(i).unicode();
        const bool bPairedLow = i > 0 && sName.at(i - 1).isHighSurrogate();
        if (u < kEscapeBase + 0x80 || u > kEscapeBase + 0xFF || bPairedLow) continue;
        sBytes += sName.mid(iRun, i - iRun).toStdString();
        sBytes += static_cast<char>(u - kEscapeBase);
        iRun = i + 1;
    }
    sBytes += sName.mid(iRun).toStdString();
    return sBytes;
}

}  // namespace tintorel
