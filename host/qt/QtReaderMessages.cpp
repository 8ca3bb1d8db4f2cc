/*
 * Routes Qt's and libtiff's messages to the capture active on the calling thread. The handlers are
 * process-wide and installed once, while the capture pointer is per thread, so a handler finds its
 * target by looking at its own thread's pointer. With no capture there, Qt's messages go on to the
 * previous handler and libtiff's are dropped.
 */
#include "host/qt/QtReaderMessages.h"

#include <QString>
#include <QtGlobal>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tintorel::hostqt {
namespace {

thread_local QtReaderMessages* t_pCapture = nullptr;
std::atomic<QtMessageHandler> g_previous{nullptr};
std::once_flag g_installed;

void handleMessage(QtMsgType eType, const QMessageLogContext& context, const QString& sMessage) {
    if (t_pCapture) {
        t_pCapture->Add(sMessage.toStdString());
        return;
    }
    if (const QtMessageHandler previous = g_previous.load()) previous(eType, context, sMessage);
}

// libtiff, under Qt's TIFF reader, would print its errors and warnings itself.
void handleTiffMessage(const char* sModule, const char* sFormat, va_list args) {
    if (!t_pCapture) return;   // libtiff works for Qt's reader only, within a capture
    char aText[512];
    // Cuts a longer message to 511 characters and its terminating zero.
    std::vsnprintf(aText, sizeof aText, sFormat, args);
    t_pCapture->Add(std::string(sModule ? sModule : "TIFF") + ": " + aText);
}

void install() {
    std::call_once(g_installed, [] {
        g_previous.store(qInstallMessageHandler(handleMessage));
        TIFFSetErrorHandler(handleTiffMessage);
        TIFFSetWarningHandler(handleTiffMessage);
    });
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 0x7F could otherwise become.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// m_pOuter saves the current capture before the body replaces it, and the destructor puts it back.
// Nested captures must therefore end in reverse order, on the thread that made them.
QtReaderMessages::QtReaderMessages() : m_pOuter(t_pCapture) {
    install();
    t_pCapture = this;
}

QtReaderMessages::~QtReaderMessages() { t_pCapture = m_pOuter; }

bool QtReaderMessages::Contains(const std::string& sText) const {
    const std::string sWanted = lower(sText);
    return std::any_of(m_aMessages.begin(), m_aMessages.end(),
                       [&](const std::string& s) { return lower(s).find(sWanted) != std::string::npos; });
}

}  // namespace tintorel::hostqt
