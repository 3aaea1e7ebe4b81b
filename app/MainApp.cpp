// SPDX-License-Identifier: MIT
#include "app/MainApp.h"

#include <wx/convauto.h>
#include <wx/log.h>
#include <wx/apptrait.h>
#include <wx/stdpaths.h>

#include "Common/AppTexts.h"
#include "Common/zwxFileCommon.h"
#include "Common/FileNameBytes.h"
#include "app/MainFrame.h"
#include "app/StartOptions.h"
#include "app/review/OpenReport.h"
#include "app/search/SearchFrame.h"
#include "app/ui/AboutDialog.h"
#include "app/ui/MyLogGui.h"

namespace
{
class MyAppTraits : public wxGUIAppTraits
{
public:
    wxLog* CreateLogTarget() override { return new MyLogGui; }
};
} // namespace

MainApp::MainApp()
    : m_name(AppTexts::Name()),
      m_vendor(AppTexts::Vendor()),
      m_versionText(AppTexts::VersionText()),
      m_copyright(AppTexts::Copyright()),
      m_licence(AppTexts::Licence())
{
}

wxAppTraits* MainApp::CreateTraits() { return new MyAppTraits; }

void MainApp::SetUp()
{
    // Before any file name is converted, so names that are not UTF-8 survive.
    zsFileCommon::UseByteExactFileNames();
    wxConvAuto::SetFallbackEncoding(wxFONTENCODING_SYSTEM);
    SetVendorName(m_vendor);
    SetVendorDisplayName(m_vendor);
    SetAppName(m_name);
    SetAppDisplayName(m_name);
    // Settings under $XDG_CONFIG_HOME, documents in the XDG documents folder.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    // The animated cursor file is a Windows one; the stock wait cursor stands in.
    m_busyCursor = *wxHOURGLASS_CURSOR;
}

bool MainApp::ReadArguments(StartRequest& request)
{
    // The toolkit has taken its own options out of argv by now.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(FileNameToBytes(argv[i]));
    m_exitCode = ReadStartArguments(arguments, request);
    return !m_exitCode;
}

bool MainApp::OnInit()
{
    SetUp();
    StartRequest request;
    if (!ReadArguments(request))
        return true;
    if (!request.report.empty())
    {
        // No About box and no search window in front of a report opened from a file manager.
        if (!OpenReportForReview(nullptr, request.report))
            m_exitCode = 1;
        wxLog::FlushActive();
        return true;
    }
    if (request.newSearch)
    {
        (new SearchFrame(nullptr))->Show();
        wxLog::FlushActive();
        return true;
    }
    auto* frame = new MainFrame;
    // Anything the preferences load reported is shown before the About box.
    wxLog::FlushActive();
    {
        AboutDialog about(frame, m_name, m_versionText, m_copyright, m_licence, m_aboutText1, m_aboutText2);
        about.m_startupMode = true;
        about.ShowModal();
        frame->Show();
    }
    return true;
}

int MainApp::OnRun() { return m_exitCode ? *m_exitCode : wxApp::OnRun(); }
