// SPDX-License-Identifier: MIT
// Runs that fail, or meet files and folders they cannot read.
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/os/FileDescriptor.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Privileges.h"

using namespace enginetest;
using testfiles::LoggedErrors;
using testfiles::WriteFile;
using Kind = RunOutcome::Kind;

namespace
{
class FailureTest : public EngineTest
{
};
} // namespace

TEST_F(FailureTest, FinalMessagesOfFailedRuns)
{
    WriteFile(Tree() + "/a", "dup");
    WriteFile(Tree() + "/b", "dup");
    testfiles::MakeDirs(Out("empty"));
    const std::string missing = Out("no-such-folder/r.csv");

    struct Case
    {
        std::string name, start, output;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"empty start folder", "", Out("r.csv"), {"Error - empty file name?"}},
        {"empty output", Tree(), "", {"Error - empty file name?"}},
        {"no files", Out("empty"), Out("r.csv"), {"No Files Found."}},
        {"output folder missing", Tree(), missing,
         {"Cannot create a file beside '" + missing + "' (error 2: No such file or directory)",
          "Error - Failed to open file:\n" + missing, "Error on output file: " + missing + "\n"}},
        // The result is renamed over the output: a device there would be replaced.
        {"device", Tree(), "/dev/full", {"Error - the output file is not a regular file:\n/dev/full\n"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = testfiles::RunJob(testfiles::JobFor(c.start, c.output));
        EXPECT_EQ(result.outcome.kind, Kind::Failed);
        EXPECT_EQ(LoggedErrors(result.outcome), c.logged);
    }
    EXPECT_FALSE(testfiles::Exists(Out("no-such-folder")));
    struct stat device;
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// Permission failures, seen by a process that really lacks the rights: under root
// (as in CI) the command-line program runs as nobody.
TEST_F(FailureTest, UnreadableFileAndFolderAreReportedAfterTheSummary)
{
    WriteFile(Tree() + "/a", "dup");
    WriteFile(Tree() + "/b", "dup");
    WriteFile(Tree() + "/locked-file", "dup");
    WriteFile(Tree() + "/locked/inside", "dup");
    testfiles::MakeDirs(Out("out"));
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Tree().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Out("out").c_str(), 0777), 0);
    for (const char* name : {"/a", "/b"})
        ASSERT_EQ(chmod((Tree() + name).c_str(), 0644), 0);
    ASSERT_EQ(chmod((Tree() + "/locked-file").c_str(), 0), 0);
    ASSERT_EQ(chmod((Tree() + "/locked").c_str(), 0), 0);

    int status = -1;
    const std::string out = testfiles::RunCommand(
        testfiles::AsNobody() + TWINLODE_CLI " --quiet " + Tree() + " " + Out("out/r.csv") + " 2>" + Out("out/stderr.txt"), &status);

    // A summary, but an incomplete one: its own status, the reasons on stderr.
    EXPECT_EQ(status, 3) << out;
    EXPECT_EQ(out, "Searched 3 Files.\nFound 2 duplicates.\n");
    const std::vector<std::string> errors = testfiles::Lines(testfiles::ReadFile(Out("out/stderr.txt")));
    const std::vector<std::string> expected = {
        "twinlode-cli: Cannot enumerate files in directory '" + Tree() + "/locked' (error 13: Permission denied)",
        "twinlode-cli: File is not Readable: " + Tree() + "/locked-file"};
    EXPECT_EQ(errors, expected);
    const std::string csv = testfiles::ReadFile(Out("out/r.csv"));
    EXPECT_NE(csv.find("\"a\""), std::string::npos);
    EXPECT_EQ(csv.find("locked"), std::string::npos);
}

TEST_F(FailureTest, FolderMadeUnreadableAfterTheWalkIsReported)
{
    if (testfiles::RanAsNobody())
        return;
    WriteFile(Tree() + "/a", "one");
    WriteFile(Tree() + "/locked/b", "one");
    WriteFile(Tree() + "/locked/c", "two");
    WriteFile(Tree() + "/d", "two");
    testfiles::RecordingReceiver receiver;
    // The walk measured the files; the hashing step's reads find the folder closed, and
    // log in the order of step 2's sort (by size, then by path, descending).
    testfiles::AtStep(receiver, Step::ReadSizes, [this] { ASSERT_EQ(chmod((Tree() + "/locked").c_str(), 0), 0); });
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")), &receiver);
    EXPECT_EQ(result.outcome.kind, Kind::Summary);
    EXPECT_EQ(result.outcome.filesSearched, 4u);
    EXPECT_EQ(result.outcome.duplicates, 0u);
    EXPECT_EQ(LoggedErrors(result.outcome), (std::vector<std::string>{"File is not Readable: " + Tree() + "/locked/c",
                                                                      "File is not Readable: " + Tree() + "/locked/b"}));
    EXPECT_EQ(testfiles::Skipped(result.outcome),
              (std::vector<std::pair<std::string, std::string>>{{Tree() + "/locked/c", "Permission denied"},
                                                                {Tree() + "/locked/b", "Permission denied"}}));
}

