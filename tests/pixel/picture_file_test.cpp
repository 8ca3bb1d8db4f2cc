/*
 * Checks the direct reader for uncompressed 24-bit bitmaps and the function that falls back to a
 * loader for other files. The fixture saves a small noise picture, keeps the file's bytes and a
 * copy of the picture, and the tests patch those bytes at fixed header offsets before reading them
 * back. Three outcomes are told apart: true with pixels, false with an empty buffer for files of
 * another kind, and an Error for bitmaps whose sizes cannot be honoured.
 */
#include "pixel/picture_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/core/Error.h"
#include "pixel/bmp_file.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

std::string bytesOfFile(const std::string& sPath) {
    std::ifstream in(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The four bytes are overwritten in the machine's own byte order, which fits the little-endian
// fields of a bitmap on little-endian hosts. The string does not grow, so uAt + 4 must lie within
// it.
void put32(std::string& s, std::size_t uAt, std::uint32_t v) { std::memcpy(&s[uAt], &v, 4); }
void put16(std::string& s, std::size_t uAt, std::uint16_t v) { std::memcpy(&s[uAt], &v, 2); }

class PlainBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture running at the same time
        // do not overwrite each other's file.
        m_sPath = (std::filesystem::temp_directory_path() /
                   ("tintorel-plain-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                      .string();
        const cDIBSection c = test::makeNoisePicture(5, 3, 11);   // rows of 15 bytes + 1 padding
        SaveBitmapFile(c, m_sPath);
        m_sGood = bytesOfFile(m_sPath);
        m_cExpected = test::copyOf(c);
    }
    void TearDown() override { std::filesystem::remove(m_sPath); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a test reads it.
    void write(const std::string& s) const { std::ofstream(m_sPath, std::ios::binary | std::ios::trunc) << s; }

    std::string m_sPath, m_sGood;
    cDIBSection m_cExpected;
};

TEST_F(PlainBitmapTest, ReadsStraightIntoTheBufferWithZeroPadding) {
    std::string s = m_sGood;
    // Pixels start at 54 and rows take 16 bytes, so this sets bytes 69, 85 and 101, the last being
    // the final byte of the file.
    for (int r = 0; r < 3; ++r) s[54 + r * 16 + 15] = '\x7F';   // padding bytes set in the file
    write(s);
    cDIBSection c;
    ASSERT_TRUE(ReadPlainBitmapFile(m_sPath, c));
    EXPECT_EQ(test::firstDifferences(c, m_cExpected), "");
    EXPECT_EQ(test::bytesOf(c), test::bytesOf(m_cExpected)) << "padding is zero";
}

TEST_F(PlainBitmapTest, PixelsStartWhereTheHeaderSays) {
    // A 124-byte header and a gap before the pixels.
    std::string s = m_sGood.substr(0, 54) + std::string(84 + 10, '\0') + m_sGood.substr(54);
    // The 84 zeros stretch the 40-byte header to 124 and the other 10 are the gap, so the pixels
    // begin at 54 + 94 = 148, the offset written next.
    put32(s, 14, 124);
    put32(s, 10, 14 + 124 + 10);
    write(s);
    cDIBSection c;
    ASSERT_TRUE(ReadPlainBitmapFile(m_sPath, c));
    EXPECT_EQ(test::firstDifferences(c, m_cExpected), "");
}

TEST_F(PlainBitmapTest, OtherKindsOfFileAreLeftToTheLoader) {
    struct Case {
        std::size_t uAt;
        int iBytes;
        std::uint32_t uValue;
        const char* what;
    };
    // Each case spoils one field of an otherwise good file, so a refusal can only come from that
    // field. 0xFFFFFFFD is -3 as a signed height.
    const Case cases[] = {{28, 2, 8, "8 bits per pixel"},     {30, 4, 1, "run-length compressed"},
                          {22, 4, 0xFFFFFFFDu, "top-down rows"}, {14, 4, 12, "an old 12-byte header"},
                          {0, 2, 0x4141, "no BM signature"},   {18, 4, 0, "width 0"},
                          {10, 4, 20, "pixels inside the header"}};
    for (const Case& c : cases) {
        std::string s = m_sGood;
        if (c.iBytes == 2)
            put16(s, c.uAt, static_cast<std::uint16_t>(c.uValue));
        else
            put32(s, c.uAt, c.uValue);
        write(s);
        cDIBSection d;
        EXPECT_FALSE(ReadPlainBitmapFile(m_sPath, d)) << c.what;
        EXPECT_FALSE(d.HasPixels()) << c.what;
    }
    cDIBSection d;
    EXPECT_FALSE(ReadPlainBitmapFile(m_sPath + ".missing", d));
    EXPECT_FALSE(ReadPlainBitmapFile(std::filesystem::temp_directory_path().string(), d)) << "a folder";
}

TEST_F(PlainBitmapTest, HeadersThatPromiseMoreThanTheFileHoldsAreRefusedBeforeAllocating) {
    // What remains is the 54 header bytes and a single row of 16.
    std::string s = m_sGood.substr(0, 70);
    put32(s, 18, 8000);
    put32(s, 22, 8000);   // 192 MB of pixels described in 70 bytes
    write(s);
    cDIBSection c;
    try {
        ReadPlainBitmapFile(m_sPath, c);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errors::kInvalidPicture);
    }
    EXPECT_FALSE(c.HasPixels());
    // The file is still 70 bytes, so it is too short as well; expecting the other error number
    // fixes that the pixel limit is reported first.
    put32(s, 18, 15000);
    put32(s, 22, 15000);   // 225 megapixels: past the pixel limit, whatever the file holds
    write(s);
    try {
        ReadPlainBitmapFile(m_sPath, c);
        ADD_FAILURE() << "accepted 225 megapixels";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), errors::kOutOfMemory);
    }
    put32(s, 18, 0x7FFFFFFF);
    write(s);
    EXPECT_THROW(ReadPlainBitmapFile(m_sPath, c), Error) << "past 2 GB";
    // Three bytes for each of nearly 2^62 pixels is about 1.38e19, above the signed 64-bit limit
    // of about 9.22e18.
    put32(s, 22, 0x7FFFFFFF);
    write(s);
    EXPECT_THROW(ReadPlainBitmapFile(m_sPath, c), Error) << "both sizes near 2^31, whose byte count overflows 64 bits";
    // The byte cut off is only padding of the last row, yet the file must still be refused.
    write(m_sGood.substr(0, m_sGood.size() - 1));
    EXPECT_THROW(ReadPlainBitmapFile(m_sPath, c), Error) << "one byte short";
}

TEST_F(PlainBitmapTest, OpenPictureFileUsesTheLoaderForOtherFiles) {
    write("GIF89a not really");
    cDIBSection c;
    EXPECT_THROW(OpenPictureFile(m_sPath, c), Error) << "no loader is installed in the core tests";
    write(m_sGood);
    OpenPictureFile(m_sPath, c);
    EXPECT_EQ(test::firstDifferences(c, m_cExpected), "");
}

}  // namespace
}  // namespace tintorel
