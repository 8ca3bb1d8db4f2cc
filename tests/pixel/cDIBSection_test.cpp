/*
 * Checks the pixel buffer from creation to release: its header and row layout, what refused sizes
 * leave behind, transfers between surfaces, the clipboard and random filling. Pixels lie in memory
 * with the bottom row first and rows padded to 4 bytes, whereas the transfers count display rows
 * from the top, so many checks convert between the two. The host's count of live objects shows
 * whether contexts and bitmaps are released. The clipboard test installs its own recording objects
 * in the host and takes them out again at the end.
 */
#include "pixel/cDIBSection.h"

#include <gtest/gtest.h>

#include "host/core/gdi.h"
#include "support/pictures.h"

namespace tintorel {
namespace {

using test::at;

TEST(cDIBSection, NewBufferIsEmpty) {
    cDIBSection c;
    EXPECT_EQ(c.Width(), 0);
    EXPECT_EQ(c.Height(), 0);
    EXPECT_EQ(c.hdc(), 0u);
    EXPECT_EQ(c.hDib(), 0u);
    EXPECT_EQ(c.DIBSectionBitsPtr(), nullptr);
}

TEST(cDIBSection, StrideAndHeader) {
    // Pairs of width and row size, the row being width * 3 rounded up to a multiple of 4: a width
    // of 5 gives 15 bytes, stored as 16, while 4 gives 12 and needs no padding.
    const std::pair<std::int32_t, std::int32_t> strides[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {1000, 3000}};
    for (auto [lWidth, lStride] : strides) {
        cDIBSection c;
        ASSERT_TRUE(c.Create(lWidth, 3));
        EXPECT_EQ(c.BytesPerScanLine(), lStride) << lWidth;
        const host::BITMAPINFOHEADER& h = c.Header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, lWidth);
        EXPECT_EQ(h.biHeight, 3);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, std::uint32_t(lStride) * 3);
        EXPECT_EQ(h.biXPelsPerMeter, 0);
        EXPECT_EQ(h.biClrUsed, 0u);
    }
}

TEST(cDIBSection, NewMemoryIsZeroIncludingRowPadding) {
    cDIBSection c;
    ASSERT_TRUE(c.Create(5, 7));
    for (std::uint8_t b : test::bytesOf(c)) ASSERT_EQ(b, 0);
}

TEST(cDIBSection, RefusedSizesLeaveNoPixelsButTheRequestedSize) {
    struct Case {
        std::int32_t lWidth, lHeight;
        const char* why;
    };
    const Case cases[] = {{0, 0, "empty"},          {0, 5, "no width"},
                          {5, 0, "no height"},      {-4, 3, "negative width"},
                          {3, -4, "negative height"}, {40000, 20000, "pixel memory above 2 GB"},
                          {0x7FFFFFFF, 1, "a row wider than 2 GB"}, {1, 0x7FFFFFFF, "4 bytes x 2^31 rows"}};
    // 40000 x 20000 pixels take 2.4 billion bytes, more than a signed 32-bit size can hold,
    // although each side alone is harmless. The last two cases overflow in the row size and in the
    // row count.
    for (const Case& c : cases) {
        cDIBSection d;
        // Starts from a valid buffer, so the checks below also show that a refused Create drops
        // the old pixels instead of keeping them.
        ASSERT_TRUE(d.Create(2, 2));
        EXPECT_FALSE(d.Create(c.lWidth, c.lHeight)) << c.why;
        EXPECT_FALSE(d.HasPixels()) << c.why;
        EXPECT_EQ(d.hdc(), 0u) << c.why;
        EXPECT_EQ(d.hDib(), 0u) << c.why;
        EXPECT_EQ(d.DIBSectionBitsPtr(), nullptr) << c.why;
        EXPECT_EQ(d.Width(), c.lWidth) << c.why;
        EXPECT_EQ(d.Height(), c.lHeight) << c.why;
    }
}

TEST(cDIBSection, RecreatingAndClearingReleaseEverything) {
    const std::size_t uBefore = host::LiveObjectCount();
    {
        cDIBSection c;
        ASSERT_TRUE(c.Create(10, 10));
        // Creating again without ClearUp must release the first pair; if it didn't, the count
        // below would be 4 above the start.
        ASSERT_TRUE(c.Create(20, 5));
        EXPECT_EQ(host::LiveObjectCount(), uBefore + 2) << "one context and one DIB";
        c.ClearUp();
        EXPECT_EQ(host::LiveObjectCount(), uBefore);
        EXPECT_EQ(c.Width(), 20) << "the header stays";
        ASSERT_TRUE(c.Create(3, 3));
        // The move hands over the pixels: c is left without any, and the count after the block
        // shows that the two destructors together leave nothing behind.
        cDIBSection d = std::move(c);
        EXPECT_FALSE(c.HasPixels());
        EXPECT_TRUE(d.HasPixels());
    }
    EXPECT_EQ(host::LiveObjectCount(), uBefore);
}

