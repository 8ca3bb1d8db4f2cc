/*
 * Keeps bitmaps and device contexts in one mutex-guarded table and hands out numbers as their
 * handles. A caller selects bitmaps into memory contexts, and BitBlt copies rows between the
 * bitmaps that two contexts hold. The link is stored on both sides, in the context and in a
 * non-stock bitmap; SelectObject and DeleteDC keep the sides in step, and DeleteObject relies on
 * them to refuse a bitmap in use. Pictures get their pixel memory before the table is locked to
 * add them, and DeleteObject frees it after unlocking, so other threads don't wait for that work.
 */
#include "host/core/gdi.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <variant>

#include "host/core/large_memory.h"

namespace tintorel::host {
namespace {

// Pixel memory: small bitmaps from the heap, large ones mapped on their own (see makeBitmap);
// uMapped is the mapping's length, 0 for heap memory.
struct BitsDeleter {
    std::size_t uMapped = 0;
    void operator()(std::uint8_t* p) const noexcept {
        if (uMapped != 0) UnmapLater(p, uMapped);
        else std::free(p);
    }
};
using BitsPtr = std::unique_ptr<std::uint8_t, BitsDeleter>;

struct Bitmap {
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    // Bytes from one row to the next, padding included: a width of 5 has 15 pixel bytes and a
    // stride of 16.
    std::int64_t lStride = 0;
    bool bBottomUp = false;   // DIB sections store the bottom row first
    bool bStock = false;
    // The one context holding this bitmap, 0 for none. It stays 0 in the stock bitmap, which many
    // contexts may hold at once.
    HDC hSelectedInto = 0;
    // Fixed at creation, so a section made smaller in place can later grow back up to it.
    std::size_t uCapacity = 0;   // the bytes pBits holds
    BitsPtr pBits;

    // Address of display row y (0 at the top).
    std::uint8_t* Row(std::int64_t y) const {
        // In a bottom-up bitmap of height 4, display row 0 is memory row 3. y is not checked:
        // callers keep it within 0 to lHeight - 1.
        const std::int64_t lMemoryRow = bBottomUp ? lHeight - 1 - y : y;
        return pBits.get() + lMemoryRow * lStride;
    }
};

struct DeviceContext {
    // Screen contexts come from GetDC, hold no bitmap and end through ReleaseDC; DeleteDC and
    // SelectObject refuse them.
    bool bScreen = false;
    HBITMAP hSelected = 0;
};

using Object = std::variant<Bitmap, DeviceContext>;

constexpr HWND kDesktopWindow = 0x10010;

// The methods take no lock themselves: a caller holds mutex around them and for as long as it uses
// a pointer from Find. iScreenBits is atomic because SetScreenBitsPerPixel writes it without the
// mutex.
class Table {
public:
    std::mutex mutex;
    std::unordered_map<std::uint32_t, Object> objects;
    HBITMAP hStock = 0;
    std::atomic<int> iScreenBits{24};

