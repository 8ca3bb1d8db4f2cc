/*
 * Carries a termination signal from the handler to the event loop through a socket pair kept in
 * file-level globals: the handler writes to end 1, a notifier watches end 0, and Drain emits the
 * Qt signal. The pair is opened before the handlers go in and closed after the old ones are back,
 * so an installed handler has a descriptor to write to.
 */
#include "shell/TerminationWatcher.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

namespace tintorel {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};
int g_aPipe[2] = {-1, -1};
struct sigaction g_aOld[kSignals.size()];

extern "C" void onTerminationSignal(int iSignal) {
    // The interrupted code may be about to read errno, which write can change.
    const int iSavedErrno = errno;
    const auto c = static_cast<unsigned char>(iSignal);
    [[maybe_unused]] const ssize_t lDone = ::write(g_aPipe[1], &c, 1);
    errno = iSavedErrno;
}

}  // namespace

TerminationWatcher::TerminationWatcher(QObject* pParent) : QObject(pParent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_aPipe) != 0) {
        g_aPipe[0] = g_aPipe[1] = -1;
        return;
    }
    m_pNotifier = new QSocketNotifier(g_aPipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction tAction {};
        tAction.sa_handler = onTerminationSignal;
        sigemptyset(&tAction.sa_mask);
        tAction.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &tAction, &g_aOld[i]);
    }
}

TerminationWatcher::~TerminationWatcher() {
    // Negative means that socketpair failed and no handler was installed.
    if (g_aPipe[0] < 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &g_aOld[i], nullptr);
    delete m_pNotifier;
    ::close(g_aPipe[0]);
    ::close(g_aPipe[1]);
    g_aPipe[0] = g_aPipe[1] = -1;
}

void TerminationWatcher::Drain() {
    unsigned char c = 0;
    // Signals that pile up before the loop runs give one emission with the last number: bytes 2
    // and 15 give 15. The non-blocking read ends the loop once the pair is empty.
    int iLast = 0;
    while (::read(g_aPipe[0], &c, 1) == 1) iLast = c;
    if (iLast != 0) emit terminationRequested(iLast);
}

}  // namespace tintorel
