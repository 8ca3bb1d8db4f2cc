#pragma once

// The header checks the loader makes before one of Qt's readers sees a file: Is<Format> tells
// a format by its first bytes, Check<Format> walks its headers. A check raises tintorel::Error
// (picture_checks.h) for a width or height of 0 or less, a size past lMaxPixels, a damaged
// header or data the file doesn't hold, before the reader allocates anything, and returns a
// warning for a picture that still loads in part ("" otherwise).

#include <cstdint>
#include <string>

#include "host/qt/picture_checks.h"

namespace tintorel::hostqt {

bool IsJpegFile(const checks::Bytes& b);
// The frame's size, at most kMaxJpegScans scans; a file that ends early but has a scan to
// show loads with a warning.
std::string CheckJpeg(const checks::Bytes& b, std::int64_t lMaxPixels);

// Classic TIFF, either byte order (BigTIFF is not read).
bool IsTiffFile(const checks::Bytes& b);
// The first directory (the one that is read): its size, the samples of a pixel (at most 8
// bytes), each tile at most lMaxPixels, and every strip or tile within the file.
std::string CheckTiff(const checks::Bytes& b, std::int64_t lMaxPixels);

bool IsWebpFile(const checks::Bytes& b);
// The RIFF container within the file, every chunk within the container, the canvas and every
// frame within the pixel limit, and a still picture's frame the size of its canvas.
std::string CheckWebp(const checks::Bytes& b, std::int64_t lMaxPixels);

// PBM, PGM and PPM, plain (text) or raw.
bool IsPnmFile(const checks::Bytes& b);
// The size and largest value; the file holds at least the samples the size calls for.
std::string CheckPnm(const checks::Bytes& b, std::int64_t lMaxPixels);

bool IsIcoFile(const checks::Bytes& b);
// The directory and each icon's data within the file; each icon's own header (a bitmap's or
// a PNG's) within the pixel limit, and a bitmap icon's pixels and mask within its data.
std::string CheckIco(const checks::Bytes& b, std::int64_t lMaxPixels);

bool IsXpmFile(const checks::Bytes& b);
// The values line (size, colours, characters a pixel), and a file long enough for the
// colours and pixel rows it announces.
std::string CheckXpm(const checks::Bytes& b, std::int64_t lMaxPixels);

// TGA has no signature: a header whose fields all hold values that TGA allows.
bool IsTgaFile(const checks::Bytes& b);
// Qt reads uncompressed true-colour TGA pictures of 16, 24 or 32 bits; any other kind is
// refused, as is one whose pixels the file doesn't hold.
std::string CheckTga(const checks::Bytes& b, std::int64_t lMaxPixels);
// Qt's reader takes only files that end with the footer of TGA 2.0; the bytes of an older
// file with one added, or empty when the file has one already.
std::string TgaWithFooter(const checks::Bytes& b);

}  // namespace tintorel::hostqt