    std::uint32_t Add(Object o) {
        std::uint32_t h;
        do {
            // Once the counter wraps, it skips 0, which means no object, and numbers still in use.
            h = ++m_uNext;
        } while (h == 0 || objects.count(h) != 0);
        objects.emplace(h, std::move(o));
        return h;
    }
    // Null for a dead handle and for an object of the other kind. Adding objects leaves the
    // pointer valid, since unordered_map doesn't move its elements; erasing that object ends it.
    template <class T>
    T* Find(std::uint32_t h) {
        if (h == 0) return nullptr;
        auto it = objects.find(h);
        return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
    }
    HBITMAP Stock() {
        if (hStock == 0) {
            Bitmap b;
            b.lWidth = b.lHeight = 1;
            b.lStride = 4;
            b.uCapacity = 4;
            b.bStock = true;
            b.pBits.reset(static_cast<std::uint8_t*>(std::calloc(1, 4)));
            hStock = Add(std::move(b));
        }
        return hStock;
    }

private:
    std::uint32_t m_uNext = 0x100;
};

Table& table() {
    static Table* t = new Table;   // never destroyed: bitmaps may outlive static destructors
    return *t;
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer every bitmap comes from the heap, where overruns are caught.
constexpr std::size_t kLargeBitmapBytes = SIZE_MAX;
#else
constexpr std::size_t kLargeBitmapBytes = std::size_t{4} << 20;
#endif

// Zero-filled memory for a large bitmap (see MapZeroedMemory).
BitsPtr mapLargeBits(std::size_t uBytes) {
    std::uint8_t* p = MapZeroedMemory(uBytes);
    if (p == nullptr) return BitsPtr();
    // The length travels with the pointer, because the deleter must pass on the same length that
    // was mapped.
    return BitsPtr(p, BitsDeleter{uBytes});
}

// A zero-filled 24-bit bitmap, or an empty one whose pBits is null when it cannot be made.
Bitmap makeBitmap(std::int32_t lWidth, std::int32_t lHeight, bool bBottomUp) {
    Bitmap b;
    if (lWidth <= 0 || lHeight <= 0) return b;
    const std::int64_t lStride = Stride24(lWidth);
    // The stride is tested first so that the product can't overflow: both factors then fit in 31
    // bits, and the product in 62.
    if (lStride > kMaxBitmapBytes || lStride * lHeight > kMaxBitmapBytes) return b;
    const auto uBytes = static_cast<std::size_t>(lStride * lHeight);
    // 1200 x 1000 needs 3,600,000 bytes and comes from the heap; 1400 x 1000 needs 4,200,000,
    // above the 4,194,304 limit, and is mapped.
    if (uBytes >= kLargeBitmapBytes) b.pBits = mapLargeBits(uBytes);
    else b.pBits.reset(static_cast<std::uint8_t*>(std::calloc(uBytes, 1)));
    if (!b.pBits) return b;
    b.lWidth = lWidth;
    b.lHeight = lHeight;
    b.lStride = lStride;
    b.bBottomUp = bBottomUp;
    b.uCapacity = uBytes;
    return b;
}

}  // namespace

HDC CreateCompatibleDC(HDC hdc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (hdc != 0 && t.Find<DeviceContext>(hdc) == nullptr) return 0;
    DeviceContext dc;
    // Gives the first SelectObject a handle to return, which the caller can select again to
    // release its own bitmap.
    dc.hSelected = t.Stock();
    return t.Add(dc);
}

bool DeleteDC(HDC hdc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    DeviceContext* dc = t.Find<DeviceContext>(hdc);
    if (dc == nullptr || dc->bScreen) return false;
    // The bitmap outlives the context; clearing its link lets DeleteObject accept it.
    if (Bitmap* b = t.Find<Bitmap>(dc->hSelected); b != nullptr && !b->bStock) b->hSelectedInto = 0;
    t.objects.erase(hdc);
    return true;
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFOHEADER* pbmi, std::uint32_t uUsage,
                         std::uint8_t** ppvBits, std::uint32_t hSection, std::uint32_t dwOffset) {
    if (ppvBits != nullptr) *ppvBits = nullptr;
    if (pbmi == nullptr || uUsage != DIB_RGB_COLORS || hSection != 0 || dwOffset != 0) return 0;
    if (pbmi->biSize < sizeof(BITMAPINFOHEADER) || pbmi->biPlanes != 1 || pbmi->biBitCount != 24 ||
        pbmi->biCompression != BI_RGB || pbmi->biHeight <= 0)
        return 0;
    Table& t = table();
    {
        // The context is only checked, not kept, so deleting it during the allocation doesn't
        // affect the new bitmap.
        std::lock_guard lock(t.mutex);
        if (hdc != 0 && t.Find<DeviceContext>(hdc) == nullptr) return 0;
    }
    // Allocate outside the lock: zero-filling a large picture takes a while.
    Bitmap b = makeBitmap(pbmi->biWidth, pbmi->biHeight, /*bBottomUp=*/true);
    if (!b.pBits) return 0;
    // Read before b is moved into the table; the move hands over the same memory, so the address
    // holds until the bitmap is deleted.
    std::uint8_t* pBits = b.pBits.get();
    std::lock_guard lock(t.mutex);
    const HBITMAP h = t.Add(std::move(b));
    if (ppvBits != nullptr) *ppvBits = pBits;
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, std::int32_t cx, std::int32_t cy) {
    Table& t = table();
    {
        std::lock_guard lock(t.mutex);
        if (t.Find<DeviceContext>(hdc) == nullptr) return 0;
    }
    Bitmap b = makeBitmap(cx, cy, /*bBottomUp=*/false);
    if (!b.pBits) return 0;
    std::lock_guard lock(t.mutex);
    return t.Add(std::move(b));
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ hObject) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    DeviceContext* dc = t.Find<DeviceContext>(hdc);
    Bitmap* b = t.Find<Bitmap>(hObject);
    if (dc == nullptr || dc->bScreen || b == nullptr) return 0;
    // A bitmap sits in one context at a time, though selecting it again into the same one is
    // allowed.
    if (!b->bStock && b->hSelectedInto != 0 && b->hSelectedInto != hdc) return 0;
    const HBITMAP hPrevious = dc->hSelected;
    // The old link is cleared before the new one is set. When hObject is already selected here,
    // the reverse order would leave it marked free, and DeleteObject would accept it while in use.
    if (Bitmap* prev = t.Find<Bitmap>(hPrevious); prev != nullptr && !prev->bStock) prev->hSelectedInto = 0;
    dc->hSelected = hObject;
    if (!b->bStock) b->hSelectedInto = hdc;
    return hPrevious;
}

bool ResizeDIBSectionInPlace(HBITMAP hBitmap, std::int32_t lWidth, std::int32_t lHeight) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    Bitmap* b = t.Find<Bitmap>(hBitmap);
    if (b == nullptr || b->bStock || !b->bBottomUp || !b->pBits || lWidth <= 0 || lHeight <= 0) return false;
    const std::int64_t lStride = Stride24(lWidth);
    // A 100 x 100 section has 30,000 bytes: 50 x 150 fits with 152 x 150 = 22,800, while 100 x 101
    // needs 30,300 and is refused.
    if (lStride > kMaxBitmapBytes || lStride * lHeight > kMaxBitmapBytes ||
        static_cast<std::size_t>(lStride * lHeight) > b->uCapacity)
        return false;
    b->lWidth = lWidth;
    b->lHeight = lHeight;
    b->lStride = lStride;
    const auto uPixelBytes = static_cast<std::size_t>(lWidth) * 3;
    const auto uPadding = static_cast<std::size_t>(lStride) - uPixelBytes;
    // The old bytes may now fall in other places, so former pixels can lie in the padding. Every
    // row is cleared, so memory order serves as well as display order.
    if (uPadding != 0)
        for (std::int64_t r = 0; r < lHeight; ++r) std::memset(b->pBits.get() + r * lStride + uPixelBytes, 0, uPadding);
    return true;
}

