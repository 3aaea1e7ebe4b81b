// SPDX-License-Identifier: MIT
// A whole run on a small tree: what the receiver hears, and the result files byte for byte.
#include <algorithm>
#include <map>

#include "engine/report/ReadResult.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
const std::string kHello = "hello\n";
const std::string kDigits = "0123456789";

class RunTest : public EngineTest
{
protected:
    void SetUp() override
    {
        WriteFile(Tree() + "/d/a.txt", kHello);
        WriteFile(Tree() + "/e/a.txt", kHello);
        WriteFile(Tree() + "/e/co,m\"ma.txt", kHello);
        WriteFile(Tree() + "/b1.cpp", kDigits);
        WriteFile(Tree() + "/sub/b2.cpp", kDigits);
        WriteFile(Tree() + "/sub/b3.h", kDigits);
        WriteFile(Tree() + "/unique.txt", "nothing like it");
        WriteFile(Tree() + "/s1.txt", "aaaa");  // same size, other content
        WriteFile(Tree() + "/s2.txt", "aaab");
        WriteFile(Tree() + "/empty1.txt", "");
        WriteFile(Tree() + "/empty2.txt", "");
    }

    // Groups in the order a result lists them: by digest, paths ascending.
    std::vector<std::pair<std::string, std::vector<std::string>>> Groups() const
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
            {Sha256Hex(kHello), {Tree() + "/d/a.txt", Tree() + "/e/a.txt", Tree() + "/e/co,m\"ma.txt"}},
            {Sha256Hex(kDigits), {Tree() + "/b1.cpp", Tree() + "/sub/b2.cpp", Tree() + "/sub/b3.h"}},
        };
        std::sort(groups.begin(), groups.end());
        return groups;
    }

    static std::string SizeOf(const std::string& digest)
    {
        return digest == Sha256Hex(kHello) ? "6" : "10";
    }
};

std::string CsvQuoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
} // namespace

TEST_F(RunTest, CsvResultByteForByte)
{
    const auto result = Run(Out("r.csv"));
    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 11, 6));

    std::string expected = kBom + "File Hash (SHA256),File Size,Path,File Name\n\n";
    bool first = true;
    for (const auto& [digest, paths] : Groups())
    {
        if (!first)
            expected += "\n";
        first = false;
        for (const auto& path : paths)
        {
            const auto slash = path.rfind('/');
            const std::string size = SizeOf(digest);
            expected += digest + "," + std::string(10 - size.size(), '0') + size + "," +
                        CsvQuoted(path.substr(0, slash)) + "," + CsvQuoted(path.substr(slash + 1)) + "\n";
        }
    }
    EXPECT_EQ(testfiles::ReadFile(Out("r.csv")), expected);
}

TEST_F(RunTest, CsvParsesBackWithQuotedNames)
{
    Run(Out("r.csv"));
    const std::string script =
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
        "print('\\n'.join(r[2]+'/'+r[3] for r in rows[2:] if r))\n";
    WriteFile(Out("parse.py"), script);
    int status = -1;
    const auto paths = testfiles::Lines(testfiles::RunCommand("python3 " + Out("parse.py") + " " + Out("r.csv"), &status));
    ASSERT_EQ(status, 0);
    std::vector<std::string> expected;
    for (const auto& group : Groups())
        expected.insert(expected.end(), group.second.begin(), group.second.end());
    EXPECT_EQ(paths, expected);
}

TEST_F(RunTest, TextResultWithFilespecByteForByte)
{
    const auto result = Run(Out("r.txt"), true, "*.cpp;*.h;*.txt");
    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 11, 6));

    std::string expected = kBom + "Twinlode\nFilespec: *.cpp;*.h;*.txt\n" + Tree() + "\n";
    for (const auto& [digest, paths] : Groups())
    {
        expected += "\nChecksum (SHA256): " + digest + ", File Size: " + SizeOf(digest) + "\n";
        for (const auto& path : paths)
            expected += path + "\n";
    }
    EXPECT_EQ(testfiles::ReadFile(Out("r.txt")), expected);
}

