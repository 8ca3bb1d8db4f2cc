#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tintorel::batch {

// Runs tintorel-batch on its arguments (without the program name) and returns the exit
// code: 0 done, 1 failed, 2 usage. Messages go to err, --help to out. The picture loader
// must be installed before.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tintorel::batch
