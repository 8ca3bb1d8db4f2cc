// The picture writer: the extension rule, and each format saved, opened again by the loader
// and compared; a failed save leaves the old file whole.
#include "host/qt/PictureWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/core/Error.h"
#include "host/qt/QtPictureLoader.h"
#include "pixel/picture_file.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using hostqt::SaveFormat;

// The format follows from what stands after the last dot of the last path part, in either case of
// letters.
TEST(PictureWriter, TheExtensionNamesTheFormat) {
    struct NameCase {
        const char* sName;
        std::optional<SaveFormat> eFormat;
    };
    // Of the rows that give nothing, /x/pics.png/photo has its dot in the folder, .png has no stem
    // before its dot, a.png.txt ends in another extension, and a.pngx and a.jp are near misses, so
    // the whole extension has to match and not a prefix of it.
    const NameCase kNames[] = {
        {"out.png", SaveFormat::Png},        {"OUT.PNG", SaveFormat::Png},        {"a.Jpg", SaveFormat::Jpeg},
        {"a.jpeg", SaveFormat::Jpeg},        {"a.tif", SaveFormat::Tiff},         {"a.TIFF", SaveFormat::Tiff},
        {"a.webp", SaveFormat::Webp},        {"a.bmp", SaveFormat::Bitmap},       {"/x/y.b/a.BMP", SaveFormat::Bitmap},
        {"a.dib", std::nullopt},             {"a.gif", std::nullopt},             {"a", std::nullopt},
        {"/x/pics.png/photo", std::nullopt}, {".png", std::nullopt},              {"a.png.txt", std::nullopt},
        {"a.", std::nullopt},                {"a.pngx", std::nullopt},            {"a.jp", std::nullopt},
    };
    for (const NameCase& c : kNames) EXPECT_EQ(hostqt::SaveFormatOfName(c.sName), c.eFormat) << c.sName;
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named after the running test, so that the tests of this fixture don't write into one
        // another's folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("tintorel-writer-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_folder);
        // OpenPictureFile takes no loader as an argument, so this one is registered globally and
        // taken back in TearDown, before m_loader is destroyed with the fixture.
        host::SetPictureLoader(&m_loader);
    }
    void TearDown() override {
        host::SetPictureLoader(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    std::string path(const std::string& sName) const { return (m_folder / sName).string(); }
    cDIBSection reopened(const std::string& sName) const {
        cDIBSection c;
        OpenPictureFile(path(sName), c);
        return c;
    }
    std::filesystem::path m_folder;
    hostqt::QtPictureLoader m_loader;
};

TEST_F(WriterTest, EachFormatOpensAgainAsTheSamePicture) {
    struct RoundTrip {
        const char* sName;
        SaveFormat eFormat;
        int iQuality;
        bool bNoise;       // noise for the lossless formats, a gradient for the lossy ones
        int iTolerance;    // 0: exact
    };
    // At quality 100 WebP has to give noise back exactly, while at 90 it may differ by up to 12 in
    // a channel. BMP, PNG and TIFF are saved at 90 and must still be exact.
    const RoundTrip kTrips[] = {
        {"a.bmp", SaveFormat::Bitmap, 90, true, 0}, {"a.png", SaveFormat::Png, 90, true, 0},
        {"a.tif", SaveFormat::Tiff, 90, true, 0},   {"a.webp", SaveFormat::Webp, 100, true, 0},
        {"b.webp", SaveFormat::Webp, 90, false, 12}, {"a.jpg", SaveFormat::Jpeg, 90, false, 12},
        {"b.jpg", SaveFormat::Jpeg, 100, false, 4},
    };
    for (const RoundTrip& t : kTrips) {
        SCOPED_TRACE(t.sName);
        // 13 x 7: rows with padding, an odd height.
        const cDIBSection cSource = t.bNoise ? test::makeNoisePicture(13, 7, 9) : test::makeGradientPicture(40, 24);
        hostqt::SavePicture(cSource, path(t.sName), t.eFormat, t.iQuality);
        // SavePicture is handed its format, so this checks separately that the names in the table
        // agree with the extension rule.
        EXPECT_EQ(hostqt::SaveFormatOfName(t.sName), t.eFormat);
        const cDIBSection cBack = reopened(t.sName);
        if (t.iTolerance == 0) {
            EXPECT_EQ(test::firstDifferences(cBack, cSource), "");
        } else {
            EXPECT_LE(test::largestDifference(cBack, cSource), t.iTolerance);
        }
    }
}

TEST_F(WriterTest, QualityChangesTheLossyFilesOnly) {
    // Noise compresses badly, so a lower quality shows clearly in the size of a lossy file.
    const cDIBSection cSource = test::makeNoisePicture(64, 64, 3);
    for (SaveFormat eFormat : {SaveFormat::Jpeg, SaveFormat::Webp})
        EXPECT_LT(hostqt::EncodePicture(cSource, eFormat, 10).size(), hostqt::EncodePicture(cSource, eFormat, 95).size());
    // The bytes themselves must match: for PNG the quality number may change nothing, not even how
    // hard the data is compressed.
    EXPECT_EQ(hostqt::EncodePicture(cSource, SaveFormat::Png, 10), hostqt::EncodePicture(cSource, SaveFormat::Png, 95));
}

TEST_F(WriterTest, AFailedSaveLeavesTheOldFileWhole) {
    hostqt::SavePicture(test::makeNoisePicture(5, 5, 1), path("old.png"), SaveFormat::Png);
    std::ifstream in(path("old.png"), std::ios::binary);
    const std::string sOld(std::istreambuf_iterator<char>(in), {});
    const cDIBSection cEmpty;
    try {
        // The target already exists, so a writer that emptied it before finding that there is
        // nothing to encode would fail the comparison of bytes below. The message has to name the
        // file.
        hostqt::SavePicture(cEmpty, path("old.png"), SaveFormat::Png);
        ADD_FAILURE() << "a picture without pixels was saved";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("old.png"), std::string::npos) << e.what();
    }
    std::ifstream again(path("old.png"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), sOld);
    // A folder where the file would go: refused, nothing left beside it.
    std::filesystem::create_directory(path("taken.jpg"));
    EXPECT_THROW(hostqt::SavePicture(test::makeNoisePicture(5, 5, 1), path("taken.jpg"), SaveFormat::Jpeg), Error);
    // Two entries are expected, old.png and the folder taken.jpg; a temporary file left behind by
    // either failed save would make three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), {}), 2);
}

}  // namespace
}  // namespace tintorel
