#pragma once

// The seams through which the core asks the front end for what only a desktop has: loading
// a picture file, showing a message box, using the clipboard. A front end installs its
// implementations at start-up; tests install stand-ins. With none installed, loading fails,
// a message box answers OK and the clipboard cannot be opened.

#include <cstdint>
#include <string>
#include <utility>

#include "host/core/gdi.h"

namespace tintorel::host {

class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    // Reads a picture file into a 24-bit picture; throws tintorel::Error saying why it can't.
    virtual PlainBitmap Load(const std::string& sFileName) = 0;
};

// Message box styles and answers, with the window system's values.
inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr std::uint32_t MB_YESNO = 0x4;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual int Show(const std::string& sText, const std::string& sCaption, std::uint32_t uType) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool Open() = 0;
    virtual void Empty() = 0;
    // Takes a copy of the picture; false when the clipboard refuses it.
    virtual bool SetBitmap(const PlainBitmap& cPicture) = 0;
    // The clipboard's picture; false when it holds none.
    virtual bool GetBitmap(PlainBitmap& cPicture) = 0;
    virtual void Close() = 0;
};

// Installs an implementation (nullptr: the default); the caller keeps ownership.
void SetPictureLoader(PictureLoader* pLoader);
void SetMessageBoxes(MessageBoxes* pBoxes);
void SetClipboard(Clipboard* pClipboard);

int MessageBox(const std::string& sText, const std::string& sCaption, std::uint32_t uType);

// Clipboard calls with the window system's shape. A bitmap handed to SetClipboardData belongs
// to the clipboard from then on: it is copied there and deleted here.
inline constexpr std::uint32_t CF_BITMAP = 2;
bool OpenClipboard(HWND hWndNewOwner);
bool EmptyClipboard();
std::uint32_t SetClipboardData(std::uint32_t uFormat, HBITMAP hMem);
// A new bitmap holding the clipboard's picture, which the caller owns; 0 when there is none.
HBITMAP GetClipboardBitmap();
bool CloseClipboard();

// A loaded picture: owns a device-dependent bitmap, which it deletes when it goes.
class Picture {
public:
    Picture() = default;
    explicit Picture(HBITMAP hBitmap, std::string sWarning = {}) : m_hBitmap(hBitmap), m_sWarning(std::move(sWarning)) {}
    Picture(Picture&& other) noexcept : m_hBitmap(other.m_hBitmap), m_sWarning(std::move(other.m_sWarning)) {
        other.m_hBitmap = 0;
    }
    Picture& operator=(Picture&& other) noexcept;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture();

    HBITMAP Handle() const { return m_hBitmap; }
    // What the loader noticed about a picture it could read only in part; "" when nothing.
    const std::string& Warning() const { return m_sWarning; }

private:
    HBITMAP m_hBitmap = 0;
    std::string m_sWarning;
};

// Loads a picture file through the installed loader; throws tintorel::Error on failure.
Picture LoadPicture(const std::string& sFileName);

}  // namespace tintorel::host
