// SPDX-License-Identifier: MIT
#include "tests/gui/MainFrameTest.h"

#include <cstdlib>

#include <gtest/gtest-spi.h>

#include <wx/app.h>

#include "tests/gui/GuiTestSupport.h"

// Each test gets its own home, settings folder and viewer record here, builds the window only when
// Frame() is first called, and has it destroyed in TearDown once no run is left. Environment and
// settings files therefore have to be in place before that first call, which the accessors for
// controls and job fields also make. The cases below check what the update pass does to EXECUTE
// and to the filespec box.
void MainFrameTest::SetUp()
{
    testfiles::MakeDirs(Home());
    setenv("HOME", Home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    setenv("TWINLODE_TEST_OPENED", OpenedRecord().c_str(), 1);
    guitest::ClearRecords();
}

void MainFrameTest::TearDown()
{
    // The worker reports to the window: never destroy it in the middle of a run.
    EXPECT_TRUE(PumpUntilRunOver());
    // A test may have closed the window itself: the weak reference is then null, or the window is
    // already waiting for its deletion and must not be destroyed again.
    if (m_frame && !wxTheApp->IsScheduledForDestruction(m_frame))
        m_frame->Destroy();
    // Destroy() on a top-level window only schedules the deletion, so the loop has to run until
    // the weak reference clears.
    EXPECT_TRUE(guitest::PumpUntil([this] { return FrameGone(); }));
    // Read last, so that a dialog raised while the window went away still fails this test.
    for (const std::string& failure : guitest::Failures())
        ADD_FAILURE() << failure;
}

MainFrame& MainFrameTest::Frame()
{
    if (!m_frame)
    {
        m_frame = new MainFrame;
        m_frame->Show();
    }
    return *m_frame;
}

void MainFrameTest::ConfigureDocuments(bool create)
{
    testfiles::WriteFile(ConfigHome() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + Documents() + "\"\n");
    if (create)
        testfiles::MakeDirs(Documents());
}

void MainFrameTest::UpdateUI() { Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE); }

// Asks m_frame and not Frame(), which would build a window just to find that nothing runs in it.
bool MainFrameTest::RunOver() { return !m_frame || (!m_frame->Session().IsRunning() && !m_frame->m_outcome); }

bool MainFrameTest::PumpUntilRunOver()
{
    return guitest::PumpUntil([this] { return RunOver(); });
}

namespace
{
struct ExecuteCase
{
    bool startSet;
    bool outputSet;
    bool enabled;
};

class ExecuteEnabling : public MainFrameTest, public testing::WithParamInterface<ExecuteCase>
{
};

TEST_P(ExecuteEnabling, NeedsBothPaths)
{
    const ExecuteCase c = GetParam();
    UpdateUI();
    EXPECT_FALSE(ExecuteButton()->IsEnabled());
    if (c.startSet)
        StartFolder() = "/some/folder";
    if (c.outputSet)
        OutputFile() = "/other/result.csv";
    // The paths were written straight into the job, so the button keeps its old state until
    // another update pass.
    UpdateUI();
    EXPECT_EQ(ExecuteButton()->IsEnabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Paths, ExecuteEnabling,
                         testing::Values(ExecuteCase{false, false, false}, ExecuteCase{true, false, false},
                                         ExecuteCase{false, true, false}, ExecuteCase{true, true, true}));
} // namespace

TEST_F(MainFrameTest, ClickRefusesADisabledButton)
{
    int clicks = 0;
    // The handler does not skip the event, so the click ends here and no search starts.
    ExecuteButton()->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });

    // No paths: EXECUTE is disabled.
    EXPECT_NONFATAL_FAILURE(guitest::Click(ExecuteButton()), "click on the disabled button");
    EXPECT_EQ(clicks, 0);

    StartFolder() = "/some/folder";
    OutputFile() = "/other/result.csv";
    guitest::Click(ExecuteButton());
    EXPECT_EQ(clicks, 1);
}

TEST_F(MainFrameTest, FilespecBoxFollowsItsCheckBox)
{
    UpdateUI();
    EXPECT_FALSE(FilespecText()->IsEnabled());
    FilespecText()->ChangeValue("*.cpp;*.h");

    for (const bool ticked : {true, false, true, false})
    {
        // SetValue sends no event: the update pass alone has to carry the tick into the job and to
        // the text box. The second round shows that the filespec survives being disabled.
        FilespecCheck()->SetValue(ticked);
        UpdateUI();
        EXPECT_EQ(UseFilespec(), ticked);
        EXPECT_EQ(FilespecText()->IsEnabled(), ticked);
        EXPECT_EQ(FilespecText()->GetValue(), "*.cpp;*.h");
    }
}
