#pragma once

// A small stand-in for the window system's drawing calls that the pixel buffer relies on:
// memory device contexts, DIB sections, device-dependent bitmaps and bit-block transfer.
// Everything here is plain data and arithmetic. Handles are opaque numbers where 0 means
// none; a handle that does not name a live object of the right kind is refused (the call
// fails), never dereferenced. Calls may come from any thread; the tables are locked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tintorel::host {

using HGDIOBJ = std::uint32_t;
using HDC = std::uint32_t;
using HBITMAP = std::uint32_t;
using HWND = std::uint32_t;

inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr std::uint32_t DIB_RGB_COLORS = 0;
inline constexpr std::uint32_t BI_RGB = 0;
inline constexpr int BITSPIXEL = 12;

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The bitmap record that GetObjectA fills in.
struct BITMAP {
    std::int32_t bmType = 0;
    std::int32_t bmWidth = 0;
    std::int32_t bmHeight = 0;
    std::int32_t bmWidthBytes = 0;
    std::uint16_t bmPlanes = 0;
    std::uint16_t bmBitsPixel = 0;
    void* bmBits = nullptr;
};

// Largest pixel memory a bitmap may have: its byte size must fit the 32-bit header fields.
inline constexpr std::int64_t kMaxBitmapBytes = 0x7FFFFFFF;

// The largest picture a file may open into: 200 million pixels, more than any camera makes
// (a 150-megapixel back gives 151 million). A file that describes more is refused from its
// header, before anything is allocated for it.
inline constexpr std::int64_t kMaxPicturePixels = 200'000'000;

// Row stride of a 24-bit bitmap: width x 3 rounded up to a multiple of 4 (64-bit, unchecked).
constexpr std::int64_t Stride24(std::int64_t lWidth) { return (lWidth * 3 + 3) & ~std::int64_t{3}; }

// A memory device context compatible with hdc (0: the screen). It starts with a 1 x 1 stock
// bitmap selected, as a fresh memory context does. Returns 0 when hdc is not a live context.
HDC CreateCompatibleDC(HDC hdc);
bool DeleteDC(HDC hdc);

// A 24-bit DIB section described by pbmi (positive height: bottom-up rows). Its memory is
// zero-filled, so row padding is 0. *ppvBits receives the pixel memory (nullptr on failure).
// Returns 0 for a size of 0 or less, a format other than 24-bit uncompressed, a byte size
// above kMaxBitmapBytes or memory that cannot be had.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFOHEADER* pbmi, std::uint32_t uUsage,
                         std::uint8_t** ppvBits, std::uint32_t hSection, std::uint32_t dwOffset);

// A device-dependent bitmap for hdc's device (here always 24-bit, top-down), zero-filled.
HBITMAP CreateCompatibleBitmap(HDC hdc, std::int32_t cx, std::int32_t cy);

// Selects a bitmap into a memory context; returns the bitmap selected before, 0 on failure
// (a dead handle, or a bitmap already selected into another context).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ hObject);

// Deletes a bitmap. Fails for a dead handle, the stock bitmap and a bitmap still selected.
bool DeleteObject(HGDIOBJ hObject);

// Not a window-system call: gives a DIB section a new size within the memory it already has,
// for a picture about to be written whole. Pixel bytes are left as they were and every row's
// padding is zeroed. False, changing nothing, when the handle is not a DIB section or its
// memory can't hold the size.
bool ResizeDIBSectionInPlace(HBITMAP hBitmap, std::int32_t lWidth, std::int32_t lHeight);

// Fills *pv with the bitmap record of a bitmap; returns the bytes written, 0 when the handle
// is not a bitmap (the record is then left as it was).
int GetObjectA(HGDIOBJ hObject, int cbBuffer, void* pv);

// Copies a cx x cy rectangle from (x1, y1) on hdcSrc to (x, y) on hdcDest, in display
// coordinates (origin top left). Only the part that lies inside both surfaces is copied.
// Only SRCCOPY is supported; another code, a dead context or a screen context fails.
bool BitBlt(HDC hdcDest, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
            HDC hdcSrc, std::int32_t x1, std::int32_t y1, std::uint32_t uRop);

// The desktop window and its device context. The screen has no pixel surface here.
HWND GetDesktopWindow();
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hdc);
int GetDeviceCaps(HDC hdc, int iIndex);

// The screen's colour depth that GetDeviceCaps(BITSPIXEL) reports: 24 unless a front end
// with a screen sets it.
void SetScreenBitsPerPixel(int iBits);

// A plain 24-bit picture: top-down rows of blue, green, red, width x 3 bytes each.
struct PlainBitmap {
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::vector<std::uint8_t> bgr;
    std::string sWarning;   // set when the file gave only part of its picture
};

// Makes a device-dependent bitmap holding a copy of cPlain; 0 when it cannot be made.
HBITMAP CreateBitmapFromPlain(const PlainBitmap& cPlain);
// Reads a bitmap's pixels back as a plain picture; false when the handle is not a bitmap.
bool ReadBitmapPlain(HBITMAP hBitmap, PlainBitmap& cPlain);

// Live objects, for tests that prove nothing leaks.
std::size_t LiveObjectCount();

}  // namespace tintorel::host
