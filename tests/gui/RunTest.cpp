// SPDX-License-Identifier: MIT
// Whole runs through the window: progress dialog, end of run, final message,
// result viewer; cancelling from the dialog; closing the window during a run; a
// worker that the system refuses.
#include <algorithm>

#include <wx/button.h>
#include <wx/menu.h>

#include "app/review/ReviewFrame.h"

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"
#include "tests/gui/ThreadStartsFail.h"

namespace
{
class RunTest : public MainFrameTest
{
protected:
    // Four files, two of them identical. The output folder's name differs from
    // the start folder's only in letter case, which is allowed.
    void PrepareJob()
    {
        testfiles::WriteFile(m_dir / "data/a.txt", "hello");
        testfiles::WriteFile(m_dir / "data/sub/b.txt", "hello");
        testfiles::WriteFile(m_dir / "data/c.txt", "unique one");
        testfiles::WriteFile(m_dir / "data/d.txt", "unique, too");
        testfiles::MakeDirs(m_dir / "DATA");
        StartFolder() = wxString::FromUTF8(m_dir / "data");
        OutputFile() = wxString::FromUTF8(Result());
    }
    std::string Result() const { return m_dir / "DATA/result.csv"; }

    void PressCancelInProgressDialog()
    {
        auto* cancel = wxDynamicCast(guitest::ProgressDialog()->FindWindow(wxID_CANCEL), wxButton);
        ASSERT_NE(cancel, nullptr);
        guitest::Click(cancel);
    }
};
} // namespace

TEST_F(RunTest, RunsToTheEndAndOpensTheResult)
{
    PrepareJob();

    guitest::Click(ExecuteButton());
    ASSERT_NE(guitest::ProgressDialog(), nullptr);
    EXPECT_TRUE(guitest::ProgressDialog()->IsShown());
    EXPECT_TRUE(wxIsBusy());

    ASSERT_TRUE(PumpUntilRunOver());
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Info, "Execution complete."));
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Message, "Searched 4 Files.\nFound 2 duplicates."));
    EXPECT_TRUE(testfiles::Exists(Result()));
    ASSERT_TRUE(guitest::PumpUntilLines(OpenedRecord(), 1));
    EXPECT_EQ(testfiles::ReadFile(OpenedRecord()), Result() + "\n");

    // EXECUTE works again at once.
    UpdateUI();
    EXPECT_TRUE(ExecuteButton()->IsEnabled());
}

TEST_F(RunTest, ReviewLastSearchShowsTheGroupsTheRunFound)
{
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const int review = bar->FindMenuItem("File", "Review Last Search");
    ASSERT_NE(review, wxNOT_FOUND);
    Frame().UpdateWindowUI();
    EXPECT_FALSE(bar->IsEnabled(review));

    // A CSV result: the groups come from the run, not from a file.
    PrepareJob();
    guitest::Click(ExecuteButton());
    ASSERT_TRUE(PumpUntilRunOver());
    Frame().UpdateWindowUI();
    EXPECT_TRUE(bar->IsEnabled(review));
    wxCommandEvent menu(wxEVT_MENU, review);
    Frame().ProcessWindowEvent(menu);

    ReviewFrame* window = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* found = wxDynamicCast(top, ReviewFrame))
            window = found;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), "Last search - Review Duplicates");
    const CleanSelection& marks = window->Model().Selection();
    ASSERT_EQ(marks.GroupCount(), 1u);
    EXPECT_EQ(marks.File(0).path, m_dir / "data/a.txt");
    EXPECT_EQ(marks.File(1).path, m_dir / "data/sub/b.txt");
    window->Destroy();
}

TEST_F(RunTest, CancelFromTheDialogStopsTheRun)
{
    PrepareJob();
    {
        // The worker waits at its first report until the cancel is on record.
        const auto holdWorker = HoldWorker();
        guitest::Click(ExecuteButton());
        ASSERT_NE(guitest::ProgressDialog(), nullptr);
        PressCancelInProgressDialog();
        ASSERT_TRUE(guitest::PumpUntil([this] { return Frame().Session().IsCancelRequested(); }));
        ASSERT_TRUE(
            guitest::PumpUntil([] { return guitest::ProgressDialog()->GetMessage().StartsWith("Cancelling..."); }));
    }
    ASSERT_TRUE(PumpUntilRunOver());

    EXPECT_TRUE(guitest::WasLogged(wxLOG_Message, "Search Cancelled."));
    EXPECT_FALSE(testfiles::Exists(Result()));
    EXPECT_FALSE(testfiles::Exists(OpenedRecord()));
    EXPECT_FALSE(wxIsBusy());
}

TEST_F(RunTest, ClosingDuringARunWaitsForItsEnd)
{
    PrepareJob();
    {
        const auto holdWorker = HoldWorker();
        guitest::Click(ExecuteButton());
        Frame().Close();
        // Refused for now: the run still ends in this window.
        EXPECT_FALSE(FrameGone());
        EXPECT_TRUE(Frame().Session().IsCancelRequested());
    }
    ASSERT_TRUE(guitest::PumpUntil([this] { return FrameGone(); }));
    EXPECT_FALSE(testfiles::Exists(Result()));
    EXPECT_FALSE(guitest::WasLogged(wxLOG_Message, "Search Cancelled."));
    EXPECT_TRUE(testfiles::Exists(SettingsFile()));
}

TEST_F(RunTest, LoggedRecordsComeAsOneErrorEachWithTheSummaryAfterThem)
{
    RunOutcome outcome;
    outcome.kind = RunOutcome::Kind::Summary;
    outcome.filesSearched = 3;
    outcome.duplicates = 2;
    outcome.logged = {{wxLOG_Error, "10:00:00: Error: File is not Readable: /t/x"},
                      {wxLOG_Error, "10:00:01: Error: Cannot enumerate files in directory\n'/t/y'"}};
    // As the session hands it over at the end of a run.
    EndRun(outcome);
    ASSERT_TRUE(PumpUntilRunOver());

    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "10:00:00: Error: File is not Readable: /t/x"));
    // A record with a line break stays one message.
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "10:00:01: Error: Cannot enumerate files in directory\n'/t/y'"));
    EXPECT_FALSE(guitest::WasLogged(wxLOG_Error, "'/t/y'"));
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Searched 3 Files.\nFound 2 duplicates."));
    EXPECT_FALSE(guitest::WasLogged(wxLOG_Message, "Searched 3 Files.\nFound 2 duplicates."));
}

TEST_F(RunTest, AWorkerTheSystemRefusesLeavesTheWindowFree)
{
    PrepareJob();
    {
        ThreadStartsFail noThreads;
        guitest::Click(ExecuteButton());
    }
    EXPECT_EQ(guitest::ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
    const auto& logged = guitest::Logged();
    // Said once, by the session, and nothing else.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const testsupport::LoggedMessage& m) { return m.level <= wxLOG_Warning; }),
              1);
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Can't create thread!"));

    // EXECUTE can be pressed again, and the window closes.
    UpdateUI();
    EXPECT_TRUE(ExecuteButton()->IsEnabled());
    Frame().Close();
    ASSERT_TRUE(guitest::PumpUntil([this] { return FrameGone(); }));
    EXPECT_FALSE(testfiles::Exists(Result()));
}