// The JSON result lists what the log reports, as data: each path with its reason.
TEST_F(FailureTest, UnreadableFileAndFolderAreSkippedEntriesOfTheJsonResult)
{
    if (testfiles::RanAsNobody())
        return;
    WriteFile(Tree() + "/a", "dup");
    WriteFile(Tree() + "/b", "dup");
    WriteFile(Tree() + "/locked-file", "dup");
    WriteFile(Tree() + "/locked/inside", "dup");
    ASSERT_EQ(chmod((Tree() + "/locked-file").c_str(), 0), 0);
    ASSERT_EQ(chmod((Tree() + "/locked").c_str(), 0), 0);

    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.json")));

    ASSERT_EQ(result.outcome.kind, Kind::Summary) << Utf8(testfiles::OutcomeText(result.outcome));
    ASSERT_EQ(result.outcome.logged.size(), 2u);
    const auto lines = ReadJsonResult(Out("r.json"));
    EXPECT_EQ(JsonLinesOf(lines, "skipped"), (std::vector<std::string>{"skipped " + Hex(Tree() + "/locked") + " - Permission denied",
                                                 "skipped " + Hex(Tree() + "/locked-file") + " - Permission denied"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "files_searched 3"), lines.end());
}

TEST_F(FailureTest, FolderReplacedByALinkAfterTheWalkIsNotFollowed)
{
    // The link's target holds a pair of the same size and other content: following
    // the link would report the old paths with its digest.
    testfiles::TempDir elsewhere;
    WriteFile(elsewhere / "a", "elsewhere");
    WriteFile(elsewhere / "b", "elsewhere");
    // The walk measured the files: after it, the hashing step's reads meet the link, and
    // log in the order of step 2's sort.
    const std::vector<std::tuple<Step, std::string, std::string>> cases = {
        {Step::ReadSizes, "sub/b", "sub/a"}, {Step::HashFiles, "sub/b", "sub/a"}};
    for (const auto& [step, first, second] : cases)
    {
        SCOPED_TRACE(StepText(step).utf8_string());
        testfiles::TempDir tree;
        WriteFile(tree / "sub/a", "our bytes");
        WriteFile(tree / "sub/b", "our bytes");
        testfiles::RecordingReceiver receiver;
        const std::string sub = tree / "sub";
        testfiles::AtStep(receiver, step, [&sub, &elsewhere] {
            ASSERT_EQ(rename(sub.c_str(), (sub + "-moved").c_str()), 0);
            ASSERT_EQ(symlink(elsewhere.Path().c_str(), sub.c_str()), 0);
        });
        const auto result = testfiles::RunJob(testfiles::JobFor(tree.Path(), Out("r.csv")), &receiver);
        EXPECT_EQ(result.outcome.kind, Kind::Summary);
        EXPECT_EQ(result.outcome.filesSearched, 2u);
        EXPECT_EQ(result.outcome.duplicates, 0u);
        EXPECT_EQ(LoggedErrors(result.outcome), (std::vector<std::string>{"File is not Readable: " + tree / first,
                                                                          "File is not Readable: " + tree / second}));
        EXPECT_FALSE(testfiles::Exists(Out("r.csv")));
    }
}

TEST_F(FailureTest, PathsTheWalkCannotMeasureAreLoggedInListOrder)
{
    if (testfiles::RanAsNobody())
        return;
    // Thousands of files, so that both threads of the walk list folders; whichever
    // thread meets a path, the log keeps the order of the list. Each large folder of
    // empty files is followed, in the walk, by a small one that can be listed but not
    // searched: its files are listed and cannot be measured.
    struct Folder
    {
        std::string name;
        int files;
        bool unsearchable;
    };
    std::vector<Folder> folders;
    for (char letter = 'a'; letter <= 'j'; ++letter)
    {
        folders.push_back({std::string(1, letter) + "-large", 600, false});
        folders.push_back({std::string(1, letter) + "-small", 2, true});
    }
    std::vector<std::string> logged;
    for (const Folder& folder : folders)
    {
        for (int k = 0; k < folder.files; ++k)
        {
            const std::string path = Tree() + "/" + folder.name + "/" + std::to_string(1000 + k);
            WriteFile(path, "");
            if (folder.unsearchable)
                logged.push_back("File is not Readable: " + path);
        }
        if (folder.unsearchable)
        {
            ASSERT_EQ(chmod((Tree() + "/" + folder.name).c_str(), 0444), 0);  // readable, not searchable
        }
    }
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")));
    EXPECT_EQ(result.outcome.kind, Kind::Summary);
    EXPECT_EQ(result.outcome.filesSearched, 6020u);
    EXPECT_EQ(result.outcome.duplicates, 0u);
    EXPECT_EQ(LoggedErrors(result.outcome), logged);
}

TEST_F(FailureTest, ReadErrorsFollowTheSizeOrder)
{
    // Largest first, then by path in descending byte order, wherever the files lie.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"m/b", "333"}, {"z/a", "333"}, {"a/c", "333"}, {"m/x", "55555"}, {"a/y", "55555"}, {"b", "333"},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(Tree() + "/" + name, bytes);
    testfiles::RecordingReceiver receiver;
    testfiles::AtStep(receiver, Step::HashFiles, [&] {
        for (const auto& [name, bytes] : files)
            ASSERT_EQ(unlink((Tree() + "/" + name).c_str()), 0);
    });
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.csv")), &receiver);
    EXPECT_EQ(result.outcome.kind, Kind::Summary);
    EXPECT_EQ(result.outcome.filesSearched, 6u);
    EXPECT_EQ(result.outcome.duplicates, 0u);
    std::vector<std::string> logged;
    for (const char* name : {"m/x", "a/y", "z/a", "m/b", "b", "a/c"})
        logged.push_back("File is not Readable: " + Tree() + "/" + name);
    EXPECT_EQ(LoggedErrors(result.outcome), logged);
}

TEST_F(FailureTest, FolderThatCannotBeOpenedIsLoggedOncePerRun)
{
    const std::string missing = Out("missing");
    SearchJob job = testfiles::JobFor(missing, Out("r.csv"));
    job.useFilespec = true;
    job.filespec = "*.a;*.b;*.c";
    const auto result = testfiles::RunJob(job);
    EXPECT_EQ(result.outcome.kind, Kind::Failed);
    EXPECT_EQ(LoggedErrors(result.outcome),
              (std::vector<std::string>{
                  "Cannot enumerate files in directory '" + missing + "' (error 2: No such file or directory)",
                  "No Files Found."}));
}

TEST_F(FailureTest, TreesDeeperThanPathMaxAreSearchedCompletely)
{
    // 300 folders of 200-character names: some 60,000 bytes of path, far beyond
    // PATH_MAX, so the tree can only be built (and searched) folder by folder.
    struct RemoveTree  // std::filesystem cannot remove what it cannot name
    {
        std::string path;
        ~RemoveTree() { testfiles::RunCommand("rm -rf '" + path + "'"); }
    } remove{Tree()};
    const std::string name(200, 'd');
    const std::string bytes = "deep bytes";
    auto put = [&bytes](int folder, const char* file) {
        FileDescriptor fd(openat(folder, file, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.valid());
        ASSERT_EQ(write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    WriteFile(Tree() + "/top", bytes);
    FileDescriptor folder(open(Tree().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string deepest = Tree();
    for (int level = 1; level <= 300; ++level)
    {
        ASSERT_EQ(mkdirat(folder.get(), name.c_str(), 0755), 0);
        folder = FileDescriptor(openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder.valid());
        deepest += "/" + name;
        if (level == 150)
            put(folder.get(), "middle");
    }
    put(folder.get(), "x");
    put(folder.get(), "y");

    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Out("r.txt")));
    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 4, 4));
    const auto lines = testfiles::Lines(testfiles::ReadFile(Out("r.txt")));
    ASSERT_GE(lines.size(), 4u);
    const std::vector<std::string> paths(lines.end() - 4, lines.end());
    const std::vector<std::string> expected = {deepest + "/x", deepest + "/y",
                                               deepest.substr(0, Tree().size() + 150 * 201) + "/middle", Tree() + "/top"};
    EXPECT_EQ(paths, expected);
}
