#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

namespace tintorel::batch {

// The --into form's stderr: message lines and, with --progress, one bar over the pictures
// (the count, the name of the picture last started, the time left). Safe on several threads:
// a message ends the bar's line first and the bar is drawn again below it.
class PictureProgress {
public:
    PictureProgress(std::ostream& err, bool bBar, std::size_t uPictures);

    void Started(const std::string& sName);
    void Finished();
    // Prints a whole line (ending in '\n').
    void Line(const std::string& sLine);
    // Ends the bar's line, for the last lines of the run.
    void End();

private:
    void drawLocked(bool bForce);

    std::mutex m_mutex;
    std::ostream& m_err;
    bool m_bBar;
    std::size_t m_uTotal, m_uDone = 0;
    std::string m_sCurrent;
    bool m_bDrawn = false;
    std::size_t m_uShownLength = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now(), m_lastDraw{};
};

}  // namespace tintorel::batch
