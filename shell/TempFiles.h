#pragma once

#include <string>

namespace tintorel {

class cDIBSection;

// The user's folder for temporary files, with its trailing "/": $TMPDIR when it is set and
// not empty, /tmp otherwise.
std::string TempDir();

// Creates a new, empty file in sPathName (TempDir() when empty) and returns its full path:
// sPrefix, a random hexadecimal number and ".TMP". The file is created exclusively, readable
// and writable by the user alone, so the name never stands for a file that someone else made
// (or a link they planted). Raises tintorel::Error with the system's error code when it
// cannot be made. Deleting the file is the caller's task.
std::string TempFileName(const std::string& sPrefix, const std::string& sPathName);

// Writes cDIB as a Windows bitmap into a new temporary file made as TempFileName makes one,
// through the descriptor that created it, and returns the file's path. On failure the file
// is deleted and tintorel::Error says why.
std::string WriteTempBitmap(const cDIBSection& cDIB, const std::string& sPrefix);

}  // namespace tintorel
