/*
 * Shares one stream between message lines and a progress bar redrawn in place with a carriage
 * return. Each public method holds the mutex for its whole work, and drawLocked relies on that.
 * m_bDrawn tells whether the bar stands on the current line: a message must then break the line
 * first, and a redraw may be skipped. After End the bar stays off and only message lines are
 * printed.
 */
#include "batch/picture_progress.h"

#include "batch/message_line.h"

namespace tintorel::batch {
namespace {

constexpr int kCells = 30;
constexpr std::size_t kNameChars = 40;

// Minutes run on past the hour and seconds have two digits: 65 gives 1:05, 3700 gives 61:40.
std::string minutesAndSeconds(std::int64_t lSeconds) {
    std::string s = std::to_string(lSeconds / 60);
    s.append(lSeconds % 60 < 10 ? ":0" : ":").append(std::to_string(lSeconds % 60));
    return s;
}

}  // namespace

PictureProgress::PictureProgress(std::ostream& err, bool bBar, std::size_t uPictures)
    : m_err(err), m_bBar(bBar), m_uTotal(uPictures) {}

void PictureProgress::Started(const std::string& sName) {
    const std::lock_guard lock(m_mutex);
    m_sCurrent = OneLine(sName);
    // The cut keeps the end of the path, where the file's own name is: "..." and the last 37 bytes
    // make 40.
    if (m_sCurrent.size() > kNameChars) m_sCurrent = std::string("...").append(m_sCurrent, m_sCurrent.size() - kNameChars + 3);
    drawLocked(false);
}

void PictureProgress::Finished() {
    const std::lock_guard lock(m_mutex);
    ++m_uDone;
    drawLocked(m_uDone == m_uTotal);
}

void PictureProgress::Line(const std::string& sLine) {
    const std::lock_guard lock(m_mutex);
    if (m_bDrawn) m_err << '\n';
    m_err << sLine << std::flush;
    // The cursor is on a fresh line now, so the redraw has no older text to cover.
    m_bDrawn = false;
    drawLocked(true);
}

void PictureProgress::End() {
    const std::lock_guard lock(m_mutex);
    if (m_bDrawn) m_err << '\n' << std::flush;
    m_bDrawn = false;
    m_bBar = false;
}

// Drawn at most ten times a second, so that thousands of small pictures never wait on the
// terminal; the last picture's state is always drawn.
void PictureProgress::drawLocked(bool bForce) {
    if (!m_bBar) return;
    const auto now = std::chrono::steady_clock::now();
    if (!bForce && m_bDrawn && now - m_lastDraw < std::chrono::milliseconds(100)) return;
    m_lastDraw = now;
    // At least 1, so that a run of no pictures doesn't divide by zero.
    const std::size_t uTotal = std::max<std::size_t>(m_uTotal, 1);
    // Rounded down: 7 of 20 gives 210 / 20 = 10 cells. The done count must not pass the total, or
    // the number of blank cells could go negative.
    const int iFill = static_cast<int>(m_uDone * kCells / uTotal);
    std::string sLeft = "-:--";
    if (m_uDone > 0) {
        const auto lElapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_start).count();
        // Mean time per finished picture times those left: 3 of 12 done after 6000 ms gives 6000 *
        // 9 / 3 / 1000 = 18 seconds.
        sLeft = minutesAndSeconds(lElapsed * static_cast<std::int64_t>(m_uTotal - m_uDone) /
                                  static_cast<std::int64_t>(m_uDone) / 1000);
    }
    std::string sBar(1, '[');
    sBar.append(static_cast<std::size_t>(iFill), '#').append(static_cast<std::size_t>(kCells - iFill), ' ');
    sBar.append("] ").append(std::to_string(m_uDone)).append(1, '/').append(std::to_string(m_uTotal));
    sBar.append(1, ' ').append(m_sCurrent).append(", ").append(sLeft).append(" left");
    // Spaces cover what a longer line before left on the terminal.
    const std::size_t uLength = sBar.size();
    if (m_bDrawn && uLength < m_uShownLength) sBar.append(m_uShownLength - uLength, ' ');
    // The length without the padding is kept, as the spaces need no covering next time: 52
    // characters after 60 add 8 spaces, then count as 52.
    m_uShownLength = uLength;
    m_err << '\r' << sBar << std::flush;
    m_bDrawn = true;
}

}  // namespace tintorel::batch
