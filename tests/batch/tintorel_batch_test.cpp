/*
 * Runs the batch as a separate process and compares the bytes of its OUTPUT with what the same
 * operations give in the test process. For that, callOf builds the operations, runInProcess
 * applies them in order to a copy of the input, and bitmapBytes turns the result into the expected
 * file. The fixture gives each test its own folder with a fresh in.bmp, so tests share no files.
 * The other tests cover options, messages and exit codes: 2 for a faulty command line or kernel
 * text, 1 when a file or a step fails.
 */
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "batch/batch_process.h"
#include "engine/OperationTable.h"
#include "pixel/bmp_file.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::runBatch;
using test::TempFolder;

// The bytes a 24-bit bitmap file of this picture has.
std::string bitmapBytes(const cDIBSection& c) {
    // The file is the header followed directly by the pixel bytes, so a comparison with this
    // string covers every byte of OUTPUT, row padding included.
    const auto aHeader = BitmapFileHeader(c);
    std::string s(aHeader.begin(), aHeader.end());
    const auto bits = test::bytesOf(c);
    return s + std::string(bits.begin(), bits.end());
}

// A batch word's operation with its declared values, or with these.
OperationCall callOf(const std::string& sWord) { return OperationCall(*findOperation(sWord)); }
// The word must be one that findOperation knows, since its result is dereferenced at once.
// "combine" works here although the batch refuses it as a word.
OperationCall callOf(const std::string& sWord, OperationParams params) {
    return OperationCall(*findOperation(sWord), std::move(params));
}

// Runs a chain of operations in this process on the same buffers, for comparison.
cDIBSection runInProcess(const cDIBSection& cInput, const std::vector<OperationCall>& chain) {
    // The work is done on a copy, so one input can serve many comparisons. cWork starts at the
    // same size as the picture.
    cDIBSection cPicture = test::copyOf(cInput), cWork;
    cWork.Create(cPicture.Width(), cPicture.Height());
    cImageProcessDIB cEngine;
    // Each step takes the picture the step before left in cPicture, and the size may change on the
    // way: resample=7x30 turns 23x11 into 7x30. The result is therefore read from cPicture and not
    // from cWork.
    for (const OperationCall& call : chain) call.Run({cEngine, cPicture, cWork});
    return cPicture;
}

// Counts newlines, so a message without its final newline counts as no line, and the checks for
// exactly one line also require that it is ended.
int lineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// "WORD digits.digit ms"
bool isTimeLine(const std::string& sLine, const std::string& sWord) {
    const std::string sPrefix = sWord + ' ', sSuffix = " ms";
    if (!sLine.starts_with(sPrefix) || !sLine.ends_with(sSuffix)) return false;
    // In "soften ms" the prefix and suffix share one space, and 9 - 7 - 3 wraps round to a huge
    // length. substr then simply gives the rest, "ms", which is rejected below for having no dot.
    const std::string sNumber = sLine.substr(sPrefix.size(), sLine.size() - sPrefix.size() - sSuffix.size());
    const auto uDot = sNumber.find('.');
    const auto digits = [](const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; };
    // The size test demands exactly one digit after the dot: "12.5" has its dot at 2 and size 4,
    // while "12.50" has size 5 and fails.
    return uDot != std::string::npos && digits(sNumber.substr(0, uDot)) && sNumber.size() == uDot + 2 &&
           digits(sNumber.substr(uDot + 1));
}

// The search goes on one character after the start of the last hit, so overlapping hits count
// separately: "aa" occurs twice in "aaa".
int occurrences(const std::string& s, const std::string& sPart) {
    int n = 0;
    for (auto u = s.find(sPart); u != std::string::npos; u = s.find(sPart, u + 1)) ++n;
    return n;
}

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Several tests depend on 23x11: the resample to an unchanged size, the 15x11 result of
        // the combinations, and the top row at y = 10. A row is 69 bytes of pixels, which a bitmap
        // pads to 72, so padding is tested as well.
        m_cInput = test::makeNoisePicture(23, 11, 5);
        SaveBitmapFile(m_cInput, m_folder / "in.bmp");
    }
    TempFolder m_folder;
    cDIBSection m_cInput;
};