TEST(cDIBSection, TopLeftDisplayedPixelIsInTheLastMemoryRow) {
    // A 3 x 2 source whose display top-left pixel is set by painting it from a DDB.
    host::PlainBitmap cPlain{3, 2, std::vector<std::uint8_t>(18, 0), ""};
    cPlain.bgr[0] = 11;   // top-left blue
    cPlain.bgr[1] = 22;
    cPlain.bgr[2] = 33;
    // Plain bitmaps have packed rows with the top row first: 3 pixels are 9 bytes, so the second
    // row starts at 9 and its third pixel at 9 + 6 = 15.
    cPlain.bgr[9 + 6] = 44;   // bottom-right blue
    host::Picture picture(host::CreateBitmapFromPlain(cPlain));
    cDIBSection c;
    c.CreateFromPicture(picture);
    ASSERT_TRUE(c.HasPixels());
    ASSERT_EQ(c.Width(), 3);
    // The stride is 12 here, so the display's top row starts at byte 12, in memory row 1 of 2.
    const std::uint8_t* p = c.DIBSectionBitsPtr() + (c.Height() - 1) * c.BytesPerScanLine();
    EXPECT_EQ(p[0], 11);
    EXPECT_EQ(p[1], 22);
    EXPECT_EQ(p[2], 33);
    // The arguments are column, memory row and channel, with blue as channel 0; the rows are not
    // display rows.
    EXPECT_EQ(at(c, 2, 0, 0), 44) << "bottom-right is memory row 0";
}

TEST(cDIBSection, PictureThatIsNotABitmapGivesNoPixels) {
    host::Picture none;
    cDIBSection c;
    c.CreateFromPicture(none);
    EXPECT_FALSE(c.HasPixels());
    EXPECT_EQ(c.Width(), 0);
}

TEST(cDIBSection, LoadPictureBltCopiesByteForByteAndNegativeMeansWhole) {
    // Two different values show that any negative size means the whole picture, not just -1.
    for (std::int32_t lNegative : {-1, -7}) {
        cDIBSection a = test::makeNoisePicture(13, 7, 5), b;
        b.Create(13, 7);
        b.LoadPictureBlt(a.hdc(), 0, 0, lNegative, lNegative, host::SRCCOPY);
        EXPECT_EQ(test::bytesOf(b), test::bytesOf(a));
        cDIBSection d;
        d.Create(13, 7);
        // The same in the other direction: a paints itself into d, with width and height negative
        // independently of each other.
        a.PaintPicture(d.hdc(), 0, 0, lNegative, -1, 0, 0, host::SRCCOPY);
        EXPECT_EQ(test::bytesOf(d), test::bytesOf(a));
    }
}

TEST(cDIBSection, TransfersClipAtTheEdgesOfBothSurfaces) {
    // A 4 x 3 source into a 2 x 2 destination from display (1, 1): only what lies in both.
    cDIBSection src = test::makeNoisePicture(4, 3, 9), dst = test::makeUniformPicture(3, 3, 7, 7, 7);
    // The 5 x 5 request starts at display (2, 1) of a 4 x 3 source, which leaves 2 columns and 2
    // rows to copy. The rest of the 3 x 3 target keeps its 7s.
    dst.LoadPictureBlt(src.hdc(), 2, 1, 5, 5, host::SRCCOPY);
    // Display (dx, dy) of dst = display (2 + dx, 1 + dy) of src where that exists (dx < 2, dy < 2).
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
            // Display rows become memory rows by counting from the other end. For dx = 0, dy = 0
            // the target is read at memory row 2 and the source at column 2, memory row 1.
            const std::int32_t rDst = 2 - dy;
            const bool bCopied = dx < 2 && dy < 2;
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t expected = bCopied ? at(src, 2 + dx, 2 - (1 + dy), c) : 7;
                EXPECT_EQ(at(dst, dx, rDst, c), expected) << dx << "," << dy;
            }
        }
    // A rectangle wholly outside changes nothing; a negative source corner is clipped too.
    const auto before = test::bytesOf(dst);
    dst.LoadPictureBlt(src.hdc(), 10, 10, -1, -1, host::SRCCOPY);
    // Columns -3 to -1 all lie left of the source, so the 3 x 3 request has nothing to copy.
    dst.LoadPictureBlt(src.hdc(), -3, 0, 3, 3, host::SRCCOPY);
    EXPECT_EQ(test::bytesOf(dst), before);
}

