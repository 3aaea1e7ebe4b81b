// SPDX-License-Identifier: MIT
// main() for the widget tests: a real wxGTK application on a (virtual) display,
// with HOME and the XDG folders in a temporary folder and nothing that can block.
#include <cstdlib>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include "tests/support/LogCapture.h"
#include "tests/support/TestFiles.h"

namespace
{
class TestApp : public wxApp
{
public:
    bool OnInit() override
    {
        SetAppName("Twinlode");
        SetAppDisplayName("Twinlode");
        // Stray messages go to stderr, never to a modal log box.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxInitAllImageHandlers();
        return true;
    }
};

void UseTemporaryHome(const testfiles::TempDir& home)
{
    setenv("HOME", home.Path().c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    {
        const std::string path = home / name;
        testfiles::MakeDirs(path);
        setenv(name, path.c_str(), 1);
    }
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testfiles::TempDir home;
    UseTemporaryHome(home);
    wxSetAssertHandler(testsupport::FailOnAssert);
    if (!wxEntryStart(argc, argv))
        return 2;
    int result = 2;
    if (wxTheApp->CallOnInit())
    {
        result = RUN_ALL_TESTS();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}
