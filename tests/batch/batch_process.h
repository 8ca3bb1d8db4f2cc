#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tintorel::test {

struct ProcessResult {
    int iExitCode = -1;
    std::string sOut, sErr;
};

// How the child runs: its working folder, a limit on the size of the files it writes, a file
// for its standard input (else /dev/null), and a standard output that is a pipe whose reading
// end is closed already.
struct RunOptions {
    RunOptions() = default;
    RunOptions(std::string sIn, std::optional<std::uint64_t> uLimit = std::nullopt)
        : sFolder(std::move(sIn)), uFileSizeLimit(uLimit) {}
    std::string sFolder;
    std::optional<std::uint64_t> uFileSizeLimit;
    std::string sStdinFile;
    bool bClosedPipeOut = false;
};

// Starts tintorel-batch with the arguments, stdout and stderr going to the two files; the
// termination signals have their default actions in it. Returns the process id.
pid_t startBatch(const std::vector<std::string>& args, const std::string& sOut, const std::string& sErr,
                 const RunOptions& options = {});

// Waits for the process: its exit code, or 128 + the signal that ended it.
int waitForExit(pid_t pid);

// Runs tintorel-batch with the arguments; stdout and stderr are captured.
ProcessResult runBatch(const std::vector<std::string>& args, const RunOptions& options = {});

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
