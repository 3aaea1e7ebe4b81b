// SPDX-License-Identifier: MIT
// The end of a run as a user sees it: the program's own log target with GTK's
// real message boxes (each runs a nested main loop in which idle events fire),
// no notification service, and the fake viewer launched for the result.
#include <wx/button.h>
#include <wx/log.h>

#include "app/ui/MyLogGui.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/MainFrameTest.h"
#include "tests/support/RealDialogs.h"

namespace
{
class RunEndTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        m_recorder = wxLog::SetActiveTarget(new MyLogGui);
        guitest::CatchUnexpectedDialogs(false);
    }
    void TearDown() override
    {
        MainFrameTest::TearDown();
        guitest::CatchUnexpectedDialogs(true);
        delete wxLog::SetActiveTarget(m_recorder);
    }

    // Two identical files among four; the result goes beside the start folder.
    void PrepareJob(const std::string& resultName)
    {
        testfiles::WriteFile(m_dir / "data/a.txt", "hello");
        testfiles::WriteFile(m_dir / "data/sub/b.txt", "hello");
        testfiles::WriteFile(m_dir / "data/c.txt", "unique one");
        testfiles::WriteFile(m_dir / "data/d.txt", "unique, too");
        testfiles::MakeDirs(m_dir / "out");
        m_result = m_dir / ("out/" + resultName);
        StartFolder() = wxString::FromUTF8(m_dir / "data");
        OutputFile() = wxString::FromUTF8(m_result);
    }

    // Viewers launched so far: finished (recorded) or still running.
    int Launches()
    {
        return int(testfiles::CompleteLines(OpenedRecord()).size()) + guitest::ChildProcesses();
    }

    // The run is over, its boxes are closed and every viewer it launched has finished.
    bool Settled(const RealDialogs& boxes)
    {
        return RunOver() && !boxes.AnyOpen() && guitest::ChildProcesses() == 0;
    }

    std::string m_result;

private:
    wxLog* m_recorder = nullptr;
};

struct EndCase
{
    const char* name;
    const char* result;
    bool cancel;
    const char* summary;
    long icon;
    bool opens;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

std::string Describe(const RealDialogs& boxes)
{
    std::string all;
    for (const RealDialogs::Shown& box : boxes.All())
        all += "[" + box.title.utf8_string() + ": " + box.message.utf8_string() + "] ";
    return all;
}

class RunEnd : public RunEndTest, public testing::WithParamInterface<EndCase>
{
};

TEST_P(RunEnd, ShowsOneSummaryThenOpensTheResultOnce)
{
    const EndCase c = GetParam();
    PrepareJob(c.result);
    std::vector<int> launchesAtBox;
    RealDialogs boxes([&](const RealDialogs::Shown&) { launchesAtBox.push_back(Launches()); });

    if (c.cancel)
    {
        // The worker waits at its first report until the cancel is on record.
        const auto holdWorker = HoldWorker();
        guitest::Click(ExecuteButton());
        ASSERT_NE(guitest::ProgressDialog(), nullptr);
        guitest::Click(guitest::ProgressDialog()->FindWindow(wxID_CANCEL));
        ASSERT_TRUE(guitest::PumpUntil([this] { return Frame().Session().IsCancelRequested(); }));
    }
    else
    {
        guitest::Click(ExecuteButton());
    }
    ASSERT_TRUE(guitest::PumpUntil([&] { return Settled(boxes); }));

    ASSERT_EQ(boxes.All().size(), 1u) << Describe(boxes);
    EXPECT_EQ(boxes.All()[0].message, c.summary);
    EXPECT_EQ(boxes.All()[0].style & (wxICON_ERROR | wxICON_WARNING | wxICON_INFORMATION), c.icon);
    // The summary comes first; the result opens after it.
    EXPECT_EQ(launchesAtBox, std::vector<int>{0});
    if (c.opens)
    {
        // A viewer started through the desktop's default handler need not be our child,
        // so the run may settle before it has written its record.
        ASSERT_TRUE(guitest::PumpUntilLines(OpenedRecord(), 1));
        EXPECT_EQ(testfiles::ReadFile(OpenedRecord()), m_result + "\n");
    }
    else
        EXPECT_FALSE(testfiles::Exists(OpenedRecord()));
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunEnd,
    testing::Values(
        EndCase{"Csv", "result.csv", false, "Searched 4 Files.\nFound 2 duplicates.", wxICON_INFORMATION, true},
        EndCase{"HtmInTheBrowser", "result.htm", false, "Searched 4 Files.\nFound 2 duplicates.", wxICON_INFORMATION,
                true},
        EndCase{"JsonInTheDefaultApplication", "result.json", false, "Searched 4 Files.\nFound 2 duplicates.",
                wxICON_INFORMATION, true},
        EndCase{"Cancelled", "result.csv", true, "Search Cancelled.", wxICON_INFORMATION, false}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });
} // namespace

TEST_F(RunEndTest, KeyboardFocusReturnsToTheWindow)
{
    PrepareJob("result.csv");
    RealDialogs boxes;
    guitest::Click(ExecuteButton());
    ASSERT_TRUE(guitest::PumpUntil([&] { return Settled(boxes); }));

    wxWindow* focus = wxWindow::FindFocus();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(wxGetTopLevelParent(focus), &Frame());
}