TEST_F(BatchTest, FiltersMatchTheEngineInProcess) {
    // These words take no value, so both sides run with the parameters the operation table
    // declares.
    for (const char* sWord : {"soften", "soften-more", "blur", "blur-more", "sharpen", "sharpen-more", "unsharp", "emboss",
                              "minimum", "median", "maximum", "negative"}) {
        const auto r = runBatch({m_folder / "in.bmp", m_folder / "out.bmp", sWord});
        ASSERT_EQ(r.iExitCode, 0) << sWord << ": " << r.sErr;
        EXPECT_EQ(r.sErr, "");
        // All words write to the same out.bmp, so a run that left the file alone would be caught
        // by the previous word's picture.
        EXPECT_EQ(test::readFile(m_folder / "out.bmp"), bitmapBytes(runInProcess(m_cInput, {callOf(sWord)}))) << sWord;
    }
}

TEST_F(BatchTest, ColourOperationsMatchTheEngineInProcess) {
    struct Case {
        std::string sArg;
        OperationCall call;
    };
    // "-.75" shows that the digit before the point may be left out. Both hues are exact as floats,
    // so the text and the literal give the same parameter. The last case asks for the size the
    // picture already has.
    const Case cases[] = {
        {"darken", callOf("darken")},
        {"lighten", callOf("lighten")},
        {"grayscale", callOf("grayscale")},
        {"bw", callOf("bw")},
        {"colourise=2.5", callOf("colourise", HueParams{2.5f})},
        {"colourise=-.75", callOf("colourise", HueParams{-0.75f})},
        {std::string("palette=") + TINTOREL_PALETTE_FILE, callOf("palette", PaletteParams{TINTOREL_PALETTE_FILE})},
        {"resample=7x30", callOf("resample", SizeParams{7, 30})},
        {"resample=23x11", callOf("resample", SizeParams{23, 11})},
    };
    for (const Case& c : cases) {
        const auto r = runBatch({m_folder / "in.bmp", m_folder / "out.bmp", c.sArg});
        ASSERT_EQ(r.iExitCode, 0) << c.sArg << ": " << r.sErr;
        EXPECT_EQ(test::readFile(m_folder / "out.bmp"), bitmapBytes(runInProcess(m_cInput, {c.call}))) << c.sArg;
    }
}

TEST_F(BatchTest, SeedRepeatsNoiseAtEveryThreadCount) {
    std::string sFirst;
    for (const char* sThreads : {"1", "3", "7"}) {
        const auto r = runBatch({"--threads", sThreads, "--seed", "1234", m_folder / "in.bmp", m_folder / "out.bmp",
                                 "noise=40", "noise=20,random"});
        ASSERT_EQ(r.iExitCode, 0) << r.sErr;
        const std::string sOut = test::readFile(m_folder / "out.bmp");
        // The single-thread output becomes the reference. The first comparison is thus with
        // itself, and the runs with 3 and 7 threads are the real checks: the noise must not depend
        // on how the work is divided.
        if (sFirst.empty()) sFirst = sOut;
        EXPECT_EQ(sOut, sFirst) << sThreads << " threads";
    }
    // Without this the runs above would also agree if the noise did nothing at all.
    EXPECT_NE(sFirst, bitmapBytes(m_cInput)) << "the noise changed the picture";
    const auto other = runBatch({"--seed", "1235", m_folder / "in.bmp", m_folder / "out.bmp", "noise=40", "noise=20,random"});
    ASSERT_EQ(other.iExitCode, 0);
    EXPECT_NE(test::readFile(m_folder / "out.bmp"), sFirst) << "another seed, other noise";
}

TEST_F(BatchTest, ChainsAndThreadCountsGiveTheSameBytes) {
    // All three filters read neighbouring pixels, so a step has to be complete on every thread
    // before the next one begins; otherwise the bytes could vary with the thread count.
    const std::string sExpected = bitmapBytes(runInProcess(m_cInput, {callOf("soften"), callOf("sharpen"), callOf("median")}));
    for (const char* sThreads : {"1", "2", "7"}) {
        const auto r = runBatch({"--threads", sThreads, m_folder / "in.bmp", m_folder / "out.bmp", "soften", "sharpen", "median"});
        ASSERT_EQ(r.iExitCode, 0) << r.sErr;
        EXPECT_EQ(test::readFile(m_folder / "out.bmp"), sExpected) << sThreads << " threads";
    }
}

