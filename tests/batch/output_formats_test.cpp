// tintorel-batch writes OUTPUT in the format its extension names, at --quality for JPEG and
// WebP, and as a bitmap otherwise; each file read back holds the picture the run made.
#include <gtest/gtest.h>

#include "batch/batch_process.h"
#include "host/qt/QtPictureLoader.h"
#include "pixel/bmp_file.h"
#include "pixel/picture_file.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::runBatch;

class BatchFormats : public ::testing::Test {
protected:
    // The batch runs as a process of its own, so the loader set here serves only the files that
    // read() opens in the test process.
    void SetUp() override { host::SetPictureLoader(&m_loader); }
    // The loader was handed over by address. It is withdrawn here because m_loader is destroyed
    // with the fixture, right after this call, and the pointer would then dangle.
    void TearDown() override { host::SetPictureLoader(nullptr); }
    cDIBSection read(const std::string& sName) const {
        cDIBSection c;
        OpenPictureFile(m_folder / sName, c);
        return c;
    }
    test::TempFolder m_folder;
    hostqt::QtPictureLoader m_loader;
};

TEST_F(BatchFormats, OutputIsWrittenInTheFormatItsExtensionNames) {
    struct OutputCase {
        const char* sName;
        const char* sSignature;   // the file's first bytes
        int iTolerance;           // 0: exact
    };
    // out.PNG and out.JPEG show that the case of an extension doesn't matter; out.dat and out have
    // no known extension and fall back to the bitmap.
    const OutputCase kOutputs[] = {
        {"out.bmp", "BM", 0},          {"out.PNG", "\x89PNG", 0}, {"out.tiff", "II*", 0},   {"out.tif", "II*", 0},
        {"out.jpg", "\xFF\xD8\xFF", 14}, {"out.JPEG", "\xFF\xD8\xFF", 14}, {"out.webp", "RIFF", 14},
        {"out.dat", "BM", 0},          {"out", "BM", 0},
    };
    // A smooth gradient loses little in JPEG and WebP, which is what makes a small tolerance
    // workable.
    SaveBitmapFile(test::makeGradientPicture(40, 24), m_folder / "in.bmp");
    // The reference comes from the batch too, so a difference below points at the file format and
    // not at the operation. EXPECT is needed inside the lambda: ASSERT returns without a value,
    // which doesn't compile where a cDIBSection is returned.
    const cDIBSection cExpected = [&] {
        EXPECT_EQ(runBatch({m_folder / "in.bmp", m_folder / "expected.bmp", "negative"}).iExitCode, 0);
        return read("expected.bmp");
    }();
    for (const OutputCase& c : kOutputs) {
        SCOPED_TRACE(c.sName);
        const test::ProcessResult r = runBatch({m_folder / "in.bmp", m_folder / c.sName, "negative"});
        ASSERT_EQ(r.iExitCode, 0) << r.sErr;
        EXPECT_EQ(r.sErr, "");
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test.
        EXPECT_EQ(test::readFile(m_folder / c.sName).rfind(c.sSignature, 0), 0u);
        const cDIBSection cBack = read(c.sName);
        if (c.iTolerance == 0) {
            EXPECT_EQ(test::firstDifferences(cBack, cExpected), "");
        } else {
            EXPECT_LE(test::largestDifference(cBack, cExpected), c.iTolerance);
        }
    }
}

TEST_F(BatchFormats, QualityIsAskedOfJpegAndWebp) {
    SaveBitmapFile(test::makeNoisePicture(64, 64, 2), m_folder / "in.bmp");
    for (const char* sExtension : {".jpg", ".webp"}) {
        SCOPED_TRACE(sExtension);
        const std::string sLow = m_folder / (std::string("low") + sExtension);
        const std::string sHigh = m_folder / (std::string("high") + sExtension);
        // The option stands before the files here and after the operation in the next run; both
        // places must work.
        ASSERT_EQ(runBatch({"--quality", "10", m_folder / "in.bmp", sLow, "negative"}).iExitCode, 0);
        ASSERT_EQ(runBatch({m_folder / "in.bmp", sHigh, "negative", "--quality", "95"}).iExitCode, 0);
        EXPECT_LT(test::readFile(sLow).size(), test::readFile(sHigh).size());
    }
    // WebP at 100 is lossless.
    ASSERT_EQ(runBatch({"--quality", "100", m_folder / "in.bmp", m_folder / "exact.webp", "negative", "negative"}).iExitCode, 0);
    // Two negatives cancel out, so a lossless file must give back in.bmp exactly.
    EXPECT_EQ(test::firstDifferences(read("exact.webp"), read("in.bmp")), "");
    // 100 is accepted above, so 101 tests the upper limit; "9.5" shows that a fraction is refused
    // as well.
    for (const char* sBad : {"0", "101", "-5", "high", "9.5"}) {
        const test::ProcessResult r = runBatch({"--quality", sBad, m_folder / "in.bmp", m_folder / "bad.jpg", "negative"});
        EXPECT_EQ(r.iExitCode, 2) << sBad;
        EXPECT_NE(r.sErr.find("--quality"), std::string::npos) << r.sErr;
    }
}

}  // namespace
}  // namespace tintorel
