#pragma once

#include <cstddef>
#include <string>

namespace tintorel::host {

// How a ReadFileBytes call ended.
enum class FileRead {
    kDone,       // sBytes holds the whole file
    kNotFound,   // no such file (or a folder on the way is missing or is a file)
    kFolder,     // the name is a folder
    kNoAccess,   // the file can't be opened or read (iErrno says why), or is neither a file,
                 // a FIFO nor a character device
    kChanged,    // a regular file shrank or grew while it was read
    kTooLarge,   // the file holds more than the caller's limit
};

struct FileBytes {
    FileRead eResult = FileRead::kDone;
    int iErrno = 0;       // the system's error number for kNotFound and kNoAccess, else 0
    std::string sBytes;   // the file's bytes; empty unless kDone

    bool Ok() const { return eResult == FileRead::kDone; }
};

// Reads a whole file into memory and closes it again, without mapping it, so that another
// process cutting the file short can't hurt the reader. sPath is taken as the name's bytes
// and opened with the system's open(), so names that are not valid UTF-8 work.
//
// A regular file is read whole; one that changes size meanwhile gives kChanged. A FIFO or a
// character device is read once, as a stream, to its end; opening a FIFO that has no writer
// waits for one, as every Unix tool does. Any file holding more than uMaxBytes gives
// kTooLarge (a regular file before anything is read).
//
// Never throws but std::bad_alloc; the caller turns a result other than kDone into its own
// message, e.g.
//     const host::FileBytes file = host::ReadFileBytes(sFileName, kMaxKernelFileBytes);
//     if (file.eResult == host::FileRead::kNotFound) ...
//     Parse(file.sBytes);
FileBytes ReadFileBytes(const std::string& sPath, std::size_t uMaxBytes);

namespace detail {
// Reads the regular file open at iFd, which fstat said holds uSize bytes; for tests, which
// can't otherwise make a file change size between that look and the read.
FileBytes ReadRegularFile(int iFd, std::size_t uSize);
}  // namespace detail

}  // namespace tintorel::host
