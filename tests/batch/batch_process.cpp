#include "batch/batch_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tintorel::test {

TempFolder::TempFolder() {
    std::string sTemplate = (std::filesystem::temp_directory_path() / "tintorel-test-XXXXXX").string();
    if (::mkdtemp(sTemplate.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = sTemplate;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(m_path)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

std::string readFile(const std::string& sPath) {
    std::ifstream in(sPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& sPath, const std::string& sBytes) {
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out << sBytes;
}

ProcessResult runBatch(const std::vector<std::string>& args) {
    const TempFolder capture;
    const std::string sOut = capture / "stdout", sErr = capture / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, sErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argv = {TINTOREL_BATCH_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& s : argv) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    pid_t pid = 0;
    ProcessResult result;
    if (posix_spawn(&pid, TINTOREL_BATCH_EXE, &actions, nullptr, pointers.data(), environ) == 0) {
        int iStatus = 0;
        ::waitpid(pid, &iStatus, 0);
        result.iExitCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.sOut = readFile(sOut);
    result.sErr = readFile(sErr);
    return result;
}

}  // namespace tintorel::test
