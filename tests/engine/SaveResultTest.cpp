// SPDX-License-Identifier: MIT
// A result read back from its JSON file and saved again: every format byte for byte as
// the command line wrote it, and the same result when read once more.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "engine/job/SearchFolders.h"
#include "engine/report/ReadResult.h"
#include "engine/report/SaveResult.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Privileges.h"

using namespace enginetest;
using testfiles::RandomBytes;
using testfiles::WriteFile;

namespace
{
const std::string kOddName = "line\nfeed \xff.bin";

class SaveResultTest : public EngineTest
{
protected:
    std::string Folder(const std::string& name) const { return Tree() + "/" + name; }

    // A reference folder and two folders searched for copies: groups with and without
    // a reference, a name with a line feed and a byte that is not UTF-8, files with hard
    // links in other searched folders (their other names), a folder and a file that
    // cannot be read (skipped), and files each option of the search leaves out.
    void MakeTree()
    {
        const std::string a = RandomBytes(1000, 1), b = RandomBytes(5000, 2), c = RandomBytes(300, 3);
        for (const char* name : {"ref/keep.txt", "s1/a.txt", "s2/sub/a copy.txt"})
            WriteFile(Folder(name), a);
        WriteFile(Folder("s1/" + kOddName), b);
        WriteFile(Folder("s2/odd.bin"), b);
        WriteFile(Folder("s1/linked.dat"), c);
        ASSERT_EQ(link(Folder("s1/linked.dat").c_str(), Folder("s2/link.dat").c_str()), 0);
        WriteFile(Folder("s2/c.dat"), c);
        // A reference file with a name in each folder searched for copies: the names are
        // listed in the order the folders are searched, not in byte order.
        const std::string d = RandomBytes(700, 6);
        WriteFile(Folder("ref/shared.dat"), d);
        for (const char* name : {"s1/shared link.dat", "s2/shared link.dat"})
            ASSERT_EQ(link(Folder("ref/shared.dat").c_str(), Folder(name).c_str()), 0);
        WriteFile(Folder("s1/d copy.dat"), d);
        // Left out by --exclude, --no-hidden, --filespec, --min-size and --max-size.
        for (const char* name : {"s1/x.tmp", "s1/.hidden.txt", "s2/a.doc"})
            WriteFile(Folder(name), a);
        for (const char* name : {"s1/one.bin", "s2/one.bin"})
            WriteFile(Folder(name), "1");
        for (const char* name : {"s1/large.dat", "s2/large.dat"})
            WriteFile(Folder(name), RandomBytes(200000, 5));
        WriteFile(Folder("s1/locked/inside.txt"), a);
        ASSERT_EQ(chmod(Folder("s1/locked").c_str(), 0), 0);
        WriteFile(Folder("s2/locked.bin"), RandomBytes(5000, 4));
        ASSERT_EQ(chmod(Folder("s2/locked.bin").c_str(), 0), 0);
    }

    // The folders and options of the search, as the command line takes them; s2 is
    // searched before s1.
    std::string SearchArguments() const
    {
        return "--no-hidden --filespec '*.txt;*.bin;*.dat' --exclude '*.tmp' --min-size 2 --max-size 100000 "
               "--one-file-system --reference '" +
               Folder("ref") + "' '" + Folder("s2") + "' '" + Folder("s1") + "'";
    }
};

// A PDF states when it was made, to the second: the one difference allowed.
std::string WithoutCreationDate(std::string pdf)
{
    const std::string key = "/CreationDate (";
    const std::size_t at = pdf.find(key);
    if (at != std::string::npos)
        pdf.erase(at + key.size(), pdf.find(')', at) - at - key.size());
    return pdf;
}

bool NeverCancelled() { return false; }
} // namespace

TEST_F(SaveResultTest, EveryFormatSavedFromTheJsonResultIsTheCommandLinesResult)
{
    if (testfiles::RanAsNobody())
        return;
    MakeTree();
    struct Row
    {
        std::string output;
        std::string option;
        PageOrientation orientation;
    };
    const std::vector<Row> rows = {
        {"result.json", "", PageOrientation::Portrait}, {"result.csv", "", PageOrientation::Portrait},
        {"result.txt", "", PageOrientation::Portrait},  {"result.html", "", PageOrientation::Portrait},
        {"result.pdf", "", PageOrientation::Portrait},  {"landscape.pdf", "--landscape", PageOrientation::Landscape},
    };
    testfiles::MakeDirs(Out("cli"));
    testfiles::MakeDirs(Out("saved"));
    for (const Row& row : rows)
    {
        int status = -1;
        const std::string output = Out("cli/" + row.output);
        const std::string said = testfiles::RunCommand(
            TWINLODE_CLI " -q --force " + row.option + " " + SearchArguments() + " '" + output + "' 2>&1", &status);
        // A summary with skipped items.
        ASSERT_EQ(status, 3) << row.output << ": " << said;
    }

    SearchResult read;
    const Trouble why = ReadResult(Out("cli/result.json"), read);
    ASSERT_FALSE(why) << why->text;
    // The tree gave what it was made for.
    ASSERT_EQ(read.groups->size(), 4u);
    EXPECT_EQ(read.skipped.size(), 2u);
    EXPECT_EQ(read.job.FoldersSearched().size(), 3u);
    EXPECT_TRUE(read.job.excludes == std::vector<wxString>{"*.tmp"});
    const auto shared = std::find_if(read.groups->begin(), read.groups->end(), [this](const ReportedGroup& group) {
        return group.files[0].path == Folder("ref/shared.dat");
    });
    ASSERT_NE(shared, read.groups->end());
    EXPECT_EQ(shared->files[0].otherNames,
              (std::vector<std::string>{Folder("s2/shared link.dat"), Folder("s1/shared link.dat")}));
    const std::string json = testfiles::ReadFile(Out("cli/result.json"));
    for (const char* member : {"\"other_names\"", "\"path_bytes\"", "\"reference\": true", "\"max_size\":100000"})
        EXPECT_NE(json.find(member), std::string::npos) << member;

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.output);
        const std::string saved = Out("saved/" + row.output);
        ASSERT_TRUE(SaveResult(read, wxString::FromUTF8(saved), row.orientation, NeverCancelled));
        const std::string expected = testfiles::ReadFile(Out("cli/" + row.output));
        const std::string actual = testfiles::ReadFile(saved);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(WithoutCreationDate(actual), WithoutCreationDate(expected));
    }
}

