#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tintorel::batch {

// Where the --into form writes an input's result: under sInto, with the extension replaced.
// A relative input keeps its relative path (photos/2024/a.jpg gives DIR/photos/2024/a.bmp);
// an absolute one, or one that climbs out of the current folder with "..", only its name.
std::string OutputPathFor(const std::string& sInput, const std::string& sInto, std::string_view sExtension);

// The output of every input, in order. Raises UsageError when two inputs would write the
// same file, or one would write over another's input before that one is read.
std::vector<std::string> OutputPaths(const std::vector<std::string>& inputs, const std::string& sInto,
                                     std::string_view sExtension);

}  // namespace tintorel::batch
