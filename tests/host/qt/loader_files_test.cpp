// How the loader reads files: every format from a name that is not valid UTF-8 and from a
// FIFO, the limit on streams, and the errors of names that are no picture file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "host/core/Error.h"
#include "host/qt/QtPictureLoader.h"
#include "pixel/bmp_file.h"
#include "support/gif_bytes.h"
#include "support/pictures.h"
#include "support/png_bytes.h"
#include "support/scratch_folder.h"

namespace tintorel {
namespace {

// Encodes a 7 x 5 gradient with Qt's own writer into memory, so the bytes for these formats come
// from an encoder other than the loader under test.
std::string qtBytes(const char* sFormat) {
    QImage image(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, qRgb(x * 30, y * 50, 100));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, sFormat).write(image);
    return data.toStdString();
}

// The only way used here to get BMP bytes is through a file: the picture is saved into a scratch
// folder and read back in binary mode, byte for byte.
std::string bitmapBytes() {
    const test::ScratchFolder folder;
    SaveBitmapFile(test::makeNoisePicture(6, 4, 2), folder.Path("a.bmp"));
    std::ifstream in(folder.Path("a.bmp"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Format {
    const char* sName;
    std::string sBytes;
};
std::vector<Format> formats() {
    test::GifFrame gif;
    gif.aGlobal = {0xFF0000, 0x00FF00};
    gif.aPixels = {0, 1, 1, 0};
    return {{"bmp", bitmapBytes()},
            {"gif", test::gifBytes(gif)},
            {"png", test::pngBytes({5, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false})},
            {"jpeg", qtBytes("JPEG")},
            {"ppm", qtBytes("PPM")}};
}

// The reference for the file tests: the same bytes decoded straight from memory. A difference from
// Load then comes from how the file was read, not from the format's decoder.
host::PlainBitmap decoded(const std::string& sBytes) {
    hostqt::QtPictureLoader loader;
    return loader.Decode(reinterpret_cast<const std::uint8_t*>(sBytes.data()), sBytes.size());
}

// Compares size and pixels only; a warning in either bitmap is not looked at.
void expectSame(const host::PlainBitmap& a, const host::PlainBitmap& b) {
    EXPECT_EQ(a.lWidth, b.lWidth);
    EXPECT_EQ(a.lHeight, b.lHeight);
    EXPECT_EQ(a.bgr, b.bgr);
}

// Writes the bytes into the FIFO from a thread of its own while it lives.
class FifoWriter {
public:
    FifoWriter(const std::string& sFifo, std::string sBytes)
        : m_thread([sFifo, sBytes = std::move(sBytes)] {
              // Opening a FIFO for writing blocks until someone opens it for reading, which is why
              // this runs on its own thread: on the test's thread it would wait forever for a Load
              // that comes later.
              const int iFd = ::open(sFifo.c_str(), O_WRONLY);
              for (std::size_t uDone = 0; iFd >= 0 && uDone < sBytes.size();) {
                  // A pipe may take only part of the bytes, so the loop goes on from uDone until
                  // all are written or the write fails.
                  const ssize_t n = ::write(iFd, sBytes.data() + uDone, sBytes.size() - uDone);
                  if (n <= 0) break;   // the reader has had enough
                  uDone += static_cast<std::size_t>(n);
              }
              if (iFd >= 0) ::close(iFd);
          }) {}
    // Waits for the thread, which ends once the bytes are written or the reader has closed its
    // end. A loader that never opened the FIFO would leave the test hanging here.
    ~FifoWriter() { m_thread.join(); }

private:
    std::thread m_thread;
};

// Gives the number of the Error that Load throws and puts its text in sText. When Load succeeds
// the result is 0 and sText stays as it was.
std::int32_t errorOf(hostqt::QtPictureLoader& loader, const std::string& sPath, std::string& sText) {
    try {
        loader.Load(sPath);
    } catch (const Error& e) {
        sText = e.what();
        return e.Number();
    }
    return 0;
}

TEST(LoaderFiles, EveryFormatLoadsFromANameThatIsNotUtf8) {
    const test::ScratchFolder folder;
    hostqt::QtPictureLoader loader;
    for (const Format& f : formats()) {
        // The byte FF can't occur in UTF-8, so a loader that turned the name into Unicode text and
        // back would look for another file.
        const std::string sPath = folder.Write(std::string("picture-\xE9\xFF\x80-") + f.sName, f.sBytes);
        expectSame(loader.Load(sPath), decoded(f.sBytes));
    }
}

TEST(LoaderFiles, EveryFormatLoadsFromAFifoWithAWriter) {
    const test::ScratchFolder folder;
    hostqt::QtPictureLoader loader;
    // Without this, a write after the reader has closed the FIFO would end the whole test program;
    // ignored, the signal becomes a failed write that FifoWriter's loop stops at.
    std::signal(SIGPIPE, SIG_IGN);
    for (const Format& f : formats()) {
        SCOPED_TRACE(f.sName);
        const std::string sFifo = folder.Path(std::string("fifo-") + f.sName);
        // The FIFO has to exist before the writer starts, since the writer opens it without
        // creating it.
        ASSERT_EQ(::mkfifo(sFifo.c_str(), 0600), 0);
        const FifoWriter writer(sFifo, f.sBytes);
        expectSame(loader.Load(sFifo), decoded(f.sBytes));
    }
}

TEST(LoaderFiles, NamesThatGiveNoPicture) {
    const test::ScratchFolder folder;
    std::signal(SIGPIPE, SIG_IGN);
    hostqt::QtPictureLoader small(100);   // streams of more than 800 bytes and a megabyte are refused
    // The files below have uLimit + 1 bytes, one more than allowed, so they test the very edge of
    // the limit.
    const std::size_t uLimit = hostqt::MaxPictureFileBytes(100);
    ::mkdir(folder.Path("folder").c_str(), 0700);
    folder.Write("empty", "");
    folder.Write("large", std::string(uLimit + 1, 'x'));
    struct Case {
        const char* sName;
        std::string sPath;
        std::string sFifoBytes;   // written into the FIFO at sPath, when not empty
        std::int32_t lError;
        const char* sText;
    } const aCases[] = {
        {"missing", folder.Path("missing"), "", errors::kFileNotFound, "File not found"},
        {"a folder", folder.Path("folder"), "", errors::kFileAccess, "Path/File access error"},
        {"empty", folder.Path("empty"), "", errors::kInvalidPicture, "Invalid picture"},
        {"larger than the limit", folder.Path("large"), "", errors::kOutOfMemory, "too large"},
        {"a FIFO past the limit", folder.Path("fifo-large"), std::string(uLimit + 1, 'x'), errors::kOutOfMemory, "too large"},
    };
    for (const Case& c : aCases) {
        // Declared inside the loop so that each writer is joined before the next case. Its thread
        // may be blocked in a write until Load gives up and closes the FIFO.
        std::unique_ptr<FifoWriter> writer;
        if (!c.sFifoBytes.empty()) {
            ASSERT_EQ(::mkfifo(c.sPath.c_str(), 0600), 0);
            writer = std::make_unique<FifoWriter>(c.sPath, c.sFifoBytes);
        }
        std::string sText;
        EXPECT_EQ(errorOf(small, c.sPath, sText), c.lError) << c.sName;
        EXPECT_NE(sText.find(c.sText), std::string::npos) << c.sName << ": " << sText;
    }
    const std::string sZero = folder.Path("zero");   // endless zeros, as a device gives them
    // Major 1, minor 5 is Linux's zero device. Making a device node needs privileges, so for an
    // ordinary user mknod fails and this part is passed over. The data never ends, so only a limit
    // on the bytes read can stop the load.
    if (::mknod(sZero.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0) {
        std::string sText;
        EXPECT_EQ(errorOf(small, sZero, sText), errors::kOutOfMemory) << sText;
    }
}

}  // namespace
}  // namespace tintorel