bool DeleteObject(HGDIOBJ hObject) {
    Table& t = table();
    BitsPtr pBits;   // freed after the lock is released
    {
        std::lock_guard lock(t.mutex);
        Bitmap* b = t.Find<Bitmap>(hObject);
        if (b == nullptr || b->bStock || b->hSelectedInto != 0) return false;
        // Moved out first, since erasing the entry would otherwise free the pixels under the lock.
        pBits = std::move(b->pBits);
        t.objects.erase(hObject);
    }
    return true;
}

int GetObjectA(HGDIOBJ hObject, int cbBuffer, void* pv) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const Bitmap* b = t.Find<Bitmap>(hObject);
    if (b == nullptr || pv == nullptr || cbBuffer < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP bm;
    bm.bmWidth = b->lWidth;
    bm.bmHeight = b->lHeight;
    bm.bmWidthBytes = static_cast<std::int32_t>(b->lStride);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 24;
    // Only a DIB section shows its pixel address; a device-dependent bitmap gives null.
    bm.bmBits = b->bBottomUp ? b->pBits.get() : nullptr;
    std::memcpy(pv, &bm, sizeof bm);
    return static_cast<int>(sizeof bm);
}

bool BitBlt(HDC hdcDest, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
            HDC hdcSrc, std::int32_t x1, std::int32_t y1, std::uint32_t uRop) {
    if (uRop != SRCCOPY) return false;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const DeviceContext* dst = t.Find<DeviceContext>(hdcDest);
    const DeviceContext* src = t.Find<DeviceContext>(hdcSrc);
    if (dst == nullptr || src == nullptr || dst->bScreen || src->bScreen) return false;
    const Bitmap* bd = t.Find<Bitmap>(dst->hSelected);
    const Bitmap* bs = t.Find<Bitmap>(src->hSelected);
    if (bd == nullptr || bs == nullptr) return false;
    // An empty rectangle succeeds with nothing copied, but only once both contexts have passed the
    // checks.
    if (cx <= 0 || cy <= 0) return true;

    // Offsets i, j within the rectangle that land inside both surfaces.
    const std::int64_t iFirst = std::max<std::int64_t>({0, -std::int64_t{x}, -std::int64_t{x1}});
    // With x = -10, x1 = 5, cx = 100 and widths of 50 (destination) and 80 (source), i runs from
    // 10 up to min(100, 60, 75) = 60: 50 columns go from source column 15 to destination column 0.
    // The 64-bit sums can't overflow.
    const std::int64_t iEnd = std::min<std::int64_t>(
        {cx, std::int64_t{bd->lWidth} - x, std::int64_t{bs->lWidth} - x1});
    const std::int64_t jFirst = std::max<std::int64_t>({0, -std::int64_t{y}, -std::int64_t{y1}});
    const std::int64_t jEnd = std::min<std::int64_t>(
        {cy, std::int64_t{bd->lHeight} - y, std::int64_t{bs->lHeight} - y1});
    if (iFirst >= iEnd || jFirst >= jEnd) return true;

    const std::size_t uBytes = static_cast<std::size_t>((iEnd - iFirst) * 3);
    // memmove, because a sideways shift within one bitmap makes source and destination overlap in
    // the same row.
    auto copyRow = [&](std::int64_t j) {
        std::memmove(bd->Row(y + j) + (x + iFirst) * 3, bs->Row(y1 + j) + (x1 + iFirst) * 3, uBytes);
    };
    // Within one bitmap the rows may overlap: copy in the order that reads a row before it
    // is overwritten.
    if (bd == bs && y > y1) {
        // Moving down by one row from the top would write row 0 over row 1 before row 1 was read,
        // repeating row 0 all the way down.
        for (std::int64_t j = jEnd - 1; j >= jFirst; --j) copyRow(j);
    } else {
        for (std::int64_t j = jFirst; j < jEnd; ++j) copyRow(j);
    }
    return true;
}