TEST_F(BatchTest, KernelFileOrientation) {
    // Line k, item j is the value at (k - 1, j - 1): a 1 on line 2, item 0 is (1, -1), which
    // takes the pixel one column right and one memory row down.
    test::writeFile(m_folder / "k.txt", "1\n0 0 0\r\n0 0 0\n1 0 0\n\n");
    // The file mixes CRLF and LF line ends and closes with an empty line, and must still be
    // accepted.
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "out.bmp", "kernel=" + (m_folder / "k.txt")});
    ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    // The 1 is the weight from the first line of the file; the single entry set below is the only
    // one that isn't zero.
    KernelParams tKernel{Kernel(3), 1};
    tKernel.cKernel.At(1, -1) = 1;
    const cDIBSection cExpected = runInProcess(m_cInput, {callOf("kernel", tKernel)});
    // This ties the orientation to real pixels: entry (1, -1) makes (5, 5) take its value from (5
    // + 1, 5 - 1) = (6, 4). The byte comparison alone would only show that the file and At(1, -1)
    // agree.
    EXPECT_EQ(test::at(cExpected, 5, 5, 1), test::at(m_cInput, 6, 4, 1));
    EXPECT_EQ(test::readFile(m_folder / "out.bmp"), bitmapBytes(cExpected));
}

TEST_F(BatchTest, CombinationsUseTheSmallerSizeAndTopLeftParts) {
    const cDIBSection cSecond = test::makeNoisePicture(15, 17, 8);
    SaveBitmapFile(cSecond, m_folder / "second.bmp");
    struct Case {
        std::string sArg;
        OperationCall call;
    };
    // Keeps the declared parameters of the word, its combination type among them, and adds only
    // the second picture. The call holds a pointer, so cSecond must outlive the cases.
    const auto withSecond = [&](const std::string& sWord) {
        OperationCall call = callOf(sWord);
        call.As<CombineParams>().pSource2 = &cSecond;
        return call;
    };
    // The four numbers of the word stand in the order M1, O1, M2, O2, the same as the last four
    // fields of CombineParams.
    const Case cases[] = {
        {"add=" + (m_folder / "second.bmp") + ",2,-10,-1,30",
         callOf("add", CombineParams{1, nullptr, &cSecond, 2, -10, -1, 30})},
        {"darkest=" + (m_folder / "second.bmp"), withSecond("darkest")},
        {"lightest=" + (m_folder / "second.bmp"), withSecond("lightest")}};
    for (const Case& c : cases) {
        const auto r = runBatch({m_folder / "in.bmp", m_folder / "out.bmp", c.sArg});
        ASSERT_EQ(r.iExitCode, 0) << r.sErr;
        const cDIBSection cExpected = runInProcess(m_cInput, {c.call});
        // Width and height are taken separately: 15 is the smaller of 23 and 15, 11 the smaller of
        // 11 and 17, so the result has the size of neither source.
        EXPECT_EQ(cExpected.Width(), 15);
        EXPECT_EQ(cExpected.Height(), 11);
        EXPECT_EQ(test::readFile(m_folder / "out.bmp"), bitmapBytes(cExpected)) << c.sArg;
    }
    // The top-left part as displayed: with no combination the first source's top row stays.
    const cDIBSection cFirstOnly = runInProcess(m_cInput, {callOf("combine", CombineParams{0, nullptr, &cSecond})});
    // Rows count from the bottom, so y = 10 is the top row of an 11-row picture.
    EXPECT_EQ(test::at(cFirstOnly, 0, 10, 0), test::at(m_cInput, 0, 10, 0));
}

TEST_F(BatchTest, OutputMayBeInputAndKeepsPermissions) {
    ::chmod((m_folder / "in.bmp").c_str(), 0640);
    // The input has to be read completely before the save replaces it, as both names mean the same
    // file.
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "in.bmp", "blur"});
    ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    EXPECT_EQ(test::readFile(m_folder / "in.bmp"), bitmapBytes(runInProcess(m_cInput, {callOf("blur")})));
    struct stat st {};
    ::stat((m_folder / "in.bmp").c_str(), &st);
    // The mask drops the file type bits. 0640 differs from the 0644 a new file gets under the
    // common umask 022, so a save that forgot to carry the permissions over would show.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(m_folder.names(), std::vector<std::string>{"in.bmp"}) << "no temporary file is left";
}

