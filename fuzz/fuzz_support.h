#pragma once

// Shared by the fuzz targets: a scratch folder of this process's own for targets that read
// files, and the Qt application object that the image format plugins need.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tintorel::fuzz {

// A folder made once per process and removed at its exit.
const std::string& ScratchFolder();

// Writes the bytes to sName in the scratch folder and returns the file's path.
std::string WriteScratchFile(const std::string& sName, const std::uint8_t* pData, std::size_t uSize);

// Starts a QCoreApplication (once) and silences Qt's own warnings about damaged files.
void StartQt();

// A message fit for one terminal line: printable ASCII only and at most uMaxBytes long.
inline bool IsShortPrintableLine(const std::string& s, std::size_t uMaxBytes) {
    if (s.size() > uMaxBytes) return false;
    for (char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// A broken promise of the code under test: reported like a sanitizer finding.
[[noreturn]] inline void Violated(const char* sWhat) {
    std::fprintf(stderr, "fuzz check failed: %s\n", sWhat);
    std::abort();
}

}  // namespace tintorel::fuzz

#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) ::tintorel::fuzz::Violated(#condition); \
    } while (false)
