#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

namespace tintorel::host {

// Writes a whole file so that the target never holds a partial one: the bytes go to a
// temporary file created exclusively in the target's folder, which is flushed and renamed
// over the target only when complete. When the target is a symbolic link, the file it points
// to is replaced and the link stays; an existing target keeps its permissions, a new one gets
// uNewFileMode less the file-creation mask. An existing
// device or pipe is written into as it is, never replaced; a folder is refused. On failure
// the target is as it was, no temporary file is left (a termination signal during the write
// removes it too, see pending_temp_files.h), and tintorel::Error says why.
// The process's file-creation mask (umask) as it was at the first call; a program that saves
// on several threads calls it once at start, before they run.
unsigned FileCreationMask();

void WriteFileAtomically(const std::string& sPath, std::initializer_list<std::span<const std::uint8_t>> parts,
                         unsigned uNewFileMode = 0666);

}  // namespace tintorel::host