TEST_F(BatchTest, SymbolicLinkOutputReplacesItsTarget) {
    test::writeFile(m_folder / "real.bmp", "old");
    // A relative target is resolved from the folder of the link, not from the current folder of
    // the process.
    std::filesystem::create_symlink("real.bmp", m_folder.path() / "link.bmp");
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "link.bmp", "negative"});
    ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    // Renaming a new file onto link.bmp would replace the link itself, so the save has to follow
    // it to real.bmp first.
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder.path() / "link.bmp"));
    EXPECT_EQ(test::readFile(m_folder / "real.bmp"), bitmapBytes(runInProcess(m_cInput, {callOf("negative")})));
}

TEST_F(BatchTest, TimePrintsOneLinePerOperation) {
    const auto r = runBatch({"--time", m_folder / "in.bmp", m_folder / "out.bmp", "soften", "negative"});
    ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    // "soften 3.4 ms", then "negative 0.1 ms": milliseconds to a tenth.
    std::istringstream lines(r.sErr);
    // The time lines must come in the order of the operations.
    for (const char* sWord : {"soften", "negative"}) {
        std::string sLine;
        std::getline(lines, sLine);
        EXPECT_TRUE(isTimeLine(sLine, sWord)) << sLine;
    }
    // The loop reads only two lines; this makes sure that nothing follows them.
    EXPECT_EQ(lineCount(r.sErr), 2) << r.sErr;
    const auto p = runBatch({"--progress", m_folder / "in.bmp", m_folder / "out.bmp", "soften"});
    ASSERT_EQ(p.iExitCode, 0) << p.sErr;
    EXPECT_NE(p.sErr.find("100%"), std::string::npos) << p.sErr;
}

// Options may stand anywhere; "--" ends them, so that a file may be named like one.
TEST_F(BatchTest, OptionsAnywhereAndDoubleDashEndsThem) {
    // The run starts in the test folder, so bare names such as in.bmp are found there; no
    // file-size limit is set.
    const test::RunOptions inFolder{m_folder.path().string(), std::nullopt};
    const std::string sNegative = bitmapBytes(runInProcess(m_cInput, {callOf("negative")}));
    std::filesystem::copy_file(m_folder.path() / "in.bmp", m_folder.path() / "--time");
    struct Case {
        std::vector<std::string> args;
        const char* sOutput;   // the file that holds the negative afterwards
        int iTimeLines;
    };
    // In the fourth case "--time" follows "--" and is the input file, so no time is printed. In
    // the fifth the first "--time" is the option and the second is OUTPUT, so there is one time
    // line and the negative ends up in the file of that name.
    const Case cases[] = {
        {{"in.bmp", "out.bmp", "negative", "--time"}, "out.bmp", 1},
        {{"in.bmp", "--threads", "2", "out.bmp", "--time", "negative"}, "out.bmp", 1},
        {{"--seed", "7", "in.bmp", "out.bmp", "negative", "--progress"}, "out.bmp", 0},
        {{"--", "--time", "out.bmp", "negative"}, "out.bmp", 0},
        {{"--time", "in.bmp", "--", "--time", "negative"}, "--time", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        // Old contents keep the negative of an earlier case from passing as the result of this
        // one.
        test::writeFile(m_folder / "out.bmp", "old");
        // The last case overwrites "--time" with its output, and the fourth reads it as input.
        // Restoring it each time keeps the cases independent of their order.
        std::filesystem::copy_file(m_folder.path() / "in.bmp", m_folder.path() / "--time",
                                   std::filesystem::copy_options::overwrite_existing);
        const auto r = runBatch(c.args, inFolder);
        ASSERT_EQ(r.iExitCode, 0) << r.sErr;
        EXPECT_EQ(test::readFile(m_folder / c.sOutput), sNegative);
        // Counts only time lines, because --progress writes to stderr as well.
        EXPECT_EQ(occurrences(r.sErr, " ms\n"), c.iTimeLines) << r.sErr;
    }
    // The README's example, and help wherever it stands.
    const auto readme = runBatch({"in.bmp", "holiday.bmp", "soften", "sharpen", "--time"}, inFolder);
    EXPECT_EQ(readme.iExitCode, 0) << readme.sErr;
    EXPECT_EQ(lineCount(readme.sErr), 2) << readme.sErr;
    // Help wins over the misspelt operation, and in.bmp need not exist: this run doesn't start in
    // the test folder.
    const auto help = runBatch({"in.bmp", "out.bmp", "sofften", "--help"});
    EXPECT_EQ(help.iExitCode, 0);
    EXPECT_NE(help.sOut.find("Usage:"), std::string::npos);
    // After "--" nothing is an option: "--help" is then a file that isn't there.
    const auto late = runBatch({"--", "--help", "out.bmp", "negative"}, inFolder);
    // Exit 1 and not 2, since the command line is in order and only the file is missing.
    EXPECT_EQ(late.iExitCode, 1) << late.sErr;
    EXPECT_NE(late.sErr.find("--help"), std::string::npos) << late.sErr;
    // An unknown option is refused after the operations just as before them.
    EXPECT_EQ(runBatch({"in.bmp", "out.bmp", "negative", "--fast"}, inFolder).iExitCode, 2);
}

TEST_F(BatchTest, KernelFileMayBeginWithAByteOrderMark) {
    // The literal is split because a hex escape takes every hex digit that follows: "\xBF1" would
    // be read as one escape and not as the last mark byte and a "1".
    test::writeFile(m_folder / "k.txt", "\xEF\xBB\xBF" "1\r\n0 0 0\r\n0 0 0\r\n1 0 0\r\n");
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "out.bmp", "kernel=" + (m_folder / "k.txt")});
    ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    KernelParams tKernel{Kernel(3), 1};
    tKernel.cKernel.At(1, -1) = 1;
    EXPECT_EQ(test::readFile(m_folder / "out.bmp"), bitmapBytes(runInProcess(m_cInput, {callOf("kernel", tKernel)})));
}

