// How a run ends, as a value: the outcome each face reads, its headline, and the one
// rule that maps an output path to its result format.
#include <limits>

#include <wx/filefn.h>

#include "engine/job/ResultFormat.h"
#include "engine/run/RunOutcome.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using Kind = RunOutcome::Kind;

namespace
{
struct HeadlineCase
{
    const char* name;
    Kind kind;
    std::uint64_t files;
    std::uint64_t duplicates;
    const char* expected;
};

void PrintTo(const HeadlineCase& c, std::ostream* os) { *os << c.name; }

class Headline : public testing::TestWithParam<HeadlineCase>
{
};

// The outcome is filled in by hand and no run takes place, so only the wording is tested. The
// failed and cancelled cases carry counts as well, to show that their headlines leave them out.
TEST_P(Headline, SaysHowTheRunEnded)
{
    const HeadlineCase& c = GetParam();
    RunOutcome outcome;
    outcome.kind = c.kind;
    outcome.filesSearched = c.files;
    outcome.duplicates = c.duplicates;
    EXPECT_EQ(Utf8(outcome.Headline()), c.expected);
}

// The largest count is 2^64 - 1, which no signed 64-bit number can hold, and 1 << 40 does not fit
// in 32 bits. Formatting either through a narrower or signed type would change the digits.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Headline,
    testing::Values(HeadlineCase{"Summary", Kind::Summary, 4, 2, "Searched 4 Files.\nFound 2 duplicates."},
                    HeadlineCase{"SummaryOfNothing", Kind::Summary, 0, 0, "Searched 0 Files.\nFound 0 duplicates."},
                    HeadlineCase{"LargestCounts", Kind::Summary, std::numeric_limits<std::uint64_t>::max(), 1ull << 40,
                                 "Searched 18446744073709551615 Files.\nFound 1099511627776 duplicates."},
                    HeadlineCase{"Failed", Kind::Failed, 3, 2, "Search Failed."},
                    HeadlineCase{"Cancelled", Kind::Cancelled, 3, 0, "Search Cancelled."}),
    [](const testing::TestParamInfo<HeadlineCase>& info) { return info.param.name; });

TEST(ResultFormat, OneRuleForEveryExtension)
{
    // The extension as written decides, case included; a dot in a folder's name does not.
    const std::vector<std::pair<const char*, ResultFormat>> cases = {
        {"/t/r.csv", ResultFormat::Csv},   {"/t/r.txt", ResultFormat::Txt},  {"/t/r.htm", ResultFormat::Htm},
        {"/t/r.html", ResultFormat::Htm},  {"/t/r.pdf", ResultFormat::Pdf},  {"/t/r.CSV", ResultFormat::Txt},
        {"/t/r.HTM", ResultFormat::Txt},   {"/t/r.Html", ResultFormat::Txt}, {"/t/r.PDF", ResultFormat::Txt},
        {"/t/r.json", ResultFormat::Json}, {"/t/r.JSON", ResultFormat::Txt}, {"/t/noext", ResultFormat::Txt},
        {"/t/a.csv/r", ResultFormat::Txt}, {"/t/r.tar.pdf", ResultFormat::Pdf}, {"", ResultFormat::Txt},
    };
    // Only the last extension counts, so "/t/r.tar.pdf" is a PDF, while "/t/a.csv/r" has none of
    // its own. Whatever matches no known extension, the empty path included, falls back to text.
    for (const auto& [path, format] : cases)
        EXPECT_EQ(ResultFormatOf(path), format) << path;
}

class RunOutcomeTest : public EngineTest
{
};
} // namespace

TEST_F(RunOutcomeTest, SummaryCountsFilesAndDuplicates)
{
    testfiles::WriteFile(Tree() + "/a", "same");
    testfiles::WriteFile(Tree() + "/sub/b", "same");
    testfiles::WriteFile(Tree() + "/c", "other");
    const auto result = Run(Out("r.csv"));

    EXPECT_EQ(result.outcome.kind, Kind::Summary);
    EXPECT_EQ(result.outcome.filesSearched, 3u);
    // Counts each file of a group, not just the copies beyond the first: "a" and "sub/b" make 2,
    // and "c" has no equal.
    EXPECT_EQ(result.outcome.duplicates, 2u);
    EXPECT_TRUE(result.outcome.logged.empty());
}

TEST_F(RunOutcomeTest, FailedRunsCarryWhatTheyLogged)
{
    testfiles::MakeDirs(Tree());
    // A folder standing at the output path makes the result impossible to save there.
    testfiles::MakeDirs(Out("folder.csv"));
    testfiles::WriteFile(Tree() + "/a", "same");
    testfiles::WriteFile(Tree() + "/b", "same");
    const std::string empty = Out("empty");
    testfiles::MakeDirs(empty);
    struct Case
    {
        std::string name;
        std::string start;
        std::string output;
        // Only the end is compared, so the test does not depend on what a record puts before its
        // message.
        std::string loggedEnd;  // how the one logged record ends
    };
    const std::vector<Case> cases = {
        {"no start folder", "", Out("r.csv"), "Error: Error - empty file name?"},
        {"no file", empty, Out("r.csv"), "Error: No Files Found."},
        // A record with line breaks is one record.
        {"output is a folder", Tree(), Out("folder.csv"),
         "Error: Error - the output file is a folder:\n" + Out("folder.csv") + "\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testfiles::Job job;
        job.startFolder = c.start;
        job.outputFile = c.output;
        const auto result = testfiles::RunJob(job);

        EXPECT_EQ(result.outcome.kind, Kind::Failed);
        // Stops here if nothing was logged, because the lines below read the first record.
        ASSERT_EQ(result.outcome.logged.size(), 1u);
        EXPECT_EQ(result.outcome.logged[0].level, wxLOG_Error);
        const std::string text = Utf8(result.outcome.logged[0].text);
        // Guards the subtraction below: the sizes are unsigned, so with a shorter text the start
        // position would wrap round to a huge number and substr would throw.
        ASSERT_GE(text.size(), c.loggedEnd.size());
        EXPECT_EQ(text.substr(text.size() - c.loggedEnd.size()), c.loggedEnd);
    }
}

TEST_F(RunOutcomeTest, CancelledRunSaysSo)
{
    testfiles::WriteFile(Tree() + "/a", "same");
    testfiles::WriteFile(Tree() + "/b", "same");
    testfiles::RecordingReceiver receiver;
    // Set before the run starts, so the receiver asks for the cancel from the outset. The two
    // equal files would otherwise have given a result to write.
    receiver.cancel = true;
    testfiles::Job job;
    job.startFolder = Tree();
    job.outputFile = Out("r.csv");
    const auto result = testfiles::RunJob(job, &receiver);

    EXPECT_EQ(result.outcome.kind, Kind::Cancelled);
    // A cancel is not an error: it shows in the kind alone, and the log stays empty.
    EXPECT_TRUE(result.outcome.logged.empty());
    EXPECT_FALSE(testfiles::Exists(Out("r.csv")));
}
