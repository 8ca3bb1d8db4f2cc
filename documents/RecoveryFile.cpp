/*
 * Saves a document's picture and its details as one bitmap file and reads it back with checks. The
 * writing side takes a PictureCopy, so that the document's own buffer is not needed during the
 * write, and puts a JSON block between the headers and the pixels. The reading side goes from
 * cheap checks to costly ones: the file's kind and size, the JSON fields, the bitmap itself, then
 * its size and checksum against the JSON. The pixel offset ties the two together, since the
 * block's length is that offset less the headers.
 */
#include "documents/RecoveryFile.h"

#include <sys/mman.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <span>

#include <libdeflate.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "documents/FileNameBytes.h"
#include "host/core/AtomicFile.h"
#include "host/core/Error.h"
#include "host/core/gdi.h"
#include "pixel/bmp_file.h"
#include "pixel/picture_file.h"

namespace tintorel {
namespace {

// The bitmap's 14-byte file header and 40-byte information header; the JSON block starts right
// after them.
constexpr std::uint32_t kHeaderBytes = 54;
const QString kKind = QStringLiteral("tintorel recovery");
constexpr int kVersion = 1;

// Puts the bytes together lowest first, as bitmap headers store them, whatever the machine's byte
// order or the pointer's alignment.
std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Being noreturn, it lets the checks below go straight on without a return after each failure.
[[noreturn]] void damaged(const std::string& sWhy) { throw Error(errors::kInvalidPicture, kAppName, sWhy); }

std::uint32_t checksum(const std::uint8_t* pBits, std::size_t uBytes) {
    return libdeflate_crc32(0, pBits, uBytes);
}

// The information block and the file's size, read before any pixel is.
struct Front {
    QByteArray sInfo;
    std::uint32_t uPixelOffset = 0;
    std::int64_t lFileSize = 0;
};

Front readFront(const std::string& sPath) {
    std::error_code tError;
    const std::filesystem::path path(sPath);
    // symlink_status does not follow links, so a symbolic link is refused along with folders and
    // pipes, before anything is opened.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, tError)))
        damaged("it is not a plain file");
    const std::uintmax_t uSize = std::filesystem::file_size(path, tError);
    std::ifstream in(path, std::ios::binary);
    if (tError || !in) throw Error(errors::kFileAccess, kAppName, "it cannot be opened");
    std::array<char, kHeaderBytes> h{};
    if (uSize < kHeaderBytes || !in.read(h.data(), h.size()) || h[0] != 'B' || h[1] != 'M')
        damaged("it is not a bitmap file");
    const auto* p = reinterpret_cast<const std::uint8_t*>(h.data());
    Front t;
    t.lFileSize = static_cast<std::int64_t>(uSize);
    t.uPixelOffset = get32(p + 10);
    if (get32(p + 2) > uSize) damaged("it was cut short");
    if (get32(p + 2) < uSize) damaged("it holds more bytes than its header gives");
    // The first test also keeps the subtraction from wrapping below zero. An offset of 300 means a
    // block of 246 bytes; an offset of exactly 54 is an ordinary bitmap without a block.
    if (t.uPixelOffset <= kHeaderBytes || t.uPixelOffset - kHeaderBytes > kMaxRecoveryInfoBytes || t.uPixelOffset > uSize)
        damaged("it holds no information about its picture");
    t.sInfo.resize(static_cast<qsizetype>(t.uPixelOffset - kHeaderBytes));
    if (!in.read(t.sInfo.data(), t.sInfo.size())) damaged("it was cut short");
    return t;
}

bool isWhole(const QJsonValue& v, double dMax) {
    // The range is tested before the value is used as a whole number, and the last comparison
    // refuses fractions such as 2.5. Callers rely on this when they narrow the value later.
    return v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= dMax && v.toDouble() == static_cast<double>(v.toInteger());
}

}  // namespace

// The memory comes from aligned_alloc, which has to be paired with free and not with delete[].
void PictureCopy::FreeBits::operator()(std::uint8_t* p) const { std::free(p); }

PictureCopy PrepareCopy(std::int32_t lWidth, std::int32_t lHeight) {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    PictureCopy c;
    c.lWidth = lWidth;
    c.lHeight = lHeight;
    c.uBytes = static_cast<std::size_t>(host::Stride24(lWidth) * lHeight);
    // aligned_alloc is given a multiple of the alignment: 3,000,000 bytes become 4,194,304. uBytes
    // keeps the exact size, which is what gets copied, checked and written.
    const std::size_t uRounded = (c.uBytes + kLargePage - 1) / kLargePage * kLargePage;
    c.pBits.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kLargePage, uRounded)));
    if (!c.pBits) throw std::bad_alloc();
    // Only advice: where the system has no large pages the memory is used as it comes.
    ::madvise(c.pBits.get(), uRounded, MADV_HUGEPAGE);
    // The first write is what makes the system supply the pages, so this has to come after the
    // advice above. Bytes past uBytes stay unset.
    std::memset(c.pBits.get(), 0, c.uBytes);
    return c;
}

