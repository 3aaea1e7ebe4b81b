// SPDX-License-Identifier: MIT
// How a run ends, as a value: the outcome each face reads, and its headline.
#include <limits>

#include "engine/run/RunOutcome.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;
using Kind = RunOutcome::Kind;

namespace
{
// Checks what a finished run reports about itself: its kind, counts, logged records and totals.
// The headline cases fill an outcome by hand and compare its text, without a run. The remaining
// tests run jobs on small trees that end in a summary, a failure or a cancellation, and read the
// outcome they return. Between them they fix which parts are filled for which ending.
struct HeadlineCase
{
    const char* name;
    Kind kind;
    std::uint64_t files;
    std::uint64_t duplicates;
    const char* expected;
};

// Makes GoogleTest show the case name when a test fails, not the bytes of the struct.
void PrintTo(const HeadlineCase& c, std::ostream* os) { *os << c.name; }

class Headline : public testing::TestWithParam<HeadlineCase>
{
};

TEST_P(Headline, SaysHowTheRunEnded)
{
    const HeadlineCase& c = GetParam();
    RunOutcome outcome;
    outcome.kind = c.kind;
    outcome.filesSearched = c.files;
    outcome.duplicates = c.duplicates;
    EXPECT_EQ(Utf8(outcome.Headline()), c.expected);
}

// The largest count must print in full as an unsigned 64-bit number, and 1 << 40 is 1099511627776.
// The failed and cancelled cases carry counts as well, to show that their headlines leave them
// out.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, Headline,
    testing::Values(HeadlineCase{"Summary", Kind::Summary, 4, 2, "Searched 4 Files.\nFound 2 duplicates."},
                    HeadlineCase{"SummaryOfNothing", Kind::Summary, 0, 0, "Searched 0 Files.\nFound 0 duplicates."},
                    HeadlineCase{"LargestCounts", Kind::Summary, std::numeric_limits<std::uint64_t>::max(), 1ull << 40,
                                 "Searched 18446744073709551615 Files.\nFound 1099511627776 duplicates."},
                    HeadlineCase{"Failed", Kind::Failed, 3, 2, "Search Failed."},
                    HeadlineCase{"Cancelled", Kind::Cancelled, 3, 0, "Search Cancelled."}),
    [](const testing::TestParamInfo<HeadlineCase>& info) { return info.param.name; });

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
    // Both files of the pair count as duplicates, not just the second one.
    EXPECT_EQ(result.outcome.duplicates, 2u);
    EXPECT_TRUE(result.outcome.logged.empty());
}

TEST_F(RunOutcomeTest, FailedRunsCarryWhatTheyLogged)
{
    testfiles::MakeDirs(Tree());
    // Puts a folder where the third case wants its output file.
    testfiles::MakeDirs(Out("folder.csv"));
    testfiles::WriteFile(Tree() + "/a", "same");
    // With two equal files the third case has a result to write, so only its output path can make
    // it fail.
    testfiles::WriteFile(Tree() + "/b", "same");
    const std::string empty = Out("empty");
    testfiles::MakeDirs(empty);
    struct Case
    {
        std::string name;
        std::string start;
        std::string output;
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
        const auto result = testfiles::RunJob(testfiles::JobFor(c.start, c.output));

        EXPECT_EQ(result.outcome.kind, Kind::Failed);
        ASSERT_EQ(result.outcome.logged.size(), 1u);
        EXPECT_EQ(result.outcome.logged[0].level, wxLOG_Error);
        const std::string text = Utf8(result.outcome.logged[0].text);
        // Guards the subtraction below: on a shorter text it would wrap around and make substr
        // throw.
        ASSERT_GE(text.size(), c.loggedEnd.size());
        // Compares only the end, so whatever stands before the message is left open.
        EXPECT_EQ(text.substr(text.size() - c.loggedEnd.size()), c.loggedEnd);
    }
}

TEST_F(RunOutcomeTest, CancelledRunSaysSo)
{
    testfiles::WriteFile(Tree() + "/a", "same");
    testfiles::WriteFile(Tree() + "/b", "same");
    testfiles::RecordingReceiver receiver;
    // Set before the run starts, so the request is already there when the run first asks.
    receiver.cancel = true;
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")), &receiver);

    EXPECT_EQ(result.outcome.kind, Kind::Cancelled);
    // Cancelling is no error and logs nothing, unlike the failed runs above.
    EXPECT_TRUE(result.outcome.logged.empty());
    EXPECT_FALSE(testfiles::Exists(Out("r.csv")));
}

TEST_F(RunOutcomeTest, TotalsOfTheResultInTheOutcome)
{
    for (const char* name : {"x1", "x2", "sub/x3"})
        WriteFile(Tree() + "/" + name, "ten bytes!");
    testfiles::MakeFileOfSize(Tree() + "/big1", 100000, 7);
    testfiles::MakeFileOfSize(Tree() + "/sub/big2", 100000, 7);
    // Has no partner, so it must not show in any of the totals.
    WriteFile(Tree() + "/unique", "unique");

    const auto result = Run(Out("r.csv"));

    ASSERT_EQ(result.outcome.kind, Kind::Summary);
    const ResultTotals& totals = result.outcome.totals;
    EXPECT_EQ(totals.groups, 2u);
    EXPECT_EQ(totals.duplicates, 5u);
    EXPECT_EQ(totals.redundantCopies, 3u);
    // Each group keeps one file: two spare copies of 10 bytes and one of 100,000 make 100,020.
    EXPECT_EQ(totals.reclaimableBytes, 2 * 10u + 100000u);

    // A run without a summary has nothing to total.
    const auto failed = Run(Out("missing/r.csv"));
    // The same tree gave two groups above, so the zeros here come from the failed run, not from a
    // lack of duplicates.
    EXPECT_EQ(failed.outcome.kind, Kind::Failed);
    EXPECT_EQ(failed.outcome.totals.groups, 0u);
    EXPECT_EQ(failed.outcome.totals.reclaimableBytes, 0u);
}
