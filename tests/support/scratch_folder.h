#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes. Names inside it are plain byte strings, so they may be any bytes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace tintorel::test {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string sTemplate = (std::filesystem::temp_directory_path() / "tintorel-test-XXXXXX").string();
        if (::mkdtemp(sTemplate.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_sPath = sTemplate;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_sPath, ec);
    }

    std::string Path(const std::string& sName) const { return m_sPath + "/" + sName; }
    std::string Write(const std::string& sName, const std::string& sBytes) const {
        std::ofstream(Path(sName), std::ios::binary) << sBytes;
        return Path(sName);
    }

private:
    std::string m_sPath;
};

}  // namespace tintorel::test