bool CopyPictureInto(const cDIBSection& cPicture, PictureCopy& c) {
    // Equal width and height also mean an equal stride, so uBytes is right for both buffers in the
    // single copy below.
    if (!cPicture.HasPixels() || !c.pBits || cPicture.Width() != c.lWidth || cPicture.Height() != c.lHeight) return false;
    std::memcpy(c.pBits.get(), cPicture.DIBSectionBitsPtr(), c.uBytes);
    const std::size_t uStride = static_cast<std::size_t>(cPicture.BytesPerScanLine());
    const std::size_t uRow = static_cast<std::size_t>(c.lWidth) * 3;
    // A width of 5 has 15 bytes of pixels in a 16-byte row, so one byte is cleared. The checksum
    // and the file cover the padding too, and so don't depend on what was left there.
    if (uRow != uStride)
        for (std::size_t r = 0; r < static_cast<std::size_t>(c.lHeight); ++r)
            std::memset(c.pBits.get() + r * uStride + uRow, 0, uStride - uRow);
    return true;
}

PictureCopy CopyPicture(const cDIBSection& cPicture) {
    if (!cPicture.HasPixels()) return {};
    PictureCopy c = PrepareCopy(cPicture.Width(), cPicture.Height());
    CopyPictureInto(cPicture, c);
    return c;
}

void WriteRecoveryFile(const std::string& sPath, const PictureCopy& cPicture, const RecoveryInfo& tInfo) {
    if (!cPicture.pBits) throw Error(errors::kInvalidPicture, kAppName, "the picture has no pixels");
    const std::string sNameBytes = BytesOfName(tInfo.sName);
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kKind);
    o.insert(QStringLiteral("version"), kVersion);
    // The name as people read it, and its exact bytes, which are what is restored.
    o.insert(QStringLiteral("name"), tInfo.sName);
    // A file name is bytes that need not be valid UTF-8, which JSON text could not carry; Base64
    // keeps them exactly. The cut is made at the limit that ReadRecoveryFile enforces.
    o.insert(QStringLiteral("nameBytes"),
             QString::fromLatin1(QByteArray::fromStdString(sNameBytes.substr(0, kMaxRecoveryNameBytes)).toBase64()));
    o.insert(QStringLiteral("hasFile"), tInfo.bHasFile);
    o.insert(QStringLiteral("changed"), tInfo.bChanged);
    o.insert(QStringLiteral("width"), cPicture.lWidth);
    o.insert(QStringLiteral("height"), cPicture.lHeight);
    // Widened to 64 bits so that a checksum above 0x7FFFFFFF stays positive, which the reader's
    // range check needs. A JSON number holds 32 bits exactly.
    o.insert(QStringLiteral("crc32"), static_cast<qint64>(checksum(cPicture.pBits.get(), cPicture.uBytes)));
    QByteArray sInfo = QJsonDocument(o).toJson(QJsonDocument::Indented);
    // A name too long for the block is cut to fit: the picture matters more than its name.
    if (static_cast<std::uint32_t>(sInfo.size()) > kMaxRecoveryInfoBytes) {
        // The 16 KiB of name bytes take at most 21,848 characters in Base64, so the block is sure
        // to fit once the readable name is gone. The restored name comes from nameBytes and does
        // not change.
        o.insert(QStringLiteral("name"), QString());
        sInfo = QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    const auto aHeader = BitmapFileHeader(cPicture.lWidth, cPicture.lHeight,
                                          kHeaderBytes + static_cast<std::uint32_t>(sInfo.size()));
    host::WriteFileAtomically(sPath,
                              {std::span<const std::uint8_t>(aHeader),
                               std::span(reinterpret_cast<const std::uint8_t*>(sInfo.constData()),
                                         static_cast<std::size_t>(sInfo.size())),
                               std::span<const std::uint8_t>(cPicture.pBits.get(), cPicture.uBytes)},
                              0600);
}

