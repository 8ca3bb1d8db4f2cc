/*
 * Keeps the list of output formats and writes a picture in one of them, to a file or to standard
 * output. Lookups hand out pointers into the list, and the writer uses such an entry either to run
 * its encoder or, when it has none, to write the bitmap directly. The list has no lock, so adding
 * must be over before several threads look formats up.
 */
#include "batch/output_formats.h"

#include <array>
#include <deque>
#include <span>

#include "batch/standard_streams.h"
#include "host/core/AtomicFile.h"
#include "host/core/Error.h"
#include "pixel/bmp_file.h"

namespace tintorel::batch {
namespace {

// A deque, so that the formats handed out stay where they are when one is added.
std::deque<OutputFormat>& formats() {
    static std::deque<OutputFormat> list{OutputFormat{"bmp", nullptr}};
    return list;
}

void writeParts(const std::string& sPath, std::initializer_list<std::span<const std::uint8_t>> parts) {
    if (sPath == "-") {
        WriteStandardOutput(parts);
    } else {
        host::WriteFileAtomically(sPath, parts);
    }
}

}  // namespace

void AddOutputFormat(std::string sExtension, PictureEncoder encode) {
    formats().push_back(OutputFormat{std::move(sExtension), encode});
}

const OutputFormat* FindOutputFormat(std::string_view sExtension) {
    // The match is exact, letter case included, and the first entry wins: a second one added for
    // the same extension is not found.
    for (const OutputFormat& f : formats())
        if (f.sExtension == sExtension) return &f;
    return nullptr;
}

std::string OutputFormatNames() {
    std::string s;
    for (const OutputFormat& f : formats()) s += (s.empty() ? "" : ", ") + f.sExtension;
    return s;
}

void WritePicture(const cDIBSection& cPicture, const OutputFormat& format, const std::string& sPath) {
    if (!cPicture.HasPixels())
        throw Error(errors::kInvalidPicture, kAppName, "cannot write '" + sPath + "': the picture has no pixels");
    if (format.encode == nullptr) {
        if (sPath != "-") return SaveBitmapFile(cPicture, sPath);
        // A BMP's 14-byte file header and 40-byte info header make the 54 bytes; the pixels follow
        // from the picture's own memory, without a copy.
        const std::array<std::uint8_t, 54> aHeader = BitmapFileHeader(cPicture);
        return WriteStandardOutput({std::span<const std::uint8_t>(aHeader),
                                    std::span<const std::uint8_t>(cPicture.DIBSectionBitsPtr(), cPicture.ByteSize())});
    }
    // Encoding ends before the output is touched, so an encoder that raises leaves an existing
    // file as it was.
    const std::vector<std::uint8_t> bytes = format.encode(cPicture);
    writeParts(sPath, {std::span<const std::uint8_t>(bytes)});
}

}  // namespace tintorel::batch