TEST_F(RunTest, ReportsFollowTheStepsInOrder)
{
    const auto result = Run(Out("r.csv"), true, "*.cpp;*.h;*.txt");
    ASSERT_GE(result.reports.size(), 2u);

    // The steps come in order, each at least once; within a step the share done
    // never goes back, and shows within 1..99; step 6 shows 99.
    const std::vector<Step> order = {Step::CollectFiles, Step::ReadSizes,     Step::CompareSizes,
                                     Step::HashFiles,    Step::CompareHashes, Step::SaveResult};
    // Step 1 walks the tree once for all pieces of the file specification: one report.
    EXPECT_EQ(result.reports.front(), (RunProgress{Step::CollectFiles, 0, 0}));
    EXPECT_EQ(result.reports.at(1).step, Step::ReadSizes);
    size_t step = 0;
    int last = 0;
    for (const RunProgress& report : result.reports)
    {
        const int percent = ProgressPercent(report);
        if (report.step != order.at(step))
        {
            ++step;
            ASSERT_LT(step, order.size());
            ASSERT_EQ(report.step, order[step]);
            last = 0;
        }
        EXPECT_LE(report.done, report.total == 0 ? report.done : report.total);
        EXPECT_GE(percent, std::max(last, 1));
        EXPECT_LE(percent, 99);
        last = percent;
    }
    EXPECT_EQ(step, order.size() - 1);
    EXPECT_EQ(ProgressPercent(result.reports.back()), 99);
}

TEST_F(RunTest, UniqueSizesWriteNoResult)
{
    testfiles::TempDir other;
    WriteFile(other / "a", "1");
    WriteFile(other / "b", "22");
    const auto result = testfiles::RunJob(testfiles::JobFor(other.Path(), Out("none.csv")));

    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 2, 0));
    EXPECT_FALSE(testfiles::Exists(Out("none.csv")));
    EXPECT_TRUE(std::none_of(result.reports.begin(), result.reports.end(),
                             [](const RunProgress& report) { return report.step == Step::HashFiles; }));
    // Measured against the step before's total of 0: 1%.
    EXPECT_EQ(result.reports.back().step, Step::SaveResult);
    EXPECT_EQ(ProgressPercent(result.reports.back()), 1);
}

// The window opens no result of a run without duplicates, so by default none is
// written; the command line asks for one all the same.
TEST_F(RunTest, ResultWithoutDuplicatesIsWrittenOnlyWhenAsked)
{
    testfiles::TempDir other;
    WriteFile(other / "a", "1");
    WriteFile(other / "b", "22");
    for (const std::string format : {"csv", "txt", "htm", "pdf", "json"})
        for (const bool asked : {false, true})
        {
            const std::string output = Out((asked ? "asked." : "default.") + format);
            SearchJob job = testfiles::JobFor(other.Path(), output);
            job.writeEmptyResult = asked;
            const auto result = testfiles::RunJob(job);
            EXPECT_TRUE(testfiles::IsSummary(result.outcome, 2, 0));
            EXPECT_EQ(testfiles::Exists(output), asked) << output;
        }
}

// Nothing to search is the window's "No Files Found." failure; a face that reads the
// result whatever the run found gets a summary of no files and a result without groups.
TEST_F(RunTest, NothingToSearchFailsUnlessEveryResultIsWritten)
{
    testfiles::TempDir empty;
    for (const bool asked : {false, true})
    {
        SCOPED_TRACE(asked);
        const std::string output = Out(asked ? "asked.csv" : "default.csv");
        SearchJob job = testfiles::JobFor(empty.Path(), output);
        job.writeEmptyResult = asked;
        const auto result = testfiles::RunJob(job);
        if (asked)
        {
            EXPECT_TRUE(testfiles::IsSummary(result.outcome, 0, 0));
            EXPECT_TRUE(result.outcome.logged.empty());
            EXPECT_EQ(testfiles::ReadFile(output), kBom + "File Hash (SHA256),File Size,Path,File Name\n\n");
        }
        else
        {
            EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Failed);
            EXPECT_EQ(testfiles::LoggedErrors(result.outcome), std::vector<std::string>{"No Files Found."});
            EXPECT_FALSE(testfiles::Exists(output));
        }
    }
}

TEST_F(RunTest, ExtensionChoosesTheWriter)
{
    // Only the exact lower-case extensions select CSV; everything else is plain text.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"r.csv", true}, {"r.CSV", false}, {"r.Txt", false}, {"noext", false}};
    for (const auto& [name, isCsv] : cases)
    {
        Run(Out(name));
        const std::string text = testfiles::ReadFile(Out(name));
        EXPECT_EQ(text.rfind(kBom + (isCsv ? "File Hash (SHA256)" : "Twinlode\n"), 0), 0u) << name;
    }
}

TEST_F(RunTest, StepFiveCountsAgainstAllHashedEntries)
{
    // 101 files of one size, of which only one pair is identical: step 5 walks all
    // 101 entries, not just the pair.
    testfiles::TempDir other;
    for (int i = 0; i < 99; ++i)
        WriteFile(other / ("f" + std::to_string(i)), "content " + std::to_string(100 + i));
    WriteFile(other / "pair1", "the pair!!!");
    WriteFile(other / "pair2", "the pair!!!");
    const auto result = testfiles::RunJob(testfiles::JobFor(other.Path(), Out("r.csv")));

    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 101, 2));
    std::vector<int> stepFive;
    for (const RunProgress& report : result.reports)
        if (report.step == Step::CompareHashes)
            stepFive.push_back(ProgressPercent(report));
    ASSERT_FALSE(stepFive.empty());
    EXPECT_EQ(stepFive.front(), 1);
    EXPECT_EQ(stepFive.back(), 99);  // entry 100 of 101
}

