// SPDX-License-Identifier: MIT
// Whole runs through the window: progress dialog, end event, final message,
// result viewer; cancelling from the dialog; closing the window during a run.
#include <thread>

#include <wx/button.h>

#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"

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
        auto* cancel = wxDynamicCast(ProgressDialog()->FindWindow(wxID_CANCEL), wxButton);
        ASSERT_NE(cancel, nullptr);
        Click(cancel);
    }
};
} // namespace

TEST_F(RunTest, RunsToTheEndAndOpensTheResult)
{
    PrepareJob();

    Click(ExecuteButton());
    ASSERT_NE(ProgressDialog(), nullptr);
    EXPECT_TRUE(ProgressDialog()->IsShown());
    EXPECT_TRUE(wxIsBusy());

    ASSERT_TRUE(PumpUntilRunOver());
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Info, "Execution complete."));
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Message, "Searched 4 Files.\nFound 2 duplicates."));
    EXPECT_TRUE(testfiles::Exists(Result()));
    ASSERT_TRUE(guitest::PumpUntil([this] { return testfiles::Exists(OpenedRecord()); }));
    EXPECT_EQ(testfiles::ReadFile(OpenedRecord()), Result() + "\n");

    // EXECUTE works again at once.
    UpdateUI();
    EXPECT_TRUE(ExecuteButton()->IsEnabled());
}

TEST_F(RunTest, CancelFromTheDialogStopsTheRun)
{
    PrepareJob();
    {
        // The worker waits at its first report until the cancel is on record.
        wxCriticalSectionLocker holdWorker(ProgressTextLock());
        Click(ExecuteButton());
        ASSERT_NE(ProgressDialog(), nullptr);
        PressCancelInProgressDialog();
        ASSERT_TRUE(guitest::PumpUntil([this] { return CancelRequested(); }));
        ASSERT_TRUE(guitest::PumpUntil([this] { return ProgressDialog()->GetMessage().StartsWith("Cancelling..."); }));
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
        wxCriticalSectionLocker holdWorker(ProgressTextLock());
        Click(ExecuteButton());
        Frame().Close();
        // Refused for now: the worker still reports to this window.
        EXPECT_FALSE(FrameGone());
        EXPECT_TRUE(CancelRequested());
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
    // As the worker hands it over at the end of a run.
    Frame().RunEnded(outcome);
    ASSERT_TRUE(PumpUntilRunOver());

    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "10:00:00: Error: File is not Readable: /t/x"));
    // A record with a line break stays one message.
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "10:00:01: Error: Cannot enumerate files in directory\n'/t/y'"));
    EXPECT_FALSE(guitest::WasLogged(wxLOG_Error, "'/t/y'"));
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Searched 3 Files.\nFound 2 duplicates."));
    EXPECT_FALSE(guitest::WasLogged(wxLOG_Message, "Searched 3 Files.\nFound 2 duplicates."));
}

TEST_F(RunTest, ProgressLocksAreFreeWhileTheDialogUpdates)
{
    PrepareJob();
    Click(ExecuteButton());
    ASSERT_NE(ProgressDialog(), nullptr);

    // The dialog lays itself out and repaints inside its Update; there, a thread
    // of its own plays the worker's side and tries both locks.
    bool ranInUpdate = false;
    bool textFree = false;
    bool percentFree = false;
    auto probe = [&](wxEvent& event) {
        event.Skip();
        if (ranInUpdate || !InProgressUpdate())
            return;
        ranInUpdate = true;
        std::thread worker([&] {
            if ((textFree = ProgressTextLock().TryEnter()))
                ProgressTextLock().Leave();
            if ((percentFree = ProgressPercentLock().TryEnter()))
                ProgressPercentLock().Leave();
        });
        worker.join();
    };
    ProgressDialog()->Bind(wxEVT_SIZE, probe);
    ProgressDialog()->Bind(wxEVT_PAINT, probe);
    wxTimerEvent tick(ProgressTimer());
    Frame().ProcessWindowEvent(tick);
    ProgressDialog()->Unbind(wxEVT_SIZE, probe);
    ProgressDialog()->Unbind(wxEVT_PAINT, probe);

    ASSERT_TRUE(ranInUpdate);
    EXPECT_TRUE(textFree);
    EXPECT_TRUE(percentFree);
}
