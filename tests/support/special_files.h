#pragma once

// Pipes and device nodes made inside a test's own folder, for the code that reads or writes
// files that are not plain files. The system's own devices are never used.

#include <string>
#include <thread>

namespace tintorel::test {

// Reads a named pipe to its end on a thread of its own, as `cat pipe` would.
class PipeReader {
public:
    explicit PipeReader(std::string sPath);
    // Waits for the end and returns the bytes read. Should no writer ever have come, the pipe
    // is opened for writing here so that the reader's open() returns: the test can't hang.
    std::string Finish();

private:
    void Read();
    std::string m_sPath, m_sBytes;
    std::thread m_thread;
};

// Writes bytes into a named pipe on a thread of its own, as `printf ... > pipe` would.
class PipeWriter {
public:
    PipeWriter(std::string sPath, std::string sBytes);
    // Waits until the bytes are written. Should no reader ever have come, the pipe is opened
    // for reading here so that the writer's open() returns: the test can't hang.
    ~PipeWriter();
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

private:
    void Write();
    std::string m_sPath, m_sBytes;
    std::thread m_thread;
};

// Makes sPath a character device like /dev/null (1, 3) that can be opened for writing.
// Returns "" when done, or why it can't be done here (not permitted, a nodev file system).
std::string MakeNullDevice(const std::string& sPath);

}  // namespace tintorel::test
