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
            testfiles::Job job;
            job.startFolder = Tree();
            job.outputFile = Out("r." + ext);
            const auto result = testfiles::RunJob(job, &receiver);

            EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Cancelled);
            EXPECT_EQ(Utf8(result.finalMessage), "Search Cancelled.");
            EXPECT_FALSE(testfiles::Exists(Out("r." + ext)));
            // Nothing of a later step was reported once cancel was seen.
            for (const RunProgress& report : result.reports)
                EXPECT_LE(report.step, step);
        }
    }
}

TEST_F(CancelTest, CancelledRunStillReportsWhatItLogged)
{
    testfiles::Job job;
    job.startFolder = Out("missing");
    job.outputFile = Out("r.csv");
    testfiles::RecordingReceiver receiver;
    receiver.cancel = true;
    const auto result = testfiles::RunJob(job, &receiver);
    EXPECT_EQ(Utf8(result.finalMessage).rfind("Search Cancelled.\n\n", 0), 0u) << Utf8(result.finalMessage);
    EXPECT_NE(Utf8(result.finalMessage).find("Cannot enumerate files in directory"), std::string::npos);
}