RecoveryInfo ReadRecoveryFile(const std::string& sPath, cDIBSection& cPicture) {
    // Cleared first, so that a file refused by the early checks leaves no old pixels behind.
    cPicture.ClearUp();
    const Front t = readFront(sPath);
    QJsonParseError tError{};
    const QJsonDocument doc = QJsonDocument::fromJson(t.sInfo, &tError);
    const QJsonObject o = doc.object();
    if (tError.error != QJsonParseError::NoError || !doc.isObject() || o.value(QStringLiteral("kind")).toString() != kKind)
        damaged("its information about the picture cannot be read");
    // A missing version reads as 0 and is refused here too.
    if (o.value(QStringLiteral("version")).toInt() != kVersion) damaged("it was written in a form this version does not read");
    const QJsonValue vName = o.value(QStringLiteral("nameBytes"));
    const QJsonValue vHasFile = o.value(QStringLiteral("hasFile"));
    const QJsonValue vChanged = o.value(QStringLiteral("changed"));
    const QJsonValue vWidth = o.value(QStringLiteral("width"));
    const QJsonValue vHeight = o.value(QStringLiteral("height"));
    const QJsonValue vCrc = o.value(QStringLiteral("crc32"));
    // A missing field comes back as an undefined value and fails its type test. The bounds let the
    // checksum be narrowed to 32 bits further down.
    if (!vName.isString() || !vHasFile.isBool() || !vChanged.isBool() || !isWhole(vWidth, 0x7FFFFFFF) ||
        !isWhole(vHeight, 0x7FFFFFFF) || !isWhole(vCrc, 0xFFFFFFFFu))
        damaged("its information about the picture is incomplete");
    // Decoding stops at the first bad character instead of skipping it, so a damaged name is
    // refused and not restored as another one. A zero byte would end the name early in system
    // calls.
    const auto decoded = QByteArray::fromBase64Encoding(vName.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() > kMaxRecoveryNameBytes || decoded.decoded.contains('\0'))
        damaged("the name it gives is not a name");

    RecoveryInfo tInfo;
    tInfo.sName = NameFromBytes(decoded.decoded.toStdString());
    tInfo.bHasFile = vHasFile.toBool();
    tInfo.bChanged = vChanged.toBool();
    // An empty name is accepted only for a document that has no file.
    if (tInfo.bHasFile && tInfo.sName.isEmpty()) damaged("the name it gives is not a name");

    // The bitmap reader checks the headers, the pixel limit and the file's length before it
    // allocates anything.
    if (!ReadPlainBitmapFile(sPath, cPicture)) damaged("its picture is not a plain 24-bit bitmap");
    // From here on cPicture may hold pixels, so each failure clears them before it throws.
    const auto fail = [&cPicture](const char* sWhy) {
        cPicture.ClearUp();
        damaged(sWhy);
    };
    if (cPicture.Width() != vWidth.toInteger() || cPicture.Height() != vHeight.toInteger())
        fail("its picture is not the size its information gives");
    // The pixels must run from the offset exactly to the end of the file: a 5 by 3 picture has 48
    // bytes, so with an offset of 300 the file is 348 bytes long.
    if (std::int64_t{t.uPixelOffset} + static_cast<std::int64_t>(cPicture.ByteSize()) != t.lFileSize)
        fail("its pixels are not the size its header gives");
    // Comes last, as it reads every pixel byte, padding included, just as the writer's checksum
    // did.
    if (checksum(cPicture.DIBSectionBitsPtr(), cPicture.ByteSize()) != static_cast<std::uint32_t>(vCrc.toInteger()))
        fail("its pixels do not match their checksum");
    return tInfo;
}

}  // namespace tintorel