HWND GetDesktopWindow() { return kDesktopWindow; }

HDC GetDC(HWND hWnd) {
    if (hWnd != kDesktopWindow && hWnd != 0) return 0;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    DeviceContext dc;
    // Each call adds a new entry, which stays in the table until ReleaseDC removes it.
    dc.bScreen = true;
    return t.Add(dc);
}

int ReleaseDC(HWND, HDC hdc) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const DeviceContext* dc = t.Find<DeviceContext>(hdc);
    if (dc == nullptr || !dc->bScreen) return 0;
    t.objects.erase(hdc);
    return 1;
}

int GetDeviceCaps(HDC hdc, int iIndex) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (t.Find<DeviceContext>(hdc) == nullptr) return 0;
    // Any live context, memory ones included, reports the screen's depth; other indexes give 0.
    return iIndex == BITSPIXEL ? t.iScreenBits.load() : 0;
}

void SetScreenBitsPerPixel(int iBits) { table().iScreenBits = iBits; }

HBITMAP CreateBitmapFromPlain(const PlainBitmap& cPlain) {
    const std::int64_t lRowBytes = std::int64_t{cPlain.lWidth} * 3;
    if (cPlain.lWidth <= 0 || cPlain.lHeight <= 0 ||
        static_cast<std::int64_t>(cPlain.bgr.size()) < lRowBytes * cPlain.lHeight)
        return 0;
    Bitmap b = makeBitmap(cPlain.lWidth, cPlain.lHeight, /*bBottomUp=*/false);
    if (!b.pBits) return 0;
    // Rows are copied singly because the source has no padding: at width 5 its rows start 15 bytes
    // apart, the bitmap's 16.
    for (std::int64_t y = 0; y < cPlain.lHeight; ++y)
        std::memcpy(b.Row(y), cPlain.bgr.data() + y * lRowBytes, static_cast<std::size_t>(lRowBytes));
    Table& t = table();
    std::lock_guard lock(t.mutex);
    return t.Add(std::move(b));
}

bool ReadBitmapPlain(HBITMAP hBitmap, PlainBitmap& cPlain) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const Bitmap* b = t.Find<Bitmap>(hBitmap);
    if (b == nullptr || b->bStock) return false;
    const std::size_t uRowBytes = static_cast<std::size_t>(b->lWidth) * 3;
    cPlain.lWidth = b->lWidth;
    cPlain.lHeight = b->lHeight;
    cPlain.bgr.resize(uRowBytes * static_cast<std::size_t>(b->lHeight));
    // Row() turns bottom-up sections into top-down order, and copying only the pixel bytes drops
    // the padding. The lock is held throughout, so the bitmap can't be deleted or resized midway.
    for (std::int64_t y = 0; y < b->lHeight; ++y)
        std::memcpy(cPlain.bgr.data() + static_cast<std::size_t>(y) * uRowBytes, b->Row(y), uRowBytes);
    return true;
}

std::size_t LiveObjectCount() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // The stock bitmap is left out: once made it stays for good and would look like a leak.
    return t.objects.size() - (t.hStock != 0 ? 1 : 0);
}

}  // namespace tintorel::host
