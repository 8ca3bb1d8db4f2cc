#pragma once

#include <string>
#include <vector>

namespace tintorel::batch {

// The input names of --files-from: one a line, or each ending in a NUL byte (bNul, as
// find -print0 writes them); "-" reads them from standard input. Empty names are skipped.
// Raises tintorel::Error when the list can't be read.
std::vector<std::string> ReadInputNames(const std::string& sListFile, bool bNul);

}  // namespace tintorel::batch
