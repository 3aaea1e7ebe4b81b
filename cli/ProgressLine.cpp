// SPDX-License-Identifier: MIT
#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "Common/zwxFileCommon.h"
#include "cli/TerminalOutput.h"
#include "engine/job/HumanUnits.h"
#include "engine/run/RunSteps.h"

namespace
{
// Back to the start of the line, then clear it.
const char* const kClearLine = "\r\033[K";

// The rate is taken over the last few seconds, so that it follows a change of disk
// or of file size, and is shown once a second of it is known.
constexpr std::chrono::seconds kRateWindow{10};
constexpr std::chrono::seconds kShortestRateSpan{1};
// Without a terminal a line every so often is enough to show that the run moves.
constexpr std::chrono::seconds kPlainLineInterval{5};

wxString TimeText(std::uint64_t seconds)
{
    const std::uint64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    return h ? wxString::Format("%llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                                static_cast<unsigned long long>(m), static_cast<unsigned long long>(s))
             : wxString::Format("%llu:%02llu", static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
}

// A line longer than the terminal wraps, and the next redraw would clear only its
// last row.
wxString FitToTerminal(const wxString& line)
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col < 2)
        return line;
    return line.length() < size.ws_col ? line : line.Left(size.ws_col - 1);
}
} // namespace

wxString ProgressLine::HashingText(const ProgressSample& sample, Clock::time_point now)
{
    const std::uint64_t done = sample.hashedBytes, total = sample.bytesToHash;
    if (m_points.empty() || done < m_points.back().done)
        m_points.clear();
    m_points.push_back({now, sample.readBytes, done});
    while (m_points.size() > 2 && now - m_points[1].time >= kRateWindow)
        m_points.pop_front();

    wxString text = wxString::FromUTF8(ByteSizeText(done) + " of " + ByteSizeText(total));
    const auto span = now - m_points.front().time;
    if (span < kShortestRateSpan)
        return text;
    // The rate shown is the disk's; the time left follows the work, which also moves
    // on where bytes turn out not to need reading.
    const double seconds = std::chrono::duration<double>(span).count();
    const double rate = static_cast<double>(sample.readBytes - m_points.front().read) / seconds;
    const double pace = static_cast<double>(done - m_points.front().done) / seconds;
    text += wxString::FromUTF8(", " + ByteSizeText(static_cast<std::uint64_t>(rate)) + "/s");
    if (pace >= 1 && total > done)
        text += ", " + TimeText(static_cast<std::uint64_t>(static_cast<double>(total - done) / pace + 0.5)) + " left";
    return text;
}

wxString ProgressLine::Line(const ProgressSample& sample, Clock::time_point now)
{
    const wxString step = StepText(sample.progress.step);
    if (sample.bytesToHash == 0 || sample.progress.step != Step::HashFiles)
        return wxString::Format("%3d%% %s", ProgressPercent(sample.progress), step);
    // While files are hashed the share of the bytes is the truer measure: files differ
    // in size by orders of magnitude.
    const int percent = static_cast<int>(std::min<std::uint64_t>(99, sample.hashedBytes * 100 / sample.bytesToHash));
    return wxString::Format("%3d%% %s ", percent, step) + HashingText(sample, now);
}

void ProgressLine::Show(const ProgressSample& sample, Clock::time_point now)
{
    if (m_quiet || !sample.started)
        return;
    const wxString line = Line(sample, now);
    if (line == m_lastLine)
        return;
    if (m_terminal)
    {
        fputs(kClearLine, stderr);
        // Fitted in the shown form, where an escaped character takes its real width.
        WriteOut(stderr, FitToTerminal(zsFileCommon::ShownText(line, zsFileCommon::NameForm::Terminal)));
        m_dirty = true;
    }
    else
    {
        // Each step gets its first line at once; then one every few seconds.
        if (sample.progress.step == m_lastStep && now - m_lastPlainLine < kPlainLineInterval)
            return;
        WriteOut(stderr, line + "\n");
        m_lastPlainLine = now;
    }
    m_lastStep = sample.progress.step;
    m_lastLine = line;
    fflush(stderr);
}

void ProgressLine::Finish()
{
    if (m_dirty)
        fputs(kClearLine, stderr);
    m_dirty = false;
    fflush(stderr);
}
