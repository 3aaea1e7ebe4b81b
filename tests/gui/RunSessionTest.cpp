// SPDX-License-Identifier: MIT
// A session on its own, over a plain window: real threads running small jobs, the
// real progress dialog, its Cancel button, the end handed over, and a thread the
// system refuses.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/progdlg.h>

#include "Common/zwxFileCommon.h"
#include "app/RunSession.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/gui/RunSessionProbe.h"
#include "tests/gui/ThreadStartsFail.h"

namespace
{
// What a test job and the GUI thread share.
struct Gate
{
    std::atomic<bool> open{false};       // the job may return
    std::atomic<bool> sawCancel{false};  // the job was told to stop
    // A plain bool will do: the tests set it before Start, and after that the job only reads it.
    bool stopOnCancel = false;           // a cancel ends the job without the gate
};

// Reports `progress` once, then waits for its gate; says whether it was cancelled.
std::function<std::string(RunObserver&)> GatedJob(Gate& gate, RunProgress progress = {})
{
    // The gate is captured by reference and must outlive the job, while the progress is copied
    // into the closure.
    return [&gate, progress](RunObserver& observer) {
        observer.SetWorkerProgress(progress);
        while (!gate.open)
        {
            // Without stopOnCancel the job only notes the cancel and keeps waiting, so a test can
            // look at the dialog while a cancelled job is still running.
            if (observer.IsCancelRequested())
            {
                gate.sawCancel = true;
                if (gate.stopOnCancel)
                    break;
            }
            wxMilliSleep(1);
        }
        // The answer depends on what the loop saw, not on the gate: a job cancelled first and
        // released later returns "cancelled", and one whose gate was open from the start returns
        // "done".
        return std::string(gate.sawCancel ? "cancelled" : "done");
    };
}

wxString ShownMessage(const wxString& text) { return zsFileCommon::ShownText(text, zsFileCommon::NameForm::Plain); }

class RunSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        guitest::ClearRecords();
        m_parent = new wxFrame(nullptr, wxID_ANY, "parent");
        m_parent->Show();
        // Held by pointer so that a test can destroy the session early; TearDown allows for a null
        // one.
        m_session = std::make_unique<RunSession>(m_parent, wxHOURGLASS_CURSOR);
    }
    void TearDown() override
    {
        // No test leaves a job waiting at its gate.
        EXPECT_TRUE(guitest::PumpUntil([this] { return !m_session || !m_session->IsRunning(); }));
        // The session was given a pointer to the frame, so it goes first.
        m_session.reset();
        m_parent->Destroy();
        // Read last, so that a failure recorded during the teardown itself still counts against
        // the test.
        for (const std::string& failure : guitest::Failures())
            ADD_FAILURE() << failure;
    }

    // Starts a job whose outcome is recorded in m_outcomes.
    bool Start(std::function<std::string(RunObserver&)> job)
    {
        return m_session->Start<std::string>(std::move(job),
                                             [this](std::string outcome) { m_outcomes.push_back(outcome); });
    }
    // The count covers the whole test, as m_outcomes is never emptied: to wait for a second job,
    // pass 2.
    bool PumpUntilEnded(std::size_t ends = 1)
    {
        return guitest::PumpUntil([this, ends] { return m_outcomes.size() >= ends; });
    }

    wxFrame* m_parent = nullptr;
    std::unique_ptr<RunSession> m_session;
    std::vector<std::string> m_outcomes;
};

struct ProgressCase
{
    const char* name;
    RunProgress progress;
    // The expected gauge value: 30 of 100 gives 30 and 3 of 4 gives 75. An unknown total (0) gives
    // 1, and 7 of 7 gives 99, not 100.
    int shown;
};

class ShownProgress : public RunSessionTest, public testing::WithParamInterface<ProgressCase>
{
};

TEST_P(ShownProgress, AppearsInTheDialog)
{
    const ProgressCase c = GetParam();
    Gate gate;
    ASSERT_TRUE(Start(GatedJob(gate, c.progress)));
    // No events are pumped between Start and these checks, so the dialog, the busy cursor and the
    // running state must be there as soon as Start returns.
    wxGenericProgressDialog* dialog = guitest::ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(m_session->IsRunning());
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Progress");
    EXPECT_EQ(dialog->GetParent(), m_parent);
    EXPECT_TRUE(wxIsBusy());

    const wxString message =
        ShownMessage("Processing...\n" + StepText(c.progress.step) + "\nPlease wait or press [Cancel]\n");
    // The report comes from the job's thread and reaches the dialog some time later, so value and
    // message are polled together; on a timeout the last ones seen are printed.
    EXPECT_TRUE(guitest::PumpUntil([&] { return dialog->GetValue() == c.shown && dialog->GetMessage() == message; }))
        << dialog->GetValue() << " " << dialog->GetMessage();

    gate.open = true;
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(m_outcomes, std::vector<std::string>{"done"});
}

