// SPDX-License-Identifier: MIT
// Cancel: the worker stops at the next file, block or entry, leaves no result file,
// and still sends its final report and end event.
#include "tests/engine/EngineFixture.h"

using namespace enginetest;

namespace
{
class CancelTest : public EngineTest
{
};
} // namespace

TEST_F(CancelTest, CancelDuringAStepLeavesNoResult)
{
    for (int i = 0; i < 20; ++i)
        testfiles::WriteFile(Tree() + "/f" + std::to_string(i), "content " + std::to_string(i % 5));

    for (const Step step : {Step::CollectFiles, Step::ReadSizes, Step::HashFiles, Step::SaveResult})
    {
        for (const std::string ext : {"csv", "txt", "json"})
        {
            SCOPED_TRACE(StepText(step).utf8_string() + " " + ext);
            testfiles::RecordingReceiver receiver;
            testfiles::AtStep(receiver, step, [&receiver] { receiver.cancel = true; });
            const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r." + ext)), &receiver);

            EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Cancelled);
            EXPECT_TRUE(result.outcome.logged.empty()) << Utf8(testfiles::OutcomeText(result.outcome));
            EXPECT_FALSE(testfiles::Exists(Out("r." + ext)));
            // Nothing of a later step was reported once cancel was seen.
            for (const RunProgress& report : result.reports)
                EXPECT_LE(report.step, step);
        }
    }
}

TEST_F(CancelTest, CancelledRunStillReportsWhatItLogged)
{
    testfiles::RecordingReceiver receiver;
    receiver.cancel = true;
    const auto result = testfiles::RunJob(testfiles::JobFor(Out("missing"), Out("r.csv")), &receiver);
    EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Cancelled);
    EXPECT_EQ(testfiles::LoggedErrors(result.outcome),
              std::vector<std::string>{"Cannot enumerate files in directory '" + Out("missing") +
                                       "' (error 2: No such file or directory)"});
}
