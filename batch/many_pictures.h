#pragma once

#include <iosfwd>

#include "batch/arguments.h"

namespace tintorel::batch {

// The --into form: every input through the same chain, each written under the folder. A
// picture that fails gets one line and the others go on; the last line counts the pictures
// written and failed. Returns 0 when every picture was written, 1 otherwise. Raises
// UsageError for outputs that clash and tintorel::Error for a list that can't be read, both
// before any picture is read. The steps' files are read already.
int RunManyPictures(const Options& o, std::ostream& err);

}  // namespace tintorel::batch
