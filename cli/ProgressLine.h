// SPDX-License-Identifier: MIT
// The run's progress on stderr. On a terminal one line, redrawn in place; while files
// are hashed it also says how many bytes of how many are read, the rate and the time
// left. Elsewhere (a log file, a pipe) plain lines: one per step, then at most one
// every few seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

#include <wx/string.h>

#include "engine/run/RunSteps.h"

struct ProgressSample
{
    bool started = false;  // the run has reported its first step
    RunProgress progress;
    std::uint64_t readBytes = 0;    // during hashing: bytes read so far
    std::uint64_t hashedBytes = 0;  // during hashing: bytes read or found not to need reading
    std::uint64_t bytesToHash = 0;  // during hashing: bytes the step deals with; 0 before
};

class ProgressLine
{
public:
    using Clock = std::chrono::steady_clock;

    ProgressLine(bool quiet, bool terminal) : m_quiet(quiet), m_terminal(terminal) {}

    void Show(const ProgressSample& sample, Clock::time_point now);
    // Clears the line on a terminal, before the run's last texts.
    void Finish();

private:
    wxString Line(const ProgressSample& sample, Clock::time_point now);
    // "1.2 GB of 3.4 GB, 85.3 MB/s, 0:27 left"; the rate and time once they can be told.
    wxString HashingText(const ProgressSample& sample, Clock::time_point now);

    struct Point
    {
        Clock::time_point time;
        std::uint64_t read;
        std::uint64_t done;
    };

    bool m_quiet;
    bool m_terminal;
    bool m_dirty = false;  // a line is drawn that Finish must clear
    Step m_lastStep = Step::CollectFiles;
    wxString m_lastLine;
    Clock::time_point m_lastPlainLine;
    std::deque<Point> m_points;  // recent hashing progress, for the rate
};
