/*
 * Derives each input's output path and refuses sets that clash, going by names alone. Paths are
 * compared as absolute, normalised keys; one map holds the outputs and one the inputs, each
 * leading back to an input's index for the message.
 */
#include "batch/output_names.h"

#include <filesystem>
#include <unordered_map>

#include "batch/arguments.h"
#include "batch/message_line.h"

namespace tintorel::batch {
namespace {

namespace fs = std::filesystem;

// The same file, as far as the names tell without looking at the disk.
std::string fileKey(const std::string& sPath) { return fs::absolute(fs::path(sPath)).lexically_normal().string(); }

}  // namespace

std::string OutputPathFor(const std::string& sInput, const std::string& sInto, std::string_view sExtension) {
    // With its trailing slash, photos/ has an empty last part and would become photos/.bmp instead
    // of photos.bmp.
    std::string sTrimmed = sInput;
    while (sTrimmed.size() > 1 && sTrimmed.back() == '/') sTrimmed.pop_back();
    fs::path relative = fs::path(sTrimmed).lexically_normal();
    // The path is normalised by now, so a/../../b.jpg shows its leading ".." and keeps only b.jpg,
    // while a/../b.jpg is plain b.jpg.
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") relative = relative.filename();
    relative.replace_extension(std::string(".") + std::string(sExtension));
    return (fs::path(sInto) / relative).string();
}

std::vector<std::string> OutputPaths(const std::vector<std::string>& inputs, const std::string& sInto,
                                     std::string_view sExtension) {
    std::vector<std::string> outputs;
    outputs.reserve(inputs.size());
    std::unordered_map<std::string, std::size_t> writers, readers;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        outputs.push_back(OutputPathFor(inputs[i], sInto, sExtension));
        readers.emplace(fileKey(inputs[i]), i);
        // emplace leaves an earlier entry alone, so on a clash the iterator gives the first
        // writer: a.jpg and a.png would both write a.bmp.
        const auto [it, bNew] = writers.emplace(fileKey(outputs.back()), i);
        if (!bNew)
            throw UsageError(ShownName(inputs[it->second]) + " and " + ShownName(inputs[i]) + " would both write " +
                             ShownName(outputs.back()));
    }
    // A picture may be written over its own input, which is read first; not over another's.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // This needs the finished map of inputs, since the one written over may come later in the
        // list: with --into out, photos/a.jpg would write out/photos/a.bmp, which may itself be an
        // input.
        const auto it = readers.find(fileKey(outputs[i]));
        if (it != readers.end() && it->second != i)
            throw UsageError(ShownName(inputs[i]) + " would write " + ShownName(outputs[i]) + ", which is an INPUT too");
    }
    return outputs;
}

}  // namespace tintorel::batch