// What a run searched and found, read back from its JSON result, saved as JSON and read
// once more: the same result each time. A run's result is its job, its outcome's counts,
// skipped items and groups.
TEST_F(SaveResultTest, AResultReadBackIsTheRunsAndStaysItWhenSavedAgain)
{
    if (testfiles::RanAsNobody())
        return;
    MakeTree();
    SearchJob job = testfiles::JobFor(Folder("s1") + "/", Out("run.json"));
    job.folders = {{wxString::FromUTF8(Folder("s2")), false}, {wxString::FromUTF8(Folder("ref")), true},
                   {job.startFolder, false}};
    job.startFolder = job.FoldersSearched().front().path;
    job.excludes = {"*.tmp", "s2/sub"};
    job.sizeRange.min = 2;
    job.useFilespec = true;
    job.filespec = "*.bin;*.dat;*.txt";
    job.keepGroups = true;
    const RunOutcome outcome = testfiles::RunJob(job).outcome;
    ASSERT_EQ(outcome.kind, RunOutcome::Kind::Summary) << Utf8(testfiles::OutcomeText(outcome));
    ASSERT_NE(outcome.groups, nullptr);
    const SearchResult ran{job, outcome.filesSearched, outcome.skipped, outcome.groups};
    EXPECT_EQ(ran.skipped.size(), 2u);

    SearchResult read;
    Trouble why = ReadResult(Out("run.json"), read);
    ASSERT_FALSE(why) << why->text;
    // The job as the run searched it: "s1/" is the folder "s1".
    ExpectSameResult({WithWholeFolders(job), ran.filesSearched, ran.skipped, ran.groups}, read);

    ASSERT_TRUE(SaveResult(read, wxString::FromUTF8(Out("again.json")), PageOrientation::Portrait, NeverCancelled));
    SearchResult again;
    why = ReadResult(Out("again.json"), again);
    ASSERT_FALSE(why) << why->text;
    ExpectSameResult(read, again);
    // The run's result is saved as the run wrote it.
    ASSERT_TRUE(SaveResult(ran, wxString::FromUTF8(Out("ran.json")), PageOrientation::Portrait, NeverCancelled));
    EXPECT_EQ(testfiles::ReadFile(Out("ran.json")), testfiles::ReadFile(Out("run.json")));
}

// A save that cannot finish leaves what stood at the output path as it was.
TEST_F(SaveResultTest, AStoppedOrRefusedSaveLeavesTheOutputAsItWas)
{
    WriteFile(Tree() + "/a", "same");
    WriteFile(Tree() + "/b", "same");
    const RunOutcome outcome = [this] {
        SearchJob job = testfiles::JobFor(Tree(), Out("r.json"));
        job.keepGroups = true;
        return testfiles::RunJob(job).outcome;
    }();
    ASSERT_NE(outcome.groups, nullptr);
    const SearchResult result{testfiles::JobFor(Tree(), ""), outcome.filesSearched, {}, outcome.groups};
    WriteFile(Out("old.csv"), "old");
    const auto stopped = [] { return true; };
    EXPECT_FALSE(SaveResult(result, wxString::FromUTF8(Out("old.csv")), PageOrientation::Portrait, stopped));
    EXPECT_EQ(testfiles::ReadFile(Out("old.csv")), "old");
    testfiles::MakeDirs(Out("folder.csv"));
    EXPECT_FALSE(SaveResult(result, wxString::FromUTF8(Out("folder.csv")), PageOrientation::Portrait, NeverCancelled));
    EXPECT_EQ(testfiles::Listing(Out("folder.csv")), std::vector<std::string>{});
    // No draft is left beside them.
    EXPECT_EQ(testfiles::Listing(tmp.Path()), (std::vector<std::string>{"folder.csv", "old.csv", "r.json", "tree"}));
}
