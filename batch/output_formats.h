#pragma once

// The formats tintorel-batch writes, by their usual file extension. The bitmap is built in and
// written straight from the picture's memory; a front end may add encoders of its own (the
// program adds PNG through Qt) before the command line is read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pixel/cDIBSection.h"

namespace tintorel::batch {

// The whole file for a picture, lossy formats at iQuality (1 to 100); raises tintorel::Error
// when the picture can't be encoded.
using PictureEncoder = std::vector<std::uint8_t> (*)(const cDIBSection& cPicture, int iQuality);

// The quality of a lossy output when --quality is not given.
inline constexpr int kDefaultOutputQuality = 90;

struct OutputFormat {
    std::string sExtension;            // "bmp", "png"
    PictureEncoder encode = nullptr;   // nullptr: the 24-bit Windows bitmap
};

// Adds a format; called once at start-up, before any thread is started.
void AddOutputFormat(std::string sExtension, PictureEncoder encode);
// The format of an extension, nullptr when none; "bmp" always has one.
const OutputFormat* FindOutputFormat(std::string_view sExtension);
// The format a file name's extension names, in any letter case ("out.PNG"); nullptr when it
// names none. Only a "." in the file's own name counts.
const OutputFormat* FormatOfName(std::string_view sPath);
// "bmp, png": every format, for messages and --help.
std::string OutputFormatNames();

// Writes the picture to sPath in the format; "-" is standard output, which then gets nothing
// but the picture. A file is replaced only by a complete one. Raises tintorel::Error.
void WritePicture(const cDIBSection& cPicture, const OutputFormat& format, int iQuality, const std::string& sPath);

}  // namespace tintorel::batch
