// SPDX-License-Identifier: MIT
// The job's filters and options in real runs: which files a run searches and counts,
// and the options and facts of the JSON result against its CSV result.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include <unistd.h>

#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
// Runs real jobs on small trees on disk and compares the files each run searched with the files
// its result lists. The tests build a job for the tree, set its filters, run it, then read back
// the output. CsvPaths reads the fixed name r.csv, so a test that uses it must send its result
// there. The parameterised Filters tests share one tree, and the other tests write their own. The
// JSON tests check the recorded options line by line, one of them also against a CSV result of the
// same job.
class RunOptionsTest : public EngineTest
{
protected:
    SearchJob Job(const std::string& output) { return testfiles::JobFor(Tree(), output); }
    std::set<std::string> CsvPaths() const { return CsvResultFiles(testfiles::ReadFile(Out("r.csv")), Tree()); }
};

// Taken from a default SizeRange, so a case without an upper bound gets the same value as a job
// that sets none.
constexpr std::uint64_t kNoMax = SizeRange{}.max;

struct FilterCase
{
    const char* name;
    std::vector<const char*> excludes;
    std::uint64_t minSize = 0;
    std::uint64_t maxSize = kNoMax;
    std::set<std::string> searched;  // every file searched has a copy among them
};

// GoogleTest finds this by its name and argument type, and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// Six 5-byte copies spread over folders named "build", two of 100 bytes and two of
// 70,000 (compared in stages), so that the files a run searches are the files of its result.
const std::vector<std::pair<std::string, std::uint64_t>> kTree = {
    {"a.txt", 5},        {"b.o", 5},         {"build/c.txt", 5}, {"build/deep/d.txt", 5},
    {"src/build/e.txt", 5}, {"src/f.o", 5},  {"m1.bin", 100},    {"sub/m2.bin", 100},
    {"L1.bin", 70000},   {"sub/L2.bin", 70000},
};

// Lets a case name what its filter removes: leaving out b.o and src/f.o gives the other eight of
// the ten files. A name that is not in kTree has no effect, so a misspelt one shows up as a failed
// comparison.
std::set<std::string> AllBut(std::set<std::string> leftOut)
{
    std::set<std::string> all;
    for (const auto& [name, size] : kTree)
        if (!leftOut.count(name))
            all.insert(name);
    return all;
}

class Filters : public RunOptionsTest, public testing::WithParamInterface<FilterCase>
{
};

