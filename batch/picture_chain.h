#pragma once

// One picture through the chain of operations: opened, run through every step, written. The
// single-picture form runs it once, the --into form once for each input, on several threads.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "batch/operation_words.h"
#include "batch/output_formats.h"
#include "host/core/gdi.h"

namespace tintorel::batch {

// Decodes a picture held in memory (read from standard input); installed by the program
// before the first run. Raises tintorel::Error as the picture loader does.
using PictureDecoder = host::PlainBitmap (*)(const std::string& sBytes);
void SetPictureDecoder(PictureDecoder decode);

// What the caller wants to hear while the chain runs; either may be empty.
struct ChainHooks {
    std::function<void(const Step&)> beforeStep;
    std::function<void(std::size_t uStep, std::chrono::steady_clock::duration elapsed)> afterStep;
};

// Opens sInput ("-": standard input), runs the steps on the engine and writes the result to
// sOutput ("-": standard output) in the format; returns the opened picture's pixel count. Raises tintorel::Error (or std::bad_alloc and
// the like) on the first failure, the output being as it was; the warnings of a picture
// opened only in part are added to warnings, each a whole line.
std::int64_t RunChain(const std::string& sInput, const std::string& sOutput, const OutputFormat& format,
              const std::vector<Step>& steps, cImageProcessDIB& cEngine, std::vector<std::string>& warnings,
              const ChainHooks& hooks = {});

// "soften 3.4 ms\n": a time to a tenth of a millisecond, since most operations take only a
// few milliseconds on a picture of a few megapixels.
std::string TimeLine(const std::string& sWord, std::chrono::steady_clock::duration elapsed);

}  // namespace tintorel::batch
