// SPDX-License-Identifier: MIT
// What the GUI tests share: the records of the log target and of unexpected
// dialogs, an event pump with a deadline, and the fake viewer.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/string.h>

class wxGenericProgressDialog;
class wxWindow;

#include "tests/support/LogCapture.h"

// Test failures show texts, not arrays of character codes.
inline void PrintTo(const wxString& text, std::ostream* os) { *os << '"' << text.utf8_string() << '"'; }

namespace guitest
{
// Everything logged on the GUI thread since the last ClearRecords().
const std::vector<testsupport::LoggedMessage>& Logged();
// Dialogs that no test expected.
std::vector<std::string>& Failures();
void ClearRecords();
bool WasLogged(wxLogLevel level, const std::string& text);

// While it exists: the log capture that Logged() reads, the assertion handler, and
// the fallback dialog answer (Cancel). Create one after the toolkit is up and end it
// before the toolkit is cleaned up, which deletes the active log target.
class Recorders
{
public:
    Recorders();
    ~Recorders();
    Recorders(const Recorders&) = delete;
    Recorders& operator=(const Recorders&) = delete;

private:
    testsupport::LogCapture m_log;
};

// With false, dialogs that no test answers are shown for real (see RealDialogs).
void CatchUnexpectedDialogs(bool caught);

// Processes started by this one that have not been reaped yet: a launched viewer
// has done its work once none is left.
int ChildProcesses();

// Clicks an enabled button; a disabled one fails the test and gets no click.
void Click(wxWindow* button);

// The progress dialog on the screen, if there is one.
wxGenericProgressDialog* ProgressDialog();

// Runs the event loop until `done` holds or `maxMilliseconds` have passed;
// returns done().
bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds = 20000);

// Runs the event loop until the file at `path`, which another process appends to, holds
// `lines` whole lines (see testfiles::CompleteLines) or `maxMilliseconds` have passed;
// returns whether it does. A test reads the file after this, never after the file is
// merely there: a shell's `>>` makes it before writing the line.
bool PumpUntilLines(const std::string& path, std::size_t lines, int maxMilliseconds = 20000);

// A fake viewer, made in `folder`, that writes the path it was given to
// $TWINLODE_TEST_OPENED, and every way of opening a file or a page led to it, so that
// no test starts a real program of the machine: it is xdg-open and each browser command
// first on PATH, $BROWSER, and the desktop's default application for the results'
// types and for pages. Call once, before the toolkit starts.
void InstallFakeViewer(const std::string& folder);
} // namespace guitest
