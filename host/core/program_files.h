#pragma once

#include <filesystem>
#include <string_view>

namespace tintorel::host {

// The files that come with the program (the palette "216ie.pal") lie beside the executable
// in the build tree and in ../share/tintorel/ from the executable's bin/ folder once
// installed. The installed copy is a plain prefix, so both are found relative to the
// executable and nothing is compiled in.

// The folder of the running executable; empty if the system cannot say.
std::filesystem::path ProgramFolder();

// The program's own file sName: the first of sProgramFolder/sName and
// sProgramFolder/../share/tintorel/sName that exists; the first when neither does, so that
// a message about the missing file names the place beside the program.
std::filesystem::path ProgramDataFile(const std::filesystem::path& sProgramFolder, std::string_view sName);

// As above, for the running executable.
std::filesystem::path ProgramDataFile(std::string_view sName);

}  // namespace tintorel::host
