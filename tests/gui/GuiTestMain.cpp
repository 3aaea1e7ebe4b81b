// SPDX-License-Identifier: MIT
// main() for the GUI tests: a MainApp without its start-up window, HOME and the
// settings in temporary folders, no notification service, a fake default viewer.
#include <cstdlib>

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/MainApp.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

// What wxIMPLEMENT_APP defines in the program, which has its own main().
MainApp& wxGetApp() { return *static_cast<MainApp*>(wxApp::GetInstance()); }

namespace
{
class TestApp : public MainApp
{
public:
    bool OnInit() override
    {
        SetUp();
        // Tests destroy their windows one by one; that must not end anything.
        SetExitOnFrameDelete(false);
        return true;
    }
};
} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    testfiles::TempDir scratch;
    testfiles::MakeDirs(scratch / "home");
    setenv("HOME", (scratch / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
    setenv("TWINLODE_TEST_OPENED", (scratch / "opened.txt").c_str(), 1);
    // Notifications then fail at once and are logged instead.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/twinlode-test-bus", 1);
    guitest::InstallFakeViewer(scratch / "viewer");

    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    // As in the program's Release build: the toolkit's debug messages are dropped.
    wxLog::SetLogLevel(wxLOG_Info);
    int result;
    {
        guitest::Recorders recorders;
        {
            // Progress dialogs and Yield need an active loop, even when none runs.
            wxGUIEventLoop loop;
            wxEventLoopActivator activate(&loop);
            result = RUN_ALL_TESTS();
        }
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}