INSTANTIATE_TEST_SUITE_P(Reports, ShownProgress,
                         testing::Values(ProgressCase{"TotalUnknown", {Step::CollectFiles, 0, 0}, 1},
                                         ProgressCase{"Hashing", {Step::HashFiles, 30, 100}, 30},
                                         ProgressCase{"CleanUp", {Step::CleanUp, 3, 4}, 75},
                                         ProgressCase{"AllDoneStaysBelowTheEnd", {Step::SaveResult, 7, 7}, 99}),
                         [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });
} // namespace

TEST_F(RunSessionTest, CancelButtonReachesTheJob)
{
    Gate gate;
    ASSERT_TRUE(Start(GatedJob(gate)));
    wxGenericProgressDialog* dialog = guitest::ProgressDialog();
    ASSERT_NE(dialog, nullptr);
    wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);

    guitest::Click(cancel);
    ASSERT_TRUE(guitest::PumpUntil([&] { return gate.sawCancel.load(); }));
    EXPECT_TRUE(m_session->IsCancelRequested());
    // The job has not returned yet: the dialog says that it is stopping.
    ASSERT_TRUE(guitest::PumpUntil([&] { return dialog->GetMessage().StartsWith("Cancelling..."); }));
    // The job reported a default RunProgress, which is expected to read as the CollectFiles step.
    EXPECT_EQ(dialog->GetMessage(), ShownMessage("Cancelling...\n" + StepText(Step::CollectFiles) + "\nPlease wait\n"));
    EXPECT_FALSE(cancel->IsEnabled());

    gate.open = true;
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(m_outcomes, std::vector<std::string>{"cancelled"});
}

TEST_F(RunSessionTest, TheEndComesOnTheGuiThreadWithTheDialogGone)
{
    // Each flag starts as the opposite of what is expected below, so none can pass unless the end
    // handler has set it.
    bool onGuiThread = false;
    bool dialogGone = false;
    bool running = true;
    bool busy = true;
    bool parentEnabled = false;
    ASSERT_TRUE(m_session->Start<int>([](RunObserver&) { return 42; },
                                      [&](int outcome) {
                                          // The states are sampled inside the handler because the
                                          // promise is about that moment: dialog, busy cursor and
                                          // running state must be cleared before the outcome is
                                          // handed over, not just soon after.
                                          m_outcomes.push_back(std::to_string(outcome));
                                          onGuiThread = wxThread::IsMain();
                                          dialogGone = guitest::ProgressDialog() == nullptr;
                                          running = m_session->IsRunning();
                                          busy = wxIsBusy();
                                          parentEnabled = m_parent->IsEnabled();
                                      }));
    ASSERT_TRUE(PumpUntilEnded());

    EXPECT_EQ(m_outcomes, std::vector<std::string>{"42"});
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(dialogGone);
    EXPECT_FALSE(running);
    EXPECT_FALSE(busy);
    EXPECT_TRUE(parentEnabled);
}

TEST_F(RunSessionTest, TheNextJobCanStartFromTheEndOfTheLast)
{
    Gate first;
    Gate second;
    bool secondStarted = false;
    ASSERT_TRUE(m_session->Start<std::string>(GatedJob(first), [&](std::string outcome) {
        m_outcomes.push_back(outcome);
        // Works only if the session already counts as idle when it calls the end handler. Both
        // statements run in one callback, so secondStarted is settled once the pump below returns.
        secondStarted = Start(GatedJob(second));
    }));
    first.open = true;
    ASSERT_TRUE(PumpUntilEnded());
    ASSERT_TRUE(secondStarted);
    EXPECT_TRUE(m_session->IsRunning());
    EXPECT_NE(guitest::ProgressDialog(), nullptr);

    // The second job's dialog cancels the second job only.
    guitest::Click(guitest::ProgressDialog()->FindWindow(wxID_CANCEL));
    ASSERT_TRUE(guitest::PumpUntil([&] { return second.sawCancel.load(); }));
    second.open = true;
    ASSERT_TRUE(PumpUntilEnded(2));
    EXPECT_EQ(m_outcomes, (std::vector<std::string>{"done", "cancelled"}));
    EXPECT_FALSE(first.sawCancel);
}

