/*
 * Locates the program's own data files from the path of the running executable, which Linux gives
 * as the link /proc/self/exe.
 */
#include "host/core/program_files.h"

#include <system_error>

namespace tintorel::host {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    const std::filesystem::path sExe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : sExe.parent_path();
}

std::filesystem::path ProgramDataFile(const std::filesystem::path& sProgramFolder, std::string_view sName) {
    const std::filesystem::path sBeside = sProgramFolder / sName;
    // For the folder /opt/t/bin this gives /opt/t/share/tintorel/ and the name: the ".." is folded
    // as text, without looking at the disk.
    const std::filesystem::path sInstalled =
        (sProgramFolder / ".." / "share" / "tintorel" / sName).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::exists(sBeside, ec) && std::filesystem::exists(sInstalled, ec)) return sInstalled;
    return sBeside;
}

std::filesystem::path ProgramDataFile(std::string_view sName) { return ProgramDataFile(ProgramFolder(), sName); }

}  // namespace tintorel::host
