#pragma once

#include <string>
#include <vector>

namespace tintorel {

class mfrmMain;

// Opens the files named on the command line, in order, each as File > Open opens a file: one
// that fails shows its message and the rest still open. The names are bytes, so that a name
// that is not valid UTF-8 still reaches its file; an empty name is passed over.
void OpenStartupFiles(mfrmMain& cMain, const std::vector<std::string>& files);

}  // namespace tintorel
