// The --into form against the single-picture form, the grammar of both, and pictures through
// standard input and output.
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "batch/batch_process.h"
#include "batch/job_count.h"
#include "batch/output_names.h"
#include "pixel/bmp_file.h"
#include "support/gif_bytes.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runBatch;
using test::TempFolder;
using test::writeFile;

// Counts newlines, so a last line without one is not counted.
int lineCount(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }
bool has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }

// A noise picture in a format Qt writes ("BMP" through our own writer).
std::string pictureBytes(const char* sFormat, int iWidth, int iHeight, std::uint32_t uSeed) {
    // The same size and seed are the source for each format, and channels 0, 1 and 2 are blue,
    // green and red.
    const cDIBSection c = test::makeNoisePicture(iWidth, iHeight, uSeed);
    if (std::string(sFormat) == "GIF") {   // Qt writes no GIF: a frame of 16 colours by hand
        test::GifFrame f;
        f.uScreenWidth = f.uWidth = static_cast<std::uint16_t>(iWidth);
        f.uScreenHeight = f.uHeight = static_cast<std::uint16_t>(iHeight);
        // The seed shifts the whole palette, so GIFs made with different seeds differ in their
        // colours as well as in their pixels. The mask keeps each entry to 24 bits.
        for (std::uint32_t i = 0; i < 16; ++i) f.aGlobal.push_back((i * 0x10f0e1u + uSeed * 0x3571u) & 0xFFFFFF);
        // The pixels go in row by row: i % iWidth is the column and i / iWidth the row. The blue
        // value modulo 16 always falls inside the 16-entry palette.
        for (int i = 0; i < iWidth * iHeight; ++i) f.aPixels.push_back(static_cast<std::uint8_t>(test::at(c, i % iWidth, i / iWidth, 0) % 16));
        return test::gifBytes(f);
    }
    if (std::string(sFormat) == "BMP") {
        const auto aHeader = BitmapFileHeader(c);
        const auto bits = test::bytesOf(c);
        return std::string(aHeader.begin(), aHeader.end()) + std::string(bits.begin(), bits.end());
    }
    QImage image(iWidth, iHeight, QImage::Format_RGB32);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
            image.setPixel(x, y, qRgb(test::at(c, x, y, 2), test::at(c, x, y, 1), test::at(c, x, y, 0)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, sFormat);
    return bytes.toStdString();
}

// A folder of pictures of several formats and sizes under awkward names, one broken, one
// that can't be read; run from inside it, so that the names are relative.
class ManyPictures : public ::testing::Test {
protected:
    // The names hold a space, a newline and a leading dash, and lie in folders of different depth,
    // so the tests that list them also check quoting, option parsing and the folders made for the
    // output.
    void SetUp() override {
        fs::create_directories(m_folder.path() / "in/deep er");
        add("in/a.bmp", pictureBytes("BMP", 13, 7, 1));
        add("in/deep er/b c.gif", pictureBytes("GIF", 20, 9, 2));
        add("in/line\nbreak.jpg", pictureBytes("JPEG", 33, 17, 3));
        add("-dash.png", pictureBytes("PNG", 5, 40, 4));
        add("in/wide.jpg", pictureBytes("JPEG", 150, 3, 5));
        m_broken = "in/broken.jpg";
        // Written directly and not through add(), because m_good must hold just the pictures that
        // convert. Forty bytes end long before the JPEG's pixel data.
        writeFile(m_folder / m_broken, pictureBytes("JPEG", 30, 30, 6).substr(0, 40));
        // A link to nothing: a file listed that can't be opened, whoever runs the test.
        m_unreadable = "in/gone.bmp";
        fs::create_symlink("nowhere.bmp", m_folder.path() / m_unreadable);
    }
    // Writes the file and records it as one that must convert. A test that adds a picture of its
    // own extends m_good as well.
    void add(const std::string& sName, const std::string& sBytes) {
        writeFile(m_folder / sName, sBytes);
        m_good.push_back(sName);
    }
    // The broken picture goes third and the unreadable one last, so good pictures stand on both
    // sides of a failure and must be written all the same. That makes seven inputs, of which five
    // succeed.
    std::vector<std::string> all() const {
        std::vector<std::string> v = m_good;
        v.insert(v.begin() + 2, m_broken);
        v.push_back(m_unreadable);
        return v;
    }
    // The child changes into the folder, so the names in the arguments and in its messages stay
    // relative. The test itself reads the results through m_folder.
    test::RunOptions inFolder() const { return {m_folder.path().string()}; }

    TempFolder m_folder;
    std::vector<std::string> m_good;
    std::string m_broken, m_unreadable;
};

// Converts the list one picture at a time and then three at a time, and compares each result byte
// for byte with what the single-picture form writes for the same input.
TEST_F(ManyPictures, EveryOutputMatchesTheSinglePictureForm) {
    for (const char* sJobs : {"1", "3"}) {
        std::vector<std::string> args = {"--into", "out", "soften", "negative", "--jobs", sJobs, "--"};
        const std::vector<std::string> inputs = all();
        args.insert(args.end(), inputs.begin(), inputs.end());
        const auto r = runBatch(args, inFolder());
        // Two failures make the exit code 1 even though the other five pictures were written.
        EXPECT_EQ(r.iExitCode, 1) << r.sErr;
        EXPECT_EQ(r.sOut, "");
        // One line for each failed picture, naming it, and the count last.
        EXPECT_EQ(lineCount(r.sErr), 3) << r.sErr;
        EXPECT_TRUE(has(r.sErr, "'" + m_broken + "'")) << r.sErr;
        EXPECT_TRUE(has(r.sErr, "'" + m_unreadable + "'")) << r.sErr;
        EXPECT_TRUE(r.sErr.ends_with("tintorel-batch: 5 written, 2 failed\n")) << r.sErr;
        for (const std::string& sName : m_good) {
            // The input's folders are kept below "out" and the extension changes, so "in/deep er/b
            // c.gif" is expected at "out/in/deep er/b c.bmp".
            const std::string sOut = (fs::path("out") / sName).replace_extension(".bmp").string();
            // The leading "--" keeps "-dash.png" from being read as an option. single.bmp is
            // reused for each picture, so the exit code is asserted before the comparison;
            // otherwise a file left from the picture before could be compared.
            const auto single = runBatch({"--", sName, "single.bmp", "soften", "negative"}, inFolder());
            ASSERT_EQ(single.iExitCode, 0) << sName << ": " << single.sErr;
            EXPECT_EQ(readFile(m_folder / sOut), readFile(m_folder / "single.bmp")) << sName;
        }
        EXPECT_FALSE(fs::exists(m_folder.path() / "out/in/broken.bmp"));
        EXPECT_FALSE(fs::exists(m_folder.path() / "out/in/gone.bmp"));
        // The second round must start without outputs, or files left by the first could satisfy
        // its checks.
        fs::remove_all(m_folder.path() / "out");
    }
}

TEST_F(ManyPictures, FilesFromListsNamesByLineOrByNul) {
    std::string sLines, sNuls;
    for (const std::string& sName : m_good) {
        // A list with one name to a line can't carry a name that contains a newline, so that
        // picture is left out here. It therefore yields four names and the NUL-separated list
        // five.
        if (sName.find('\n') == std::string::npos) sLines += sName + "\n";
        sNuls += sName + '\0';
    }
    writeFile(m_folder / "list.txt", sLines);
    writeFile(m_folder / "list.nul", sNuls);
    const auto byLine = runBatch({"--into", "lines", "--files-from", "list.txt", "negative"}, inFolder());
    EXPECT_EQ(byLine.iExitCode, 0) << byLine.sErr;
    EXPECT_EQ(byLine.sErr, "tintorel-batch: 4 written, 0 failed\n");
    // Standard input, as find -print0 | tintorel-batch ... -0 --files-from - writes it.
    test::RunOptions options = inFolder();
    // A full path, because startBatch opens this file before the child changes folder.
    options.sStdinFile = m_folder / "list.nul";
    // Nothing follows the closing "--", which is accepted because the inputs come from the list.
    const auto byNul = runBatch({"--into", "nuls", "-0", "--files-from", "-", "negative", "--"}, options);
    EXPECT_EQ(byNul.iExitCode, 0) << byNul.sErr;
    EXPECT_EQ(byNul.sErr, "tintorel-batch: 5 written, 0 failed\n");
    // readFile gives an empty string for a file that isn't there, so this also proves that the
    // output exists. A bitmap's two headers take 54 bytes, and more than that means pixels follow.
    EXPECT_EQ(readFile(m_folder / "nuls/in/line\nbreak.bmp").size() > 54, true);
    EXPECT_EQ(readFile(m_folder / "nuls/in/a.bmp"), readFile(m_folder / "lines/in/a.bmp"));
    // The inputs after "--" come first, then the list's.
    const auto both = runBatch({"--into", "both", "--files-from", "list.txt", "negative", "--", "-dash.png"}, inFolder());
    // The clash is found between the two sources of names: "-dash.png" from the command line and
    // from the list would both become "both/-dash.bmp", and that counts as a malformed command
    // line, exit 2.
    EXPECT_EQ(both.iExitCode, 2) << both.sErr;   // -dash.png is in the list too
    EXPECT_TRUE(has(both.sErr, "would both write 'both/-dash.bmp'")) << both.sErr;
}

TEST_F(ManyPictures, ProgressDrawsOneBarOverThePictures) {
    const auto r = runBatch({"--into", "out", "--progress", "--time", "blur", "--", "in/a.bmp", "in/wide.jpg"}, inFolder());
    EXPECT_EQ(r.iExitCode, 0) << r.sErr;
    // The bar, the timings and the final count share stderr. The bar counts pictures, here two of
    // two, the timing of "blur" must begin on a line of its own, and the count must still come
    // last.
    EXPECT_TRUE(has(r.sErr, "] 2/2 ")) << r.sErr;
    EXPECT_TRUE(has(r.sErr, "\nblur ")) << r.sErr;
    EXPECT_TRUE(r.sErr.ends_with("tintorel-batch: 2 written, 0 failed\n")) << r.sErr;
}

TEST_F(ManyPictures, NoOutputIsLeftHalfWritten) {
    // The limit lets the small pictures through and stops the large one's write.
    add("in/large.bmp", pictureBytes("BMP", 200, 100, 7));
    test::RunOptions options = inFolder();
    // At three bytes a pixel the 200 by 100 picture needs over 60,000 bytes, three times the
    // limit, while the 13 by 7 one needs a few hundred. The limit holds in the child alone, so the
    // test can still write the large input itself.
    options.uFileSizeLimit = 20'000;
    const auto r = runBatch({"--into", "out", "negative", "--", "in/a.bmp", "in/large.bmp"}, options);
    // Exceeding the limit raises SIGXFSZ, which startBatch leaves at its default of ending the
    // process. An exit code of 1 with a message, and not 128 plus the signal, shows that the
    // program handled the failed write itself.
    EXPECT_EQ(r.iExitCode, 1) << r.sErr;
    EXPECT_TRUE(has(r.sErr, "cannot write 'out/in/large.bmp'")) << r.sErr;
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(m_folder.path() / "out/in")) written.push_back(e.path().filename());
    // The listing must be exactly this one name, so neither a cut-off large.bmp nor a temporary
    // file under another name may remain.
    EXPECT_EQ(written, std::vector<std::string>{"a.bmp"});
}