// A bad field is repeated short and printable: a NUL can't cut the line, an escape byte
// never reaches the terminal, a huge token gives a short line.
TEST_F(BatchTest, BadFieldsAreQuotedShortAndPrintable) {
    // Longer than Linux allows for one argument, so this text is used only inside the kernel file.
    const std::string sHuge(900 * 1024, '7');
    const std::string sLongArgument(100 * 1024, '7');   // within the system's limit for one argument
    struct Case {
        const char* sWhy;
        std::vector<std::string> args;   // "K" stands for kernel=<the kernel file>
        std::string sKernel;
        const char* sMentions;
    };
    // The two texts with a NUL give their length, as a plain literal would end at the NUL. In the
    // expected messages "?" stands for the unprintable byte, and the closing quote right after the
    // dots also fixes where a long token is cut.
    const Case cases[] = {
        {"NUL in a value", {"K"}, std::string("1\n1 1 1\n1 \0x 1\n1 1 1\n", 20), "\"?x\" is not"},
        {"NUL in the weight", {"K"}, std::string("1\0\n1 1 1\n1 1 1\n1 1 1\n", 21), "line 1"},
        {"escape bytes", {"K"}, "1\n1 1 1\n1 \x1b[31mred 1\n1 1 1\n", "\"?[31mred\""},
        {"a 900 KB token", {"K"}, "1\n1 1 1\n1 " + sHuge + " 1\n1 1 1\n", "\"7777777777777777...\""},
        {"a 900 KB weight", {"K"}, sHuge + "\n1 1 1\n1 1 1\n1 1 1\n", "\"7777777777777777...\""},
        {"escape bytes in an operation", {"\x1b]0;title\x07"}, "", "unknown operation"},
        {"a 100 KB number", {"noise=" + sLongArgument}, "", "PERCENT"},
        {"escape bytes in a hue", {"colourise=\x1b[2J"}, "", "hue"},
        {"escape bytes in an option", {"--\x1b[2J"}, "", "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sWhy);
        test::writeFile(m_folder / "k.txt", c.sKernel);
        std::vector<std::string> args = {m_folder / "in.bmp", m_folder / "out.bmp"};
        for (const std::string& sArg : c.args) args.push_back(sArg == "K" ? "kernel=" + (m_folder / "k.txt") : sArg);
        const auto r = runBatch(args);
        EXPECT_EQ(r.iExitCode, 2);
        EXPECT_EQ(lineCount(r.sErr), 1) << r.sErr;
        // The message may name the kernel file, and the length of the temporary folder's path
        // varies, so the path is allowed for on top of the 200 characters.
        EXPECT_LT(r.sErr.size(), 200u + (m_folder / "k.txt").size()) << r.sErr;
        EXPECT_NE(r.sErr.find(c.sMentions), std::string::npos) << r.sErr;
        // The final newline is left out. Writing i + 1 < size() also copes with an empty text,
        // where size() - 1 would wrap round. A byte above 0x7F fails whether char is signed or
        // not: it is either negative or too large.
        for (std::size_t i = 0; i + 1 < r.sErr.size(); ++i)
            EXPECT_TRUE(r.sErr[i] >= 0x20 && r.sErr[i] < 0x7F) << "byte " << i << " of " << r.sErr;
    }
}

TEST_F(BatchTest, HelpListsOperationsAndOrientation) {
    const auto r = runBatch({"--help"});
    EXPECT_EQ(r.iExitCode, 0);
    // Help that was asked for goes to stdout and leaves stderr empty.
    EXPECT_EQ(r.sErr, "");
    for (const char* sWord : {"soften", "kernel=FILE", "add=FILE,M1,O1,M2,O2", "lightest=FILE", "resample=WxH", "line k"})
        EXPECT_NE(r.sOut.find(sWord), std::string::npos) << sWord;
}

// Every failure: its exit code, exactly one line on stderr, OUTPUT as it was, nothing left.
TEST_F(BatchTest, FailuresLeaveOutputAsItWas) {
    test::writeFile(m_folder / "out.bmp", "previous contents");
    // Begins with the bitmap signature, so recognising the format is not enough to reject it; the
    // header has to be checked.
    test::writeFile(m_folder / "broken.bmp", "BM this is not a bitmap at all");
    test::writeFile(m_folder / "bad-kernel.txt", "1\n1 2\n3 4\n");
    test::writeFile(m_folder / "bad-value.txt", "1\n1 1 1\n1 x 1\n1 1 1\n");
    // A 2x2 kernel has no middle entry, and must be refused although all its values are good.
    test::writeFile(m_folder / "even.txt", "1\n1 1\n1 1\n");
    const std::string in = m_folder / "in.bmp", out = m_folder / "out.bmp";
    struct Case {
        std::vector<std::string> args;
        int iExit;
        std::string sMentions;
    };
    // A kernel file with bad text gives 2, but a missing one gives 1. "--threads" takes the next
    // argument, here the input path, as its value. 2147483648 is one more than a signed 32-bit
    // number holds. At three bytes a pixel, 100000x100000 would need 30,000,000,000 bytes. The
    // cases with "soften" first fail after a step that is valid in itself, and OUTPUT must still
    // be untouched.
    const std::vector<Case> cases = {
        {{}, 2, "no arguments"},
        {{in, out}, 2, "OP"},
        {{in, out, "sofften"}, 2, "sofften"},
        {{"--fast", in, out, "soften"}, 2, "--fast"},
        {{"--threads", "0", in, out, "soften"}, 2, "--threads"},
        {{"--threads", in, out, "soften"}, 2, "--threads"},
        {{"--seed", "-1", in, out, "noise=5"}, 2, "--seed"},
        {{in, out, "soften=3"}, 2, "soften=3"},
        {{in, out, "combine=" + in}, 2, "combine"},
        {{in, out, "add=" + in + ",1,x,1,1"}, 2, "O1"},
        {{in, out, "add=" + in + ",1,1,1"}, 2, "add="},
        {{in, out, "add=" + in + ",1,1,1,99999999999"}, 2, "O2"},
        {{in, out, "noise=abc"}, 2, "PERCENT"},
        {{in, out, "noise=5,sometimes"}, 2, "noise"},
        {{in, out, "resample=10"}, 2, "WxH"},
        {{in, out, "colourise=two"}, 2, "hue"},
        {{in, out, "kernel=" + (m_folder / "bad-kernel.txt")}, 2, "bad-kernel.txt"},
        {{in, out, "kernel=" + (m_folder / "bad-value.txt")}, 2, "line 3"},
        {{in, out, "kernel=" + (m_folder / "even.txt")}, 2, "even.txt"},
        {{in, out, "kernel=" + (m_folder / "missing.txt")}, 1, "missing.txt"},
        {{m_folder / "missing.bmp", out, "soften"}, 1, "missing.bmp"},
        {{m_folder / "broken.bmp", out, "soften"}, 1, "broken.bmp"},
        {{in, out, "soften", "add=" + (m_folder / "broken.bmp") + ",1,0,1,0"}, 1, "broken.bmp"},
        {{in, out, "soften", "resample=0x5"}, 1, "resample=0x5"},
        {{in, out, "soften", "palette=" + (m_folder / "none.pal")}, 1, "none.pal"},
        {{in, out, "palette=" + (m_folder / "bad-kernel.txt")}, 1, "bad-kernel.txt"},
        {{in, out, "resample=100000x100000"}, 1, "resample=100000x100000"},
        {{in, out, "colourise=1e3"}, 2, "hue"},
        {{in, out, "noise=2147483648"}, 2, "PERCENT"},
        {{in, m_folder / "no-such-folder/out.bmp", "soften"}, 1, "no-such-folder"},
        {{in, m_folder.path().string(), "soften"}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        const auto r = runBatch(c.args);
        // The last argument labels a failure, as it is mostly the one that differs between cases.
        const std::string sWhat = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(r.iExitCode, c.iExit) << sWhat << ": " << r.sErr;
        EXPECT_EQ(lineCount(r.sErr), 1) << sWhat << ": " << r.sErr;
        EXPECT_NE(r.sErr.find(c.sMentions), std::string::npos) << sWhat << ": " << r.sErr;
        EXPECT_EQ(test::readFile(out), "previous contents") << sWhat;
    }
    // Checked once after all the runs: a temporary file left by any of them would still be listed
    // here.
    EXPECT_EQ(m_folder.names(), (std::vector<std::string>{"bad-kernel.txt", "bad-value.txt", "broken.bmp", "even.txt",
                                                          "in.bmp", "out.bmp"}));
}

TEST_F(BatchTest, PartialPictureWarnsOnlyWhenTheRunSucceeds) {
    // A JPEG whose end marker is missing: the loader gives what it has and says so.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    // A JPEG ends with the two-byte marker FF D9, so cutting two bytes removes the marker and
    // leaves all the picture data.
    test::writeFile(m_folder / "cut.jpg", bytes.left(bytes.size() - 2).toStdString());
    const auto r = runBatch({m_folder / "cut.jpg", m_folder / "out.bmp", "negative"});
    EXPECT_EQ(r.iExitCode, 0) << r.sErr;
    EXPECT_EQ(lineCount(r.sErr), 1) << r.sErr;
    EXPECT_NE(r.sErr.find("warning: '" + (m_folder / "cut.jpg") + "'"), std::string::npos) << r.sErr;
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "out.bmp"));
    // A later step fails: the error is the one line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{m_folder / "cut.jpg", m_folder / "out.bmp", "negative", "resample=0x5"},
          std::vector<std::string>{m_folder / "in.bmp", m_folder / "out.bmp", "darkest=" + (m_folder / "cut.jpg"),
                                   "palette=" + (m_folder / "none.pal")},
          std::vector<std::string>{m_folder / "cut.jpg", m_folder.path().string(), "negative"}}) {
        // The three runs fail in a later step, in a step after the cut picture was read as second
        // source, and in the save. The warning therefore can't be printed while loading; it has to
        // wait until the save has succeeded.
        const auto failed = runBatch(args);
        EXPECT_EQ(failed.iExitCode, 1) << failed.sErr;
        EXPECT_EQ(lineCount(failed.sErr), 1) << failed.sErr;
        EXPECT_EQ(failed.sErr.find("warning"), std::string::npos) << failed.sErr;
    }
}

TEST_F(BatchTest, AbsentOutputStaysAbsentOnFailure) {
    // "-3x2" is well-formed, so the run starts and soften comes first; only the second step fails,
    // hence exit 1.
    const auto r = runBatch({m_folder / "in.bmp", m_folder / "new.bmp", "soften", "resample=-3x2"});
    EXPECT_EQ(r.iExitCode, 1);
    // OUTPUT must not be created before every step has succeeded, or an empty file would remain
    // here.
    EXPECT_FALSE(std::filesystem::exists(m_folder.path() / "new.bmp"));
}

}  // namespace
}  // namespace tintorel
