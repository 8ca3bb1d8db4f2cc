#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tintorel::test {

struct ProcessResult {
    int iExitCode = -1;
    std::string sOut, sErr;
};

// Runs tintorel-batch with the arguments; stdout and stderr are captured.
ProcessResult runBatch(const std::vector<std::string>& args);

// A fresh folder, removed with its contents when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& sName) const { return (m_path / sName).string(); }
    const std::filesystem::path& path() const { return m_path; }
    std::vector<std::string> names() const;   // sorted

private:
    std::filesystem::path m_path;
};

std::string readFile(const std::string& sPath);
void writeFile(const std::string& sPath, const std::string& sBytes);

}  // namespace tintorel::test