TEST(cDIBSection, TransfersWithDeadOrWrongHandlesDoNothing) {
    cDIBSection a = test::makeNoisePicture(4, 4, 1), empty;
    const auto before = test::bytesOf(a);
    a.LoadPictureBlt(0);
    a.LoadPictureBlt(0xDEADBEEF);
    a.LoadPictureBlt(a.hDib());   // a bitmap handle is not a device context
    empty.PaintPicture(a.hdc());
    EXPECT_EQ(test::bytesOf(a), before);
    // The bitmap is still selected into a's context, and the host refuses to delete it in that
    // state. The next line gives the same handle to the function for contexts, which must refuse
    // the wrong kind.
    EXPECT_FALSE(host::DeleteObject(a.hDib())) << "a selected bitmap can't be deleted";
    EXPECT_FALSE(host::DeleteDC(a.hDib()));
}

// Records what reaches the clipboard.
class RecordingClipboard : public host::Clipboard {
public:
    bool bOpens = true, bAccepts = true;
    host::PlainBitmap last;
    int iSets = 0;
    bool Open() override { return bOpens; }
    void Empty() override {}
    bool SetBitmap(const host::PlainBitmap& c) override {
        ++iSets;
        if (bAccepts) last = c;
        return bAccepts;
    }
    bool GetBitmap(host::PlainBitmap&) override { return false; }
    void Close() override {}
};

// Answers every box with OK at once, so no test waits for a user, and keeps the texts for
// checking.
class RecordingBoxes : public host::MessageBoxes {
public:
    std::vector<std::string> texts;
    int Show(const std::string& sText, const std::string&, std::uint32_t) override {
        texts.push_back(sText);
        return host::IDOK;
    }
};

TEST(cDIBSection, CopyToClipboard) {
    RecordingClipboard clip;
    RecordingBoxes boxes;
    // The host is given pointers to local objects, so they have to be taken out again before the
    // test returns.
    host::SetClipboard(&clip);
    host::SetMessageBoxes(&boxes);
    cDIBSection c = test::makeNoisePicture(5, 3, 4);
    // Counted after c exists, so that only objects left by the copies themselves would change it.
    const std::size_t uObjects = host::LiveObjectCount();

    // Asking for a DIB is refused with a message, and iSets at 0 shows that nothing was offered to
    // the clipboard.
    EXPECT_FALSE(c.CopyToClipboard(true));
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!"});
    EXPECT_EQ(clip.iSets, 0);

    EXPECT_TRUE(c.CopyToClipboard(false));
    ASSERT_EQ(clip.last.lWidth, 5);
    ASSERT_EQ(clip.last.lHeight, 3);
    EXPECT_EQ(clip.last.bgr[0], at(c, 0, 2, 0)) << "upright: the clipboard's first row is the top row";
    // The copy's rows are packed, 15 bytes for 5 pixels, not the buffer's 16. Byte 2 * 15 + 14 =
    // 44 is the last one: red of the bottom-right pixel, which is memory row 0 in c.
    EXPECT_EQ(clip.last.bgr[2 * 15 + 14], at(c, 4, 0, 2));

    // Failures at two stages: first the clipboard opens but refuses the bitmap, then it doesn't
    // open at all. Both must return false and still release what the copy made.
    clip.bAccepts = false;
    EXPECT_FALSE(c.CopyToClipboard(false));
    clip.bOpens = false;
    EXPECT_FALSE(c.CopyToClipboard(false));
    EXPECT_EQ(host::LiveObjectCount(), uObjects) << "no bitmap or context is left behind";
    host::SetClipboard(nullptr);
    host::SetMessageBoxes(nullptr);
}

TEST(cDIBSection, RandomiseBits) {
    cDIBSection gray;
    gray.Create(9, 4);
    gray.RandomiseBits(true);
    cDIBSection colour;
    colour.Create(9, 4);
    colour.RandomiseBits(false);
    int iDistinct = 0;
    for (std::int32_t r = 0; r < 4; ++r)
        for (std::int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(at(gray, x, r, 0), at(gray, x, r, 1));
            EXPECT_EQ(at(gray, x, r, 0), at(gray, x, r, 2));
            EXPECT_EQ(at(colour, x, r, 0), 0);
            // Green and red may be equal in a single pixel by chance, so the differences are
            // counted over all 36 pixels and only one is required.
            iDistinct += at(colour, x, r, 1) != at(colour, x, r, 2);
        }
    EXPECT_GT(iDistinct, 0);
    const std::vector<std::uint8_t> bytes = test::bytesOf(gray);
    // 9 pixels fill 27 of the 28 bytes in a row, so one padding byte per row must have stayed
    // zero.
    for (std::int32_t r = 0; r < 4; ++r)
        for (std::int32_t i = 27; i < gray.BytesPerScanLine(); ++i) EXPECT_EQ(bytes[r * 28 + i], 0) << "padding";
    cDIBSection empty;
    empty.RandomiseBits(true);   // nothing to fill, and no crash
}

}  // namespace
}  // namespace tintorel
