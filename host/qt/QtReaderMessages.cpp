#include "host/qt/QtReaderMessages.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cctype>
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

void install() {
    std::call_once(g_installed, [] { g_previous.store(qInstallMessageHandler(handleMessage)); });
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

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
