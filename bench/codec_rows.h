#pragma once

#include <vector>

#include "compare_row.h"
#include "pixel/cDIBSection.h"

namespace tintorel::bench {

struct CodecSettings {
    int iPngLevel = 1;       // zlib level 0-9 (1 is OpenCV's own default)
    int iJpegQuality = 90;   // 4:2:0 chroma subsampling on both sides (the libraries' default)
};

// A smooth picture with a little grain, which compresses as a photograph does.
cDIBSection makePhotoLikePicture(std::int32_t lWidth, std::int32_t lHeight);

// PNG and JPEG decoding (Tintorel's picture loader from a file against cv::imdecode of the
// file's bytes) and encoding (Tintorel's encoders from the 24-bit buffer against cv::imencode).
// Prints the file sizes each side makes, so that the settings can be seen to match.
std::vector<CompareRow> codecRows(const cDIBSection& cPhoto, const CodecSettings& settings);

}  // namespace tintorel::bench