// Each command line must be refused with exit 2 and one line of explanation, before a folder or
// file is created. Several of the inputs named, such as "d/a.bmp" and "b.bmp", don't exist: the
// refusal comes from the arguments alone.
TEST(ManyPicturesGrammar, MalformedCommandLinesAreRefusedBeforeAnyWork) {
    TempFolder folder;
    writeFile(folder / "a.bmp", pictureBytes("BMP", 4, 4, 1));
    writeFile(folder / "a.gif", pictureBytes("GIF", 4, 4, 2));
    const struct {
        std::vector<std::string> args;
        const char* sMessage;
    } cases[] = {
        {{"--into", "out", "negative", "--", "a.bmp", "./a.gif"}, "'a.bmp' and './a.gif' would both write 'out/a.bmp'"},
        {{"--into", "out", "negative", "--", "a.bmp", "a.bmp"}, "would both write"},
        {{"--into", "d", "negative", "--", "a.gif", "d/a.bmp"}, "'a.gif' would write 'd/a.bmp', which is an INPUT too"},
        {{"--into", "out", "negative", "a.bmp"}, "expected the inputs after '--'"},
        {{"--into", "out", "--", "a.bmp"}, "expected --into DIR OP"},
        {{"--into", "out", "negative", "--", "-"}, "'-' (standard input)"},
        {{"--into", "out", "negatve", "--", "a.bmp"}, "unknown operation \"negatve\""},
        {{"--into", "out", "negative", "--format", "tga", "--", "a.bmp"}, "--format: expected one of bmp, png"},
        {{"--into", "out", "negative", "--jobs", "0", "--", "a.bmp"}, "--jobs: expected a number of pictures"},
        {{"--into", "", "negative", "--", "a.bmp"}, "--into: the folder's name is empty"},
        {{"--files-from", "list", "a.bmp", "b.bmp", "negative"}, "belong to the --into form"},
        {{"--jobs", "2", "a.bmp", "b.bmp", "negative"}, "belong to the --into form"},
        {{"--into", "out", "-0", "negative", "--", "a.bmp"}, "-0 belongs to --files-from"},
        {{"--into", "out", "negative", "--", "a\nb.bmp", "a\nb.gif"}, "'a\\nb.bmp' and 'a\\nb.gif' would both write"},
    };
    for (const auto& c : cases) {
        const auto r = runBatch(c.args, {folder.path().string()});
        EXPECT_EQ(r.iExitCode, 2) << c.sMessage << ": " << r.sErr;
        // This holds for the names with a newline too: the message shows the newline as a
        // backslash and an n, so it stays on one line.
        EXPECT_EQ(lineCount(r.sErr), 1) << r.sErr;
        EXPECT_TRUE(has(r.sErr, c.sMessage)) << r.sErr;
        // The folder must hold just the two inputs after each case. This also keeps the cases
        // independent, as they share one folder.
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.bmp", "a.gif"})) << c.sMessage;
    }
    // A list that can't be read is found before any picture, too.
    const auto missing = runBatch({"--into", "out", "--files-from", "none.txt", "negative"}, {folder.path().string()});
    // A list that can't be read is a file error with exit 1, unlike the malformed command lines
    // above, which give 2.
    EXPECT_EQ(missing.iExitCode, 1);
    EXPECT_EQ(missing.sErr, "tintorel-batch: cannot read the list 'none.txt': File not found\n");
    EXPECT_FALSE(fs::exists(folder.path() / "out"));
}

