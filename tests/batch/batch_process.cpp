/*
 * Runs tintorel-batch as a child process for the tests and gives back its exit code and what it
 * printed. runBatch makes a temporary folder, starts the child with its output streams on two
 * files there, waits for it, and reads the files once it has ended. A test that must act while the
 * child runs can call startBatch and then waitForExit itself. A temporary folder or pipe that
 * can't be made throws, while a setup step that fails in the child ends it with code 127.
 */
#include "batch/batch_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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
    // mkdtemp overwrites the X's in place, so it needs the string's own writable buffer.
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

pid_t startBatch(const std::vector<std::string>& args, const std::string& sOut, const std::string& sErr,
                 const RunOptions& options) {
    // Everything the child needs is made before fork(): between fork() and exec() only calls
    // that are safe in a copy of a threaded process are made.
    std::vector<std::string> argv = {TINTOREL_BATCH_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    // These point into the strings of argv, so argv must not change from here until execve.
    std::vector<char*> pointers;
    for (std::string& s : argv) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    const std::string sStdin = options.sStdinFile.empty() ? std::string("/dev/null") : options.sStdinFile;
    int aPipe[2] = {-1, -1};
    if (options.bClosedPipeOut && ::pipe(aPipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid != 0 && options.bClosedPipeOut) {
        ::close(aPipe[0]);
        ::close(aPipe[1]);
    }
    if (pid != 0) return pid;
    // An ignored signal stays ignored across exec, so one that the test's process ignores would
    // otherwise be ignored in the child too.
    for (const int iSignal : {SIGTERM, SIGHUP, SIGINT, SIGXFSZ, SIGPIPE}) ::signal(iSignal, SIG_DFL);
    // The three files are opened before the chdir below, so a relative path here counts from the
    // caller's folder, not from options.sFolder.
    const int fdOut = ::open(sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fdErr = ::open(sErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fdIn = ::open(sStdin.c_str(), O_RDONLY);
    if (fdOut < 0 || fdErr < 0 || fdIn < 0 || ::dup2(fdOut, 1) < 0 || ::dup2(fdErr, 2) < 0 || ::dup2(fdIn, 0) < 0)
        ::_exit(127);
    if (options.bClosedPipeOut) {
        ::close(aPipe[0]);
        // This replaces the output file as descriptor 1, so sOut stays empty. With both processes'
        // reading ends closed, a write fails with EPIPE.
        if (::dup2(aPipe[1], 1) < 0) ::_exit(127);
    }
    if (!options.sFolder.empty() && ::chdir(options.sFolder.c_str()) != 0) ::_exit(127);
    if (options.uFileSizeLimit) {
        const rlimit limit{*options.uFileSizeLimit, *options.uFileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(127);
    }
    ::execve(TINTOREL_BATCH_EXE, pointers.data(), environ);
    ::_exit(127);
}

int waitForExit(pid_t pid) {
    int iStatus = 0;
    if (::waitpid(pid, &iStatus, 0) != pid) return -1;
    // A child ended by SIGTERM (15) gives 143.
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
}

ProcessResult runBatch(const std::vector<std::string>& args, const RunOptions& options) {
    const TempFolder capture;
    const std::string sOut = capture / "stdout", sErr = capture / "stderr";
    ProcessResult result;
    result.iExitCode = waitForExit(startBatch(args, sOut, sErr, options));
    result.sOut = readFile(sOut);
    result.sErr = readFile(sErr);
    return result;
}

}  // namespace tintorel::test
