#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tintorel::hostqt {

// While one of these lives, the messages Qt gives on its thread (those of its image readers
// and the libraries under them, libjpeg's warnings among them), and those of libtiff, which
// would print them itself, are kept here instead of reaching the terminal or whatever message
// handler is installed. Messages of other threads
// go on as before, so loads on several threads never see each other's messages.
// The first one made installs a message handler for the process, which passes every message
// outside a capture on to the handler it replaced: a program that installs a handler of its
// own does so before its first load.
class QtReaderMessages {
public:
    QtReaderMessages();
    QtReaderMessages(const QtReaderMessages&) = delete;
    QtReaderMessages& operator=(const QtReaderMessages&) = delete;
    ~QtReaderMessages();

    const std::vector<std::string>& Messages() const { return m_aMessages; }
    // Whether a message holds sText, in any case of letters.
    bool Contains(const std::string& sText) const;

    // Keeps the first kMostMessages: a hostile file may make a library repeat itself.
    static constexpr std::size_t kMostMessages = 100;
    void Add(std::string sMessage) {
        if (m_aMessages.size() < kMostMessages) m_aMessages.push_back(std::move(sMessage));
    }

private:
    QtReaderMessages* m_pOuter;   // the capture this one interrupts on the same thread
    std::vector<std::string> m_aMessages;
};

}  // namespace tintorel::hostqt
