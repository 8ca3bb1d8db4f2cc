/*
 * Owns a memory device context with a 24-bit DIB section selected into it, and copies pictures in
 * and out by BitBlt or through the pixel pointer. The context, the DIB, the bitmap it displaced
 * and the pointer belong together: Create sets them up, a move hands them over and ClearUp
 * releases them. The pointer refers to memory of the DIB itself and ends with it. The header m_tBI
 * is not reset by ClearUp, so sizes mean something only while there are pixels.
 */
#include "pixel/cDIBSection.h"

#include <cmath>
#include <utility>

#include "host/core/random.h"

namespace tintorel {

cDIBSection::~cDIBSection() { ClearUp(); }

// Leaves other without handles or pointer, so its destructor frees nothing. Its header is copied,
// not cleared.
cDIBSection::cDIBSection(cDIBSection&& other) noexcept
    : m_hDib(std::exchange(other.m_hDib, 0)),
      m_hBmpOld(std::exchange(other.m_hBmpOld, 0)),
      m_hDC(std::exchange(other.m_hDC, 0)),
      m_lPtr(std::exchange(other.m_lPtr, nullptr)),
      m_tBI(other.m_tBI) {}

cDIBSection& cDIBSection::operator=(cDIBSection&& other) noexcept {
    // Without this test, assigning an object to itself would free its own bitmap.
    if (this != &other) {
        ClearUp();
        m_hDib = std::exchange(other.m_hDib, 0);
        m_hBmpOld = std::exchange(other.m_hBmpOld, 0);
        m_hDC = std::exchange(other.m_hDC, 0);
        m_lPtr = std::exchange(other.m_lPtr, nullptr);
        m_tBI = other.m_tBI;
    }
    return *this;
}

// Paints the buffer into a bitmap compatible with the screen and offers that to the clipboard.
// True only if the clipboard took it; asking for a DIB shows a message and gives false.
bool cDIBSection::CopyToClipboard(bool bAsDIB) {
    const host::HWND hDesktop = host::GetDesktopWindow();
    const host::HDC lhDCDesktop = host::GetDC(hDesktop);
    if (lhDCDesktop == 0) return false;
    const host::HDC lhDC = host::CreateCompatibleDC(lhDCDesktop);
    if (lhDC == 0) {
        host::ReleaseDC(hDesktop, lhDCDesktop);
        return false;
    }
    bool bResult = false;
    if (bAsDIB) {
        host::MessageBox("I don't know how to put a DIB on the clipboard! Copy as bitmap instead!!!", "",
                         host::MB_OK);
    } else {
        // Made from the desktop's context, because a new memory context holds a monochrome bitmap
        // and a bitmap compatible with it would be monochrome too.
        const host::HBITMAP hBmp = host::CreateCompatibleBitmap(lhDCDesktop, Width(), Height());
        if (hBmp != 0) {
            const host::HGDIOBJ hBmpOld = host::SelectObject(lhDC, hBmp);
            PaintPicture(lhDC, 0, 0, -1, -1, 0, 0, host::SRCCOPY);
            // The bitmap must be out of the context before it is handed over.
            host::SelectObject(lhDC, hBmpOld);
            if (host::OpenClipboard(0)) {
                host::EmptyClipboard();
                bResult = host::SetClipboardData(host::CF_BITMAP, hBmp) != 0;
                host::CloseClipboard();
            }
            // Once accepted, the bitmap belongs to the system and must not be deleted here; if
            // refused, it is still ours.
            if (!bResult) host::DeleteObject(hBmp);
        }
    }
    host::DeleteDC(lhDC);
    host::ReleaseDC(hDesktop, lhDCDesktop);
    return bResult;
}

// Fills m_tBI and lets CreateDIBSection set m_lPtr to the new pixels. The positive height makes
// the rows bottom-up, which the bitmap file writer depends on.
bool cDIBSection::CreateDIB(host::HDC lHDC, std::int32_t lWidth, std::int32_t lHeight, host::HBITMAP& hDib) {
    m_tBI = host::BITMAPINFOHEADER{};
    m_tBI.biSize = sizeof(host::BITMAPINFOHEADER);
    m_tBI.biWidth = lWidth;
    m_tBI.biHeight = lHeight;
    m_tBI.biPlanes = 1;
    m_tBI.biBitCount = 24;
    m_tBI.biCompression = host::BI_RGB;
    // The product is only meaningful for sizes the platform accepts; a refused size keeps a
    // wrapped value here, which nothing reads while the buffer has no pixels.
    m_tBI.biSizeImage = static_cast<std::uint32_t>(host::Stride24(lWidth) * lHeight);
    hDib = host::CreateDIBSection(lHDC, &m_tBI, host::DIB_RGB_COLORS, &m_lPtr, 0, 0);
    return hDib != 0;
}

// Replaces the buffer with one of the picture's size, then copies the picture in through a
// temporary context. The former pixels are gone as soon as Create is called.
void cDIBSection::CreateFromPicture(const host::Picture& picThis) {
    host::BITMAP tBM{};
    host::GetObjectA(picThis.Handle(), sizeof tBM, &tBM);
    if (!Create(tBM.bmWidth, tBM.bmHeight)) return;
    const host::HWND hDesktop = host::GetDesktopWindow();
    const host::HDC lhDCDesktop = host::GetDC(hDesktop);
    if (lhDCDesktop == 0) return;
    const host::HDC lhDC = host::CreateCompatibleDC(lhDCDesktop);
    // The desktop's context serves only to make the compatible one, so it can go back at once.
    host::ReleaseDC(hDesktop, lhDCDesktop);
    if (lhDC == 0) return;
    const host::HGDIOBJ lhBmpOld = host::SelectObject(lhDC, picThis.Handle());
    // -1 stands for this buffer's own width and height, which Create has just taken from the
    // picture.
    LoadPictureBlt(lhDC, 0, 0, -1, -1, host::SRCCOPY);
    host::SelectObject(lhDC, lhBmpOld);
    host::DeleteDC(lhDC);
}

// Releases the old bitmap first, so after a failure the object is empty rather than unchanged.
bool cDIBSection::Create(std::int32_t lWidth, std::int32_t lHeight) {
    ClearUp();
    m_hDC = host::CreateCompatibleDC(0);
    if (m_hDC == 0) return false;
    if (CreateDIB(m_hDC, lWidth, lHeight, m_hDib)) {
        // The displaced bitmap is kept because ClearUp must select it back before deleting the
        // DIB.
        m_hBmpOld = host::SelectObject(m_hDC, m_hDib);
        return true;
    }
    host::DeleteDC(m_hDC);
    m_hDC = 0;
    return false;
}

std::int32_t cDIBSection::BytesPerScanLine() const {
    return static_cast<std::int32_t>(host::Stride24(m_tBI.biWidth));
}

std::size_t cDIBSection::ByteSize() const {
    return HasPixels() ? static_cast<std::size_t>(BytesPerScanLine()) * static_cast<std::size_t>(Height()) : 0;
}

// Copies to the buffer's top left corner. A negative width or height means that of this buffer,
// not of the source.
void cDIBSection::LoadPictureBlt(host::HDC lHDC, std::int32_t lSrcLeft, std::int32_t lSrcTop,
                                 std::int32_t lSrcWidth, std::int32_t lSrcHeight, std::uint32_t eRop) {
    if (lSrcWidth < 0) lSrcWidth = Width();
    if (lSrcHeight < 0) lSrcHeight = Height();
    host::BitBlt(m_hDC, 0, 0, lSrcWidth, lSrcHeight, lHDC, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::PaintPicture(host::HDC lHDC, std::int32_t lDestLeft, std::int32_t lDestTop,
                               std::int32_t lDestWidth, std::int32_t lDestHeight, std::int32_t lSrcLeft,
                               std::int32_t lSrcTop, std::uint32_t eRop) const {
    if (lDestWidth < 0) lDestWidth = Width();
    if (lDestHeight < 0) lDestHeight = Height();
    host::BitBlt(lHDC, lDestLeft, lDestTop, lDestWidth, lDestHeight, m_hDC, lSrcLeft, lSrcTop, eRop);
}

void cDIBSection::RandomiseBits(bool bGray) {
    if (!HasPixels()) return;
    host::SeedRandomFromTimeOfDay();
    const host::RandomStream cRandom = host::NextRandomStream();
    std::uint64_t uDraw = 0;
    // Each call takes the next draw of the stream. A draw of 0.5 gives 127.5, which rounds to 128
    // in the default rounding mode.
    auto level = [&] { return static_cast<std::uint8_t>(std::nearbyint(cRandom.UniformAt(uDraw++) * 255.0)); };
    const std::int32_t lStride = BytesPerScanLine();
    // Grey goes row by row and colour column by column. The loop order decides which draw a pixel
    // gets, so swapping it changes the picture a given stream yields.
    if (bGray) {
        for (std::int32_t r = 0; r < Height(); ++r)
            for (std::int32_t x = 0; x < Width(); ++x) {
                // r counts rows in memory, so 0 is the bottom line. With a stride of 300, r = 2
                // and x = 5 lie at byte 615.
                std::uint8_t* p = m_lPtr + std::size_t(r) * lStride + std::size_t(x) * 3;
                p[0] = p[1] = p[2] = level();
            }
    } else {
        for (std::int32_t x = 0; x < Width(); ++x)
            for (std::int32_t r = 0; r < Height(); ++r) {
                std::uint8_t* p = m_lPtr + std::size_t(r) * lStride + std::size_t(x) * 3;
                // Pixels are stored blue, green, red: blue stays 0, and two draws go to green and
                // then red.
                p[0] = 0;
                p[1] = level();
                p[2] = level();
            }
    }
}

void cDIBSection::ClearUp() {
    if (m_hDC != 0) {
        if (m_hDib != 0) {
            // GDI does not delete a bitmap that is still selected, so the old one goes back first
            // and the context is deleted last.
            host::SelectObject(m_hDC, m_hBmpOld);
            host::DeleteObject(m_hDib);
        }
        host::DeleteDC(m_hDC);
    }
    // Zeroed so that a second call, or the destructor after it, finds nothing to free.
    m_hDib = 0;
    m_hBmpOld = 0;
    m_hDC = 0;
    m_lPtr = nullptr;
}

}  // namespace tintorel
