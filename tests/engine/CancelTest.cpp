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

    for (const std::string step : {"Step 1/6", "Step 2/6", "Step 4/6", "Step 6/6"})
    {
        for (const std::string ext : {"csv", "txt", "json"})
        {
            SCOPED_TRACE(step + " " + ext);
            testfiles::RecordingReceiver receiver;
            receiver.onReport = [&receiver, step](const wxString& text, int) {
                if (text.utf8_string().rfind(step, 0) == 0)
                    receiver.cancel = true;
            };
            testfiles::Job job;
            job.startFolder = Tree();
            job.outputFile = Out("r." + ext);
            const auto result = testfiles::RunJob(job, &receiver);

            EXPECT_EQ(Utf8(result.finalMessage), "Search Cancelled.");
            EXPECT_EQ(result.finalPercent, 100);
            EXPECT_EQ(result.endEventPayload, -1);
            EXPECT_FALSE(testfiles::Exists(Out("r." + ext)));
            // Nothing of a later step was reported once cancel was seen.
            const std::string next = "Step " + std::to_string(step[5] - '0' + 1) + "/6";
            for (const auto& report : result.reports)
                EXPECT_NE(report.first.utf8_string().rfind(next, 0), 0u);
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