// Works because each case leaves at least two files of every size it lets through. Searched files,
// listed files and duplicates must then be the same number, and a file that wrongly slipped
// through or went missing changes it.
TEST_P(Filters, SearchOnlyTheFilesTheyLetThroughAndCountOnlyThose)
{
    const FilterCase& c = GetParam();
    // The size doubles as the last argument, so files of one size are made alike and form one
    // group.
    for (const auto& [name, size] : kTree)
        testfiles::MakeFileOfSize(Tree() + "/" + name, size, static_cast<unsigned>(size));
    SearchJob job = Job(Out("r.csv"));
    for (const char* glob : c.excludes)
        job.excludes.push_back(wxString::FromUTF8(glob));
    job.sizeRange = {c.minSize, c.maxSize};

    const auto result = testfiles::RunJob(job);

    ASSERT_EQ(result.outcome.kind, RunOutcome::Kind::Summary) << Utf8(testfiles::OutcomeText(result.outcome));
    // Files that a filter removed must be missing from the count too, not only from the result.
    EXPECT_EQ(result.outcome.filesSearched, c.searched.size());
    EXPECT_EQ(CsvPaths(), c.searched);
    EXPECT_EQ(result.outcome.duplicates, c.searched.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Filters,
    testing::Values(
        FilterCase{"None", {}, 0, kNoMax, AllBut({})},
        FilterCase{"NameGlob", {"*.o"}, 0, kNoMax, AllBut({"b.o", "src/f.o"})},
        FilterCase{"FolderNameAtAnyDepth", {"build"}, 0, kNoMax,
                   AllBut({"build/c.txt", "build/deep/d.txt", "src/build/e.txt"})},
        FilterCase{"PathBelowTheStart", {"build/*"}, 0, kNoMax, AllBut({"build/c.txt", "build/deep/d.txt"})},
        FilterCase{"PathGlob", {"src/*.o"}, 0, kNoMax, AllBut({"src/f.o"})},
        FilterCase{"DeepPath", {"build/deep"}, 0, kNoMax, AllBut({"build/deep/d.txt"})},
        FilterCase{"TwoGlobs", {"*.o", "deep"}, 0, kNoMax, AllBut({"b.o", "src/f.o", "build/deep/d.txt"})},
        FilterCase{"MinSizeIncluded", {}, 100, kNoMax, {"m1.bin", "sub/m2.bin", "L1.bin", "sub/L2.bin"}},
        FilterCase{"MaxSizeIncluded", {}, 0, 100, AllBut({"L1.bin", "sub/L2.bin"})},
        FilterCase{"BothBounds", {}, 6, 100, {"m1.bin", "sub/m2.bin"}},
        FilterCase{"AboveABound", {}, 101, kNoMax, {"L1.bin", "sub/L2.bin"}},
        FilterCase{"ExcludeAndSize", {"L*"}, 6, kNoMax, {"m1.bin", "sub/m2.bin"}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

// Files outside the size range were never searched: when none is left, there was
// nothing to search, as when the walk finds nothing.
TEST_F(RunOptionsTest, SizeRangeThatLeavesNothingFindsNoFiles)
{
    WriteFile(Tree() + "/a", "same");
    WriteFile(Tree() + "/b", "same");
    SearchJob job = Job(Out("r.csv"));
    // The files hold 4 bytes each, one below this minimum, so two identical files are still not
    // searched.
    job.sizeRange.min = 5;

    const auto result = testfiles::RunJob(job);

    EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Failed);
    EXPECT_EQ(result.outcome.filesSearched, 0u);
    ASSERT_EQ(result.outcome.logged.size(), 1u);
    // Looks for the message inside the record, so text around it does not matter.
    EXPECT_NE(result.outcome.logged[0].text.Find("No Files Found."), wxNOT_FOUND);
    EXPECT_FALSE(testfiles::Exists(Out("r.csv")));
}

TEST_F(RunOptionsTest, OneFileSystemLeavesOtherFileSystemsOut)
{
    // Mounted before the files are written, so that c and deep/d land on the other file system.
    testfiles::TmpfsMount tmpfs(Tree() + "/mnt");
    if (!tmpfs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    WriteFile(Tree() + "/a", "here");
    WriteFile(Tree() + "/sub/b", "here");
    // The content differs from that of a and sub/b, so each file system holds its own pair and
    // both runs have duplicates to write.
    WriteFile(Tree() + "/mnt/c", "there");
    WriteFile(Tree() + "/mnt/deep/d", "there");

    // The run without the option comes first and shows that the mounted files are found at all.
    for (const bool oneFileSystem : {false, true})
    {
        SCOPED_TRACE(oneFileSystem);
        SearchJob job = Job(Out("r.csv"));
        job.oneFileSystem = oneFileSystem;
        const auto result = testfiles::RunJob(job);
        const std::set<std::string> expected =
            oneFileSystem ? std::set<std::string>{"a", "sub/b"} : std::set<std::string>{"a", "sub/b", "mnt/c", "mnt/deep/d"};
        EXPECT_EQ(result.outcome.filesSearched, expected.size());
        EXPECT_EQ(CsvPaths(), expected);
        // Removes the first result, so the second run cannot pass on a leftover file.
        ASSERT_EQ(unlink(Out("r.csv").c_str()), 0);
    }
}

// Two runs of the same tree, one to CSV and one to JSON: the same groups, sizes and
// paths, odd names included, and the run's own facts.
TEST_F(RunOptionsTest, JsonResultHoldsTheGroupsOfTheCsvResult)
{
    // skip.o has the content of the first group. If the exclude failed, the totals would read 7 5
    // 19 instead of 6 4 16.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.txt", "one"},       {"comma, \"quoted\".txt", "one"}, {"bad\xFF.txt", "one"},
        {"new\nline", "two22"}, {"d\xFE/x", "two22"},              {"caf\xC3\xA9/lit\\xFF", "two22"},
        {"sub/deep/unique", "three"}, {"skip.o", "one"},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(Tree() + "/" + name, bytes);

    for (const char* output : {"r.csv", "r.json"})
    {
        SearchJob job = Job(Out(output));
        // The second glob matches nothing in this tree, yet it must still appear among the
        // options.
        job.excludes = {"*.o", "no/such/*"};
        // Wide enough for the contents of 3 to 5 bytes, so the bounds are recorded without
        // removing a file.
        job.sizeRange = {1, 1000};
        job.useFilespec = true;
        job.filespec = "*";
        const auto result = testfiles::RunJob(job);
        ASSERT_EQ(result.outcome.kind, RunOutcome::Kind::Summary) << Utf8(testfiles::OutcomeText(result.outcome));
    }

    const auto lines = ReadJsonResult(Out("r.json"), Out("r.csv"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "csv same");
    EXPECT_EQ(JsonLinesOf(lines, "start_folder"), std::vector<std::string>{"start_folder " + Hex(Tree()) + " -"});
    // Eight files were written and skip.o is excluded, which leaves 7.
    EXPECT_EQ(JsonLinesOf(lines, "files_searched"), std::vector<std::string>{"files_searched 7"});
    // Two groups of three files have two spare copies each: 2 x 3 + 2 x 5 = 16 bytes.
    EXPECT_EQ(JsonLinesOf(lines, "totals"), std::vector<std::string>{"totals 6 4 16"});
    EXPECT_EQ(JsonLinesOf(lines, "option"), (std::vector<std::string>{
                                            "option sub_folders true",
                                            "option hidden true",
                                            "option use_filespec true",
                                            "option filespec \"*\"",
                                            "option excludes [\"*.o\", \"no/such/*\"]",
                                            "option min_size 1",
                                            "option max_size 1000",
                                            "option one_file_system false",
                                        }));
    // A file left out by an exclude is not reported as skipped.
    EXPECT_TRUE(JsonLinesOf(lines, "skipped").empty());
}

TEST_F(RunOptionsTest, JsonResultOfAJobWithoutOptions)
{
    WriteFile(Tree() + "/a", "same");
    WriteFile(Tree() + "/b", "same");
    ASSERT_EQ(testfiles::RunJob(Job(Out("r.json"))).outcome.kind, RunOutcome::Kind::Summary);

    const auto lines = ReadJsonResult(Out("r.json"));
    // Options the job did not set are written out with their defaults. The lower bound is the
    // number 0, while a missing upper bound is null.
    EXPECT_EQ(JsonLinesOf(lines, "option"), (std::vector<std::string>{
                                            "option sub_folders true",
                                            "option hidden true",
                                            "option use_filespec false",
                                            "option filespec \"\"",
                                            "option excludes []",
                                            "option min_size 0",
                                            "option max_size null",
                                            "option one_file_system false",
                                        }));
}

} // namespace