// Relative folders are kept below the output folder. An absolute path or one with ".." in it keeps
// its last name alone, so the result stays inside "out". Only the last extension is replaced, and
// the leading dot of ".hidden" doesn't begin one.
TEST(ManyPicturesGrammar, OutputPathsKeepRelativeFoldersAndOnlyTheNameOtherwise) {
    const struct {
        const char* sInput;
        const char* sOutput;
    } cases[] = {
        {"photos/2024/a.jpg", "out/photos/2024/a.png"},
        {"./photos//a.jpg", "out/photos/a.png"},
        {"a", "out/a.png"},
        {"a.tar.gz", "out/a.tar.png"},
        {".hidden", "out/.hidden.png"},
        {"-x.bmp", "out/-x.png"},
        {"/abs/olute/b.gif", "out/b.png"},
        {"../up/c.bmp", "out/c.png"},
        {"photos/../d.bmp", "out/d.png"},
        {"folder/", "out/folder.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(batch::OutputPathFor(c.sInput, "out", "png"), c.sOutput) << c.sInput;
}

// The job count is the smallest of what the cores, the memory and the pictures left allow, and at
// least 1. For 10,000,000 pixels, 256 cores would allow 25 jobs, but at 12 bytes a pixel each
// needs 120,000,000 bytes, and half of 2 GiB holds 8 of those. For 24,000,000 pixels, 64 cores at
// one per megapixel give 2.
TEST(ManyPicturesJobs, DefaultFollowsCoresPictureSizeAndMemory) {
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    const struct {
        std::int64_t lPixels;
        unsigned uCores;
        std::uint64_t uMemory;
        std::size_t uPictures;
        int iJobs;
    } cases[] = {
        {640 * 480, 10, 16 * kGiB, 999, 10},        // small pictures: one per core
        {0, 10, 16 * kGiB, 999, 10},                // the first failed: as small
        {640 * 480, 10, 16 * kGiB, 3, 3},           // never more than the pictures left
        {640 * 480, 10, 16 * kGiB, 0, 1},
        {6000 * 4000, 16, 64 * kGiB, 999, 1},       // 24 megapixels: the engine takes the cores
        {2'500'000, 12, 16 * kGiB, 999, 4},         // a core per megapixel
        {24'000'000, 64, 64 * kGiB, 999, 2},
        {200'000'000, 64, 4 * kGiB, 999, 1},        // memory for less than one: still one
        {10'000'000, 256, 2 * kGiB, 999, 8},        // half of the memory, 12 bytes a pixel
        {640 * 480, 10, 0, 999, 10},                // memory unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch::DefaultJobCount(c.lPixels, c.uCores, c.uMemory, c.uPictures), c.iJobs)
            << c.lPixels << " pixels, " << c.uCores << " cores";
    // A first argument of 0 shares out the second among the jobs, so 10 over 3 jobs gives 3.
    // Otherwise the first is shared out, so 8 over 2 gives 4. The division rounds down but never
    // below 1, as with 2 over 5.
    EXPECT_EQ(batch::ThreadsPerJob(0, 10, 10), 1);
    EXPECT_EQ(batch::ThreadsPerJob(0, 10, 3), 3);
    EXPECT_EQ(batch::ThreadsPerJob(8, 10, 2), 4);
    EXPECT_EQ(batch::ThreadsPerJob(2, 10, 5), 1);
}

// Eight jobs save 24 pictures into six folders, four to a folder, so that several may create the
// same folder and files at once.
TEST(ManyPicturesJobs, PicturesSavedTogetherKeepTheFileCreationMask) {
    TempFolder folder;
    std::vector<std::string> args = {"--into", "out", "--jobs", "8", "negative", "--"};
    for (int i = 0; i < 24; ++i) {
        std::string sName = "f";
        sName.append(std::to_string(i % 6)).append("/p").append(std::to_string(i)).append(".bmp");
        // Six different folders come from i % 6: p0, p6, p12 and p18 all lie in f0.
        fs::create_directories((folder.path() / sName).parent_path());
        writeFile(folder / sName, pictureBytes("BMP", 40, 30, static_cast<std::uint32_t>(i)));
        args.push_back(sName);
    }
    // The inputs are written before the mask changes. It is put back straight after the run
    // because it belongs to the whole test process and would affect later tests.
    const mode_t uOld = ::umask(027);   // the child inherits it
    const auto r = runBatch(args, {folder.path().string()});
    ::umask(uOld);
    ASSERT_EQ(r.iExitCode, 0) << r.sErr;
    for (const auto& e : fs::recursive_directory_iterator(folder.path() / "out")) {
        const auto perms = e.status().permissions();
        // With the mask 027, a folder's usual 0777 becomes 0750 and a file's 0666 becomes 0640.
        // The walk covers what lies below "out", not "out" itself.
        EXPECT_EQ(perms, e.is_directory() ? fs::perms(0750) : fs::perms(0640)) << e.path();
    }
}

// Runs the same command twice with one seed and expects the same bytes for each of the six
// pictures, although the operation adds random noise.
TEST(ManyPicturesJobs, SeedRepeatsNoiseWhateverTheJobs) {
    TempFolder folder;
    std::vector<std::string> args = {"--into", "out", "--seed", "7", "noise=30", "--"};
    for (int i = 0; i < 6; ++i) {
        const std::string sName = "p" + std::to_string(i) + ".bmp";
        writeFile(folder / sName, pictureBytes("BMP", 9 + i, 5, static_cast<std::uint32_t>(i)));
        args.push_back(sName);
    }
    // Without --jobs, a seed with noise takes one picture at a time, so the run repeats.
    ASSERT_EQ(runBatch(args, {folder.path().string()}).iExitCode, 0);
    // Moving the first result away makes the second run build "out" from nothing, so the
    // comparison can't meet a file with itself.
    fs::rename(folder.path() / "out", folder.path() / "first");
    ASSERT_EQ(runBatch(args, {folder.path().string()}).iExitCode, 0);
    for (int i = 0; i < 6; ++i) {
        const std::string sName = "p" + std::to_string(i) + ".bmp";
        EXPECT_EQ(readFile(folder / ("out/" + sName)), readFile(folder / ("first/" + sName))) << sName;
    }
}

// Pictures through standard input and output.
class Pipes : public ::testing::Test {
protected:
    // The bytes reach the child from a regular file and not from a real pipe. No working folder is
    // set, so the child keeps the test's own, and file arguments need full paths.
    test::ProcessResult run(const std::vector<std::string>& args, const std::string& sStdinBytes) {
        writeFile(m_folder / "stdin", sStdinBytes);
        test::RunOptions options;
        options.sStdinFile = m_folder / "stdin";
        return runBatch(args, options);
    }
    TempFolder m_folder;
};

// The file form gives the reference for each format. Bitmap output through the standard streams
// must match it byte for byte, and PNG output must match it in its pixels.
TEST_F(Pipes, EveryFormatInBitmapAndPngOut) {
    for (const char* sFormat : {"BMP", "GIF", "JPEG", "PNG"}) {
        const std::string sBytes = pictureBytes(sFormat, 21, 11, 9);
        writeFile(m_folder / "in", sBytes);
        ASSERT_EQ(runBatch({m_folder / "in", m_folder / "file.bmp", "sharpen"}).iExitCode, 0) << sFormat;
        const auto bmp = run({"-", "-", "sharpen"}, sBytes);
        EXPECT_EQ(bmp.iExitCode, 0) << sFormat << ": " << bmp.sErr;
        // Nothing may be printed on stderr when the conversion succeeds, not even a count.
        EXPECT_EQ(bmp.sErr, "");
        EXPECT_EQ(bmp.sOut, readFile(m_folder / "file.bmp")) << sFormat;

        const auto png = run({"--format", "png", "-", "-", "sharpen"}, sBytes);
        EXPECT_EQ(png.iExitCode, 0) << sFormat << ": " << png.sErr;
        const QImage fromPng = QImage::fromData(QByteArray::fromStdString(png.sOut), "PNG");
        const QImage fromBmp = QImage::fromData(QByteArray::fromStdString(bmp.sOut), "BMP");
        // Two images that both failed to load would compare equal, so the PNG must be shown to
        // have loaded first.
        ASSERT_FALSE(fromPng.isNull()) << sFormat;
        // Both are brought to one pixel format, because QImage treats images of different formats
        // as different even when their colours agree.
        EXPECT_EQ(fromPng.convertToFormat(QImage::Format_RGB32), fromBmp.convertToFormat(QImage::Format_RGB32)) << sFormat;
    }
}

TEST_F(Pipes, FailuresPrintOneLineAndNothingOnStandardOutput) {
    // The bytes begin with a valid GIF signature, so the input looks like a GIF and then fails in
    // its contents.
    const auto broken = run({"-", "-", "negative"}, "GIF89a broken");
    EXPECT_EQ(broken.iExitCode, 1);
    // Standard output must stay empty on failure, so that a program reading it doesn't take a
    // fragment for a picture.
    EXPECT_EQ(broken.sOut, "");
    EXPECT_EQ(lineCount(broken.sErr), 1) << broken.sErr;
    EXPECT_TRUE(broken.sErr.starts_with("tintorel-batch: cannot read standard input: ")) << broken.sErr;

    // Empty input is a failure with a message as well, not a success with no output.
    const auto empty = run({"-", "-", "negative"}, "");
    EXPECT_EQ(empty.iExitCode, 1);
    EXPECT_EQ(empty.sOut, "");
    EXPECT_EQ(lineCount(empty.sErr), 1) << empty.sErr;

    // A reader that has gone: EPIPE (SIGPIPE is ignored), exit 1 and one line.
    writeFile(m_folder / "in.bmp", pictureBytes("BMP", 300, 300, 3));
    test::RunOptions closed;
    closed.bClosedPipeOut = true;
    const auto gone = runBatch({m_folder / "in.bmp", "-", "negative"}, closed);
    // startBatch gives the child SIGPIPE's default action, which would end it with 141 (128 + 13).
    // An exit code of 1 therefore shows that the program ignores the signal itself and reports the
    // failed write.
    EXPECT_EQ(gone.iExitCode, 1);
    EXPECT_EQ(gone.sErr, "tintorel-batch: cannot write to standard output: Broken pipe\n");
}

}  // namespace
}  // namespace tintorel
