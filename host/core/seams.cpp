/*
 * Passes the core's requests for pictures, message boxes and the clipboard to the installed
 * implementations, held in global pointers, and answers for them where none is installed.
 * Clipboard calls work only between a successful OpenClipboard and CloseClipboard, which a shared
 * flag tracks. Pictures cross the seam as PlainBitmap values, turned into or read from bitmap
 * handles here.
 */
#include "host/core/seams.h"

#include <atomic>

#include "host/core/Error.h"

namespace tintorel::host {
namespace {

std::atomic<PictureLoader*> g_pLoader{nullptr};
std::atomic<MessageBoxes*> g_pBoxes{nullptr};
std::atomic<Clipboard*> g_pClipboard{nullptr};
// Not atomic, unlike the pointers above, so the clipboard calls must stay on one thread.
bool g_bClipboardOpen = false;

}  // namespace

void SetPictureLoader(PictureLoader* pLoader) { g_pLoader = pLoader; }
void SetMessageBoxes(MessageBoxes* pBoxes) { g_pBoxes = pBoxes; }
void SetClipboard(Clipboard* pClipboard) { g_pClipboard = pClipboard; }

int MessageBox(const std::string& sText, const std::string& sCaption, std::uint32_t uType) {
    // Read once, so that the pointer tested is also the pointer called.
    MessageBoxes* p = g_pBoxes;
    return p != nullptr ? p->Show(sText, sCaption, uType) : IDOK;
}

bool OpenClipboard(HWND) {
    Clipboard* p = g_pClipboard;
    if (p == nullptr || g_bClipboardOpen || !p->Open()) return false;
    g_bClipboardOpen = true;
    return true;
}

bool EmptyClipboard() {
    Clipboard* p = g_pClipboard;
    if (p == nullptr || !g_bClipboardOpen) return false;
    p->Empty();
    return true;
}

std::uint32_t SetClipboardData(std::uint32_t uFormat, HBITMAP hMem) {
    Clipboard* p = g_pClipboard;
    if (p == nullptr || !g_bClipboardOpen || uFormat != CF_BITMAP) return 0;
    PlainBitmap cPlain;
    if (!ReadBitmapPlain(hMem, cPlain) || !p->SetBitmap(cPlain)) return 0;
    // Deleted only once the clipboard has accepted the picture; after a return of 0 the handle
    // still belongs to the caller.
    DeleteObject(hMem);
    return hMem;
}

HBITMAP GetClipboardBitmap() {
    Clipboard* p = g_pClipboard;
    if (p == nullptr || !g_bClipboardOpen) return 0;
    PlainBitmap cPlain;
    if (!p->GetBitmap(cPlain)) return 0;
    return CreateBitmapFromPlain(cPlain);
}

bool CloseClipboard() {
    Clipboard* p = g_pClipboard;
    if (p == nullptr || !g_bClipboardOpen) return false;
    g_bClipboardOpen = false;
    p->Close();
    return true;
}

Picture& Picture::operator=(Picture&& other) noexcept {
    // Without this test, moving a picture onto itself would delete the bitmap it is to keep.
    if (this != &other) {
        if (m_hBitmap != 0) DeleteObject(m_hBitmap);
        m_hBitmap = other.m_hBitmap;
        m_sWarning = std::move(other.m_sWarning);
        other.m_hBitmap = 0;
    }
    return *this;
}

Picture::~Picture() {
    if (m_hBitmap != 0) DeleteObject(m_hBitmap);
}

Picture LoadPicture(const std::string& sFileName) {
    PictureLoader* p = g_pLoader;
    if (p == nullptr) throw Error(errors::kInvalidPicture, kAppName, "no picture loader is available");
    const PlainBitmap cPlain = p->Load(sFileName);
    const HBITMAP hBitmap = CreateBitmapFromPlain(cPlain);
    if (hBitmap == 0) throw Error(errors::kOutOfMemory, kAppName, "Out of memory");
    return Picture(hBitmap, cPlain.sWarning);
}

}  // namespace tintorel::host
