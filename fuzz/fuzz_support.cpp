/*
 * Puts input bytes into real files for readers that take a path, within one folder per process; a
 * failure aborts through Violated.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tintorel::fuzz {

const std::string& ScratchFolder() {
    struct Folder {
        std::string sPath;
        Folder() {
            std::string sTemplate = (std::filesystem::temp_directory_path() / "tintorel-fuzz-XXXXXX").string();
            // mkdtemp replaces the X's in place, so sTemplate holds the real path afterwards.
            if (::mkdtemp(sTemplate.data()) == nullptr) Violated("a scratch folder can be made");
            sPath = sTemplate;
        }
        ~Folder() {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::error_code error;
            std::filesystem::remove_all(sPath, error);
        }
    };
    static const Folder folder;
    return folder.sPath;
}

std::string WriteScratchFile(const std::string& sName, const std::uint8_t* pData, std::size_t uSize) {
    std::string sPath = ScratchFolder();
    sPath.append("/").append(sName);
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(uSize));
    // Closing flushes, so a late write error shows in the state tested next.
    out.close();
    if (!out) Violated("the scratch file can be written");
    return sPath;
}

}  // namespace tintorel::fuzz
