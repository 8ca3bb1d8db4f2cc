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

// The whole file for a picture; raises tintorel::Error when the picture can't be encoded.
using PictureEncoder = std::vector<std::uint8_t> (*)(const cDIBSection& cPicture);

struct OutputFormat {
    std::string sExtension;            // "bmp", "png"
    PictureEncoder encode = nullptr;   // nullptr: the 24-bit Windows bitmap
};

// Adds a format; called once at start-up, before any thread is started.
void AddOutputFormat(std::string sExtension, PictureEncoder encode);
// The format of an extension, nullptr when none; "bmp" always has one.
const OutputFormat* FindOutputFormat(std::string_view sExtension);
// "bmp, png": every format, for messages and --help.
std::string OutputFormatNames();

// Writes the picture to sPath in the format; "-" is standard output, which then gets nothing
// but the picture. A file is replaced only by a complete one. Raises tintorel::Error.
void WritePicture(const cDIBSection& cPicture, const OutputFormat& format, const std::string& sPath);

}  // namespace tintorel::batch
