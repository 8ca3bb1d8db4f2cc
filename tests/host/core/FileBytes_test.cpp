// Whole files read into memory: regular files, FIFOs, devices, odd names, and files that
// change size while they are read.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "host/core/FileBytes.h"
#include "support/scratch_folder.h"

namespace {

using namespace tintorel;
using host::FileRead;
using host::ReadFileBytes;

TEST(FileBytes, RegularFilesAndTheirFailures) {
    const test::ScratchFolder folder;
    // The length is given because the text holds a NUL; without it the string would end after
    // "some".
    const std::string sBytes("some\0bytes\xFF", 11);
    folder.Write("plain", sBytes);
    folder.Write("empty", "");
    folder.Write("not-utf8-\xFF\xFE.bin", sBytes);
    ::mkdir(folder.Path("folder").c_str(), 0700);
    // The limit is inclusive: the 11 bytes of "plain" pass with 11 and are refused with 10, and a
    // refused file hands back no bytes. The path with a NUL inside must not be cut there, or
    // "plain" would be read in its place.
    struct Case {
        std::string sPath;
        std::size_t uMaxBytes;
        FileRead eResult;
        std::string sBytes;
    } aCases[] = {
        {folder.Path("plain"), 11, FileRead::kDone, sBytes},
        {folder.Path("not-utf8-\xFF\xFE.bin"), 100, FileRead::kDone, sBytes},
        {folder.Path("empty"), 100, FileRead::kDone, ""},
        {folder.Path("plain"), 10, FileRead::kTooLarge, ""},
        {folder.Path("missing"), 100, FileRead::kNotFound, ""},
        {folder.Path("plain/below"), 100, FileRead::kNotFound, ""},
        {folder.Path("folder"), 100, FileRead::kFolder, ""},
        {"", 100, FileRead::kNotFound, ""},
        {std::string(folder.Path("plain")).append(1, '\0').append("x"), 100, FileRead::kNotFound, ""},
    };
    for (const Case& c : aCases) {
        const host::FileBytes file = ReadFileBytes(c.sPath, c.uMaxBytes);
        EXPECT_EQ(file.eResult, c.eResult) << c.sPath;
        EXPECT_EQ(file.sBytes, c.sBytes) << c.sPath;
    }
}

TEST(FileBytes, AFileThatShrinksOrGrowsWhileReadIsReportedChanged) {
    const test::ScratchFolder folder;
    const std::string sPath = folder.Write("f", "0123456789");
    // The file holds 10 bytes, so a stated 20 looks like a file that shrank since it was measured
    // and 9 like one that grew. This tests both without a race against a real writer.
    for (std::size_t uStatedSize : {std::size_t{20}, std::size_t{9}, std::size_t{10}}) {
        // Opened anew for each size, because reading moves the descriptor's position.
        const int iFd = ::open(sPath.c_str(), O_RDONLY);
        ASSERT_GE(iFd, 0);
        const host::FileBytes file = host::detail::ReadRegularFile(iFd, uStatedSize);
        ::close(iFd);
        EXPECT_EQ(file.eResult, uStatedSize == 10 ? FileRead::kDone : FileRead::kChanged) << uStatedSize;
        EXPECT_EQ(file.sBytes, uStatedSize == 10 ? "0123456789" : "");
    }
}

TEST(FileBytes, AFifoIsReadAsAStreamUpToTheLimit) {
    const test::ScratchFolder folder;
    const std::string sFifo = folder.Path("fifo");
    ASSERT_EQ(::mkfifo(sFifo.c_str(), 0600), 0);
    const std::string sBytes(200'000, 'x');   // more than one pipe's buffer and one read
    std::signal(SIGPIPE, SIG_IGN);              // a writer the reader leaves sees EPIPE instead
    // With 200,000 the stream fits exactly; with 199,999 a single byte too many must turn the
    // result into kTooLarge.
    for (std::size_t uMaxBytes : {sBytes.size(), sBytes.size() - 1}) {
        // Opening a FIFO blocks until its other end is opened too, so writer and reader need
        // separate threads.
        std::thread writer([&] {
            const int iFd = ::open(sFifo.c_str(), O_WRONLY);
            std::size_t uDone = 0;
            while (iFd >= 0 && uDone < sBytes.size()) {
                // A pipe may take only part of the data, so the next write goes on from uDone.
                const ssize_t n = ::write(iFd, sBytes.data() + uDone, sBytes.size() - uDone);
                if (n <= 0) break;   // the reader gave up: too large
                uDone += static_cast<std::size_t>(n);
            }
            // Closing gives the reader its end of file; it would otherwise wait for more bytes.
            if (iFd >= 0) ::close(iFd);
        });
        const host::FileBytes file = ReadFileBytes(sFifo, uMaxBytes);
        // The writer uses this round's variables by reference, and two writers must not share the
        // FIFO, so it ends before the next round.
        writer.join();
        EXPECT_EQ(file.eResult, uMaxBytes == sBytes.size() ? FileRead::kDone : FileRead::kTooLarge);
        EXPECT_EQ(file.sBytes.size(), uMaxBytes == sBytes.size() ? sBytes.size() : 0u);
    }
}

TEST(FileBytes, ACharacterDeviceIsReadAsAStream) {
    const test::ScratchFolder folder;
    const std::string sZero = folder.Path("zero");
    // On Linux, device 1,5 is /dev/zero and 1,3 below is /dev/null.
    if (::mknod(sZero.c_str(), S_IFCHR | 0600, makedev(1, 5)) != 0) GTEST_SKIP() << "making a device needs root";
    // This stream has no end, so only the limit can stop the read.
    EXPECT_EQ(ReadFileBytes(sZero, 100'000).eResult, FileRead::kTooLarge);   // endless zeros
    const std::string sNull = folder.Path("null");
    ASSERT_EQ(::mknod(sNull.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    const host::FileBytes file = ReadFileBytes(sNull, 100);
    EXPECT_EQ(file.eResult, FileRead::kDone);
    EXPECT_TRUE(file.sBytes.empty());
}

}  // namespace
