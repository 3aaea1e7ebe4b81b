// SPDX-License-Identifier: MIT
#include "tests/gui/GuiTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include "tests/support/TestFiles.h"

namespace guitest
{
namespace
{
testsupport::LogCapture* g_log = nullptr;

// Consulted after any wxTEST_DIALOG hook: a dialog that no test answers is
// cancelled and recorded instead of waiting for a user.
class UnexpectedDialogs : public wxModalDialogHook
{
public:
    bool caught = true;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!caught)
            return wxID_NONE;
        Failures().push_back("unexpected dialog: " + dialog->GetTitle().utf8_string());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

UnexpectedDialogs& Fallback()
{
    static UnexpectedDialogs fallback;
    return fallback;
}
} // namespace

const std::vector<testsupport::LoggedMessage>& Logged() { return g_log->Records(); }

std::vector<std::string>& Failures()
{
    static std::vector<std::string> failures;
    return failures;
}

void ClearRecords()
{
    g_log->Clear();
    Failures().clear();
}

bool WasLogged(wxLogLevel level, const std::string& text) { return g_log->Has(level, text); }

Recorders::Recorders()
{
    g_log = &m_log;
    wxSetAssertHandler(testsupport::FailOnAssert);
    Fallback().Register();
}

Recorders::~Recorders()
{
    Fallback().Unregister();
    g_log = nullptr;
}

void CatchUnexpectedDialogs(bool caught) { Fallback().caught = caught; }

int ChildProcesses()
{
    int count = 0;
    const std::string me = std::to_string(getpid());
    wxDir proc("/proc");
    wxString entry;
    for (bool more = proc.GetFirst(&entry, wxEmptyString, wxDIR_DIRS); more; more = proc.GetNext(&entry))
    {
        std::ifstream stat("/proc/" + entry.ToStdString() + "/stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // pid (name) state ppid ...: the name may hold spaces and parentheses.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        count += ppid == me;
    }
    return count;
}

void Click(wxWindow* button)
{
    // A user can only click what is enabled once idle time has updated it; a click
    // sent to a disabled button would test a path that nobody can take.
    button->UpdateWindowUI();
    if (!button->IsEnabled())
    {
        ADD_FAILURE() << "click on the disabled button \"" << button->GetLabel().utf8_string() << "\"";
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

wxGenericProgressDialog* ProgressDialog()
{
    for (wxWindow* window : wxTopLevelWindows)
    {
        if (auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window))
            return dialog;
    }
    return nullptr;
}

bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds)
{
    if (done())
        return true;
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    wxStopWatch clock;
    wxTimer check;
    check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (done() || clock.Time() > maxMilliseconds)
            loop.Exit();
    });
    check.Start(10);
    loop.Run();
    return done();
}

bool PumpUntilLines(const std::string& path, std::size_t lines, int maxMilliseconds)
{
    return PumpUntil([&] { return testfiles::CompleteLines(path).size() >= lines; }, maxMilliseconds);
}

void InstallFakeViewer(const std::string& folder)
{
    const std::string bin = folder + "/bin";
    const std::string viewer = bin + "/xdg-open";
    testfiles::WriteFile(viewer, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$TWINLODE_TEST_OPENED\"\n");
    chmod(viewer.c_str(), 0755);
    // What xdg-open itself, or a toolkit that does without it, would run for a page.
    for (const char* command : {"x-www-browser", "www-browser", "sensible-browser", "gio", "gnome-open", "kde-open"})
        symlink("xdg-open", (bin + "/" + command).c_str());
    const char* path = std::getenv("PATH");
    setenv("PATH", (bin + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    setenv("BROWSER", viewer.c_str(), 1);

    // GTK opens a page through GIO before any command (wxLaunchDefaultBrowser calls
    // gtk_show_uri first), and GIO runs the desktop's default application for its type:
    // any installed browser unless one is chosen. The fake viewer is chosen for every type
    // of result (a JSON result is a Twinlode report where Twinlode is installed), for pages
    // and for file links, ahead of the system's choices.
    const char* const types[] = {"text/html", "application/xhtml+xml", "text/csv", "text/plain", "application/json",
                                 "application/x-twinlode-report", "application/pdf", "x-scheme-handler/http", "x-scheme-handler/https",
                                 "x-scheme-handler/file"};
    const std::string entry = "twinlode-test-viewer.desktop";
    std::string mimeTypes, defaults = "[Default Applications]\n";
    for (const char* type : types)
    {
        mimeTypes += std::string(type) + ";";
        defaults += std::string(type) + "=" + entry + "\n";
    }
    testfiles::WriteFile(folder + "/share/applications/" + entry,
                         "[Desktop Entry]\nType=Application\nName=Twinlode test viewer\nNoDisplay=true\nExec=\"" + viewer +
                             "\" %f\nMimeType=" + mimeTypes + "\n");
    testfiles::WriteFile(folder + "/xdg/mimeapps.list", defaults);
    setenv("XDG_DATA_HOME", (folder + "/share").c_str(), 1);
    const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
    setenv("XDG_CONFIG_DIRS", (folder + "/xdg:" + (configDirs && *configDirs ? configDirs : "/etc/xdg")).c_str(), 1);
}
} // namespace guitest