namespace
{
enum class CloseWay
{
    DestroyTheSession,  // the window goes, its session with it
    CancelAndWait,      // the window must close without waiting for the event loop
};

struct CloseCase
{
    const char* name;
    CloseWay way;
    // What m_outcomes must hold right after closing; empty means that the end handler was not
    // called.
    std::vector<std::string> outcomes;
};

class ClosingDuringAJob : public RunSessionTest, public testing::WithParamInterface<CloseCase>
{
};

TEST_P(ClosingDuringAJob, CancelsItAndLeavesNothingBehind)
{
    const CloseCase c = GetParam();
    Gate gate;
    // The gate is never opened in this test, so the cancel is the job's only way out; without this
    // flag it would wait forever.
    gate.stopOnCancel = true;
    ASSERT_TRUE(Start(GatedJob(gate)));
    ASSERT_NE(guitest::ProgressDialog(), nullptr);

    if (c.way == CloseWay::DestroyTheSession)
        m_session.reset();
    else
        m_session->CancelAndWait();

    // Nothing is pumped after the closing call, so the job's end, the cleanup and any outcome must
    // all be complete when that call returns.
    EXPECT_TRUE(gate.sawCancel);
    EXPECT_EQ(guitest::ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(m_parent->IsEnabled());
    EXPECT_EQ(m_outcomes, c.outcomes);
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingDuringAJob,
                         testing::Values(
                             CloseCase{"DestroyingTheSessionDropsTheOutcome", CloseWay::DestroyTheSession, {}},
                             CloseCase{"CancelAndWaitHandsItOver", CloseWay::CancelAndWait, {"cancelled"}}),
                         [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });
} // namespace

TEST_F(RunSessionTest, AThreadTheSystemRefusesLeavesNothingBehind)
{
    Gate gate;
    // Open from the start, so the job of the second Start below ends by itself.
    gate.open = true;
    {
        // The block limits the refusal to the first Start; the later one needs a real thread.
        ThreadStartsFail noThreads;
        EXPECT_FALSE(Start(GatedJob(gate)));
    }
    EXPECT_FALSE(m_session->IsRunning());
    EXPECT_EQ(guitest::ProgressDialog(), nullptr);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(m_parent->IsEnabled());
    // In wxLog a lower level is more severe, so the count below takes in fatal errors, errors and
    // warnings but not plain messages.
    const auto& logged = guitest::Logged();
    // Said once, by the session, and nothing else.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                            [](const testsupport::LoggedMessage& m) { return m.level <= wxLOG_Warning; }),
              1);
    EXPECT_TRUE(guitest::WasLogged(wxLOG_Error, "Can't create thread!"));

    // Nothing of the refused start stands in the way of the next.
    ASSERT_TRUE(Start(GatedJob(gate)));
    ASSERT_TRUE(PumpUntilEnded());
    EXPECT_EQ(m_outcomes, std::vector<std::string>{"done"});
}

TEST_F(RunSessionTest, TheProgressLockIsFreeWhileTheDialogUpdates)
{
    Gate gate;
    ASSERT_TRUE(Start(GatedJob(gate, {Step::HashFiles, 1, 2})));
    wxGenericProgressDialog* dialog = guitest::ProgressDialog();
    ASSERT_NE(dialog, nullptr);

    // The dialog lays itself out and repaints inside its Update; there, a thread
    // of its own plays the job's side and tries the lock.
    bool ranInUpdate = false;
    bool lockFree = false;
    wxCriticalSection& lock = RunSessionProbe::ProgressLock(*m_session);
    auto probe = [&](wxEvent& event) {
        // Lets the dialog's own size and paint handling go on.
        event.Skip();
        // Probes once, and only for an event that arrives within the session's Update call; others
        // say nothing about the lock there.
        if (ranInUpdate || !RunSessionProbe::InProgressUpdate(*m_session))
            return;
        ranInUpdate = true;
        // A wxCriticalSection is recursive by default, so a try from the GUI thread would succeed
        // even if that thread held it. TryEnter rather than Enter, because a blocked thread would
        // leave the join below waiting forever.
        std::thread job([&] {
            if ((lockFree = lock.TryEnter()))
                lock.Leave();
        });
        // The join also puts the write to lockFree before the read at the end of the test, so it
        // need not be atomic.
        job.join();
    };
    dialog->Bind(wxEVT_SIZE, probe);
    dialog->Bind(wxEVT_PAINT, probe);
    // ProcessEvent handles the tick before it returns, so the Update falls between Bind and
    // Unbind.
    RunSessionProbe::Tick(*m_session);
    // Unbind finds a functor by its identity, so it must be given the same probe object that was
    // bound.
    dialog->Unbind(wxEVT_SIZE, probe);
    dialog->Unbind(wxEVT_PAINT, probe);

    // Tells a lock that was held from a probe that never ran, since either would leave lockFree
    // false.
    EXPECT_TRUE(ranInUpdate);
    EXPECT_TRUE(lockFree);
    gate.open = true;
    ASSERT_TRUE(PumpUntilEnded());
}