// What the hashing step reads here: three small files read whole for a key, the two
// whose keys match read again for their digest; three large ones compared at their
// first block, where one differs, then at their last block, then read whole.
TEST_F(RunTest, HashingBytesReachTheirTotalAndNeverExceedIt)
{
    testfiles::TempDir tree;
    WriteFile(tree / "s1", std::string(5000, 'a'));
    WriteFile(tree / "s2", std::string(5000, 'a'));
    WriteFile(tree / "s3", std::string(5000, 'b'));
    WriteFile(tree / "t1", std::string(100, 't'));
    WriteFile(tree / "t2", std::string(100, 'u'));
    testfiles::MakeFileOfSize(tree / "L1", 70000, 3);
    testfiles::MakeFileOfSize(tree / "L2", 70000, 3);
    WriteFile(tree / "L3", testfiles::OneByteChanged(testfiles::ReadFile(tree / "L1"), 0));
    WriteFile(tree / "lone", "never read");

    const auto result = testfiles::RunJob(testfiles::JobFor(tree.Path(), Out("r.csv")));

    ASSERT_EQ(result.outcome.kind, RunOutcome::Kind::Summary);
    const auto& reports = result.hashingBytes;
    ASSERT_FALSE(reports.empty());
    // Small files are keyed, and those whose key is shared read again; the smallest are
    // hashed at their first read; larger ones are read at both edges, then whole.
    const std::uint64_t read = 3 * 5000 + 2 * 5000 + 2 * 100 + 3 * 4096 + 2 * 4096 + 2 * 70000;
    EXPECT_EQ(reports.back().read, read);
    EXPECT_EQ(reports.back().done, reports.back().total);
    // The total is a bound of what may be read, and a progress bar's end: it does not
    // move while the step runs, and the bytes dealt with only grow towards it.
    EXPECT_GE(reports.front().total, read);
    for (std::size_t k = 0; k < reports.size(); ++k)
    {
        EXPECT_LE(reports[k].read, reports[k].done) << k;
        EXPECT_LE(reports[k].done, reports[k].total) << k;
        if (k > 0)
        {
            EXPECT_GE(reports[k].read, reports[k - 1].read) << k;
            EXPECT_GE(reports[k].done, reports[k - 1].done) << k;
            EXPECT_EQ(reports[k].total, reports[k - 1].total) << k;
        }
    }
}

TEST_F(RunTest, KeptGroupsAreTheGroupsOfTheJsonResult)
{
    // With a reference folder, so that roles and the order of the folders show too.
    WriteFile(tmp / "ref/hello.txt", kHello);
    SearchJob job;
    job.folders = {{wxString::FromUTF8(Tree()), false}, {wxString::FromUTF8(tmp / "ref"), true}};
    job.startFolder = job.folders.front().path;
    job.outputFile = wxString::FromUTF8(Out("r.json"));
    for (const bool keep : {false, true})
    {
        SCOPED_TRACE(keep ? "kept" : "not kept");
        job.keepGroups = keep;
        const RunOutcome outcome = testfiles::RunJob(job).outcome;
        ASSERT_TRUE(testfiles::IsSummary(outcome, 12, 7));
        if (!keep)
        {
            EXPECT_EQ(outcome.groups, nullptr);
            continue;
        }
        SearchResult result;
        const Trouble why = ReadResult(Out("r.json"), result);
        ASSERT_FALSE(why) << why->text;
        const ResultGroups& read = *result.groups;
        ASSERT_NE(outcome.groups, nullptr);
        ASSERT_EQ(outcome.groups->size(), read.size());
        for (std::size_t g = 0; g < read.size(); ++g)
        {
            EXPECT_EQ(DigestHex((*outcome.groups)[g].digest), DigestHex(read[g].digest));
            const auto& kept = (*outcome.groups)[g].files;
            ASSERT_EQ(kept.size(), read[g].files.size());
            for (std::size_t f = 0; f < kept.size(); ++f)
            {
                EXPECT_EQ(kept[f].path, read[g].files[f].path);
                EXPECT_EQ(kept[f].reference, read[g].files[f].reference);
                EXPECT_TRUE(kept[f].key == read[g].files[f].key) << kept[f].path;
                EXPECT_NE(kept[f].key.id.inode, 0u);
            }
        }
        EXPECT_TRUE((*outcome.groups)[0].files[0].reference);
    }
}
