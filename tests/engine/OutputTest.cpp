// SPDX-License-Identifier: MIT
// The result file: written beside the output and put in place whole, never seen
// half-written, never left partial; and the refusals both faces make on an output path.
#include <algorithm>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/job/OutputChecks.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/Privileges.h"

using namespace enginetest;
using testfiles::Listing;
using testfiles::WriteFile;

namespace
{
const char* const kOld = "old result";

// Looks at the output path each time the writer polls for cancel, that is while
// the result is being written.
class PeekingReceiver : public testfiles::RecordingReceiver
{
public:
    std::string output;
    bool cancelInStep6 = false;
    std::atomic<bool> inStep6{false};
    std::vector<std::string> seen;  // what the output path held at each look

    PeekingReceiver()
    {
        onReport = [this](const RunProgress& progress) { inStep6 = progress.step == Step::SaveResult; };
    }
    bool IsCancelRequested() override
    {
        if (!inStep6)
            return false;
        seen.push_back(testfiles::Exists(output) ? testfiles::ReadFile(output) : "(none)");
        return cancelInStep6;
    }
};

class OutputTest : public EngineTest, public testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
            WriteFile(Tree() + "/f" + std::to_string(i), "content " + std::to_string(i % 2));
        WriteFile(Out("out/r." + GetParam()), kOld);
    }
    std::string Output() const { return Out("out/r." + GetParam()); }
};
} // namespace

TEST_P(OutputTest, ResultAppearsWholeInOneStep)
{
    PeekingReceiver receiver;
    receiver.output = Output();
    const mode_t previous = umask(027);
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Output()), &receiver);
    umask(previous);

    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 6, 6));
    ASSERT_FALSE(receiver.seen.empty());
    for (const std::string& held : receiver.seen)
        EXPECT_EQ(held, kOld);
    EXPECT_NE(testfiles::ReadFile(Output()), kOld);
    EXPECT_EQ(Listing(Out("out")), std::vector<std::string>{"r." + GetParam()});
    // Created like any new file, not with a private temporary file's 0600.
    struct stat st;
    ASSERT_EQ(stat(Output().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_P(OutputTest, CancelWhileWritingLeavesWhatWasThere)
{
    PeekingReceiver receiver;
    receiver.output = Output();
    receiver.cancelInStep6 = true;
    const auto result = testfiles::RunJob(testfiles::JobFor(Tree(), Output()), &receiver);

    EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Cancelled);
    EXPECT_TRUE(result.outcome.logged.empty()) << Utf8(testfiles::OutcomeText(result.outcome));
    EXPECT_EQ(testfiles::ReadFile(Output()), kOld);
    EXPECT_EQ(Listing(Out("out")), std::vector<std::string>{"r." + GetParam()});
}

TEST_P(OutputTest, FailedWriteLeavesWhatWasThere)
{
    // A file size limit stands in for a full disk: writes past it fail with EFBIG. The
    // text results are smaller than stdio's buffer, so only the final flush can fail.
    testfiles::RunResult result;
    {
        testfiles::FileSizeLimit fullDisk(256);
        result = testfiles::RunJob(testfiles::JobFor(Tree(), Output()));
    }

    EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Failed);
    const std::vector<std::string> logged = testfiles::LoggedErrors(result.outcome);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Error on output file: " + Output() + "\n"), 1)
        << Utf8(testfiles::OutcomeText(result.outcome));
    // Every message names the output, never the draft.
    for (const std::string& message : logged)
    {
        EXPECT_EQ(message.find("/proc/"), std::string::npos) << message;
        EXPECT_EQ(message.find(".twinlode-"), std::string::npos) << message;
    }
    EXPECT_EQ(testfiles::ReadFile(Output()), kOld);
    EXPECT_EQ(Listing(Out("out")), std::vector<std::string>{"r." + GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Formats, OutputTest, testing::Values("csv", "txt", "htm", "pdf", "json"));

namespace
{
struct PlaceCase
{
    const char* name;
    const char* output;  // relative to the test's folder, whose start folder is "data/t1"
    bool subFolders;
    bool accepted;
};

class OutputPlace : public EngineTest, public testing::WithParamInterface<PlaceCase>
{
protected:
    void SetUp() override
    {
        testfiles::MakeDirs(Out("data/t1/sub"));
        testfiles::MakeDirs(Out("data/t10"));
        testfiles::MakeDirs(Out("other"));
        ASSERT_EQ(symlink(Out("data/t1").c_str(), Out("other/link").c_str()), 0);
        ASSERT_EQ(symlink("../data/t1/sub", Out("other/sublink").c_str()), 0);
    }
};
} // namespace

TEST_P(OutputPlace, RefusedOnlyWhereTheRunSearches)
{
    const PlaceCase c = GetParam();
    testsupport::LogCapture log;
    const bool accepted =
        OutputChecks::OutsideSearch(FileNameFromBytes(Out("data/t1")), FileNameFromBytes(Out(c.output)), c.subFolders);
    EXPECT_EQ(accepted, c.accepted);
    ASSERT_EQ(log.Records().size(), accepted ? 0u : 1u);
    if (!accepted)
    {
        EXPECT_EQ(log.Records()[0].text,
                  "Error: Cannot write into the folders we are searching.\nPlease choose another Output Folder.\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPlace,
    testing::Values(PlaceCase{"SiblingFileWithTheSameStart", "data/t10.csv", true, true},
                    PlaceCase{"SiblingFolderWithTheSameStart", "data/t10/r.csv", true, true},
                    PlaceCase{"ParentFolder", "data/r.csv", true, true},
                    PlaceCase{"StartFolder", "data/t1/r.csv", true, false},
                    PlaceCase{"SubFolder", "data/t1/sub/r.csv", true, false},
                    PlaceCase{"SubFolderNotSearched", "data/t1/sub/r.csv", false, true},
                    PlaceCase{"StartFolderNoSubFolders", "data/t1/r.csv", false, false},
                    PlaceCase{"LinkToStartFolder", "other/link/r.csv", true, false},
                    PlaceCase{"LinkToSubFolder", "other/sublink/r.csv", true, false},
                    PlaceCase{"DotDotIntoStartFolder", "data/t10/../t1/r.csv", true, false},
                    PlaceCase{"DotDotOutOfIt", "data/t1/../r.csv", true, true},
                    PlaceCase{"MissingFolder", "data/t1/missing/r.csv", true, true}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

namespace
{
class OutputKind : public EngineTest
{
};
} // namespace

TEST_F(OutputKind, OnlyARegularFileOrNothingIsAccepted)
{
    WriteFile(Out("file"), "x");
    testfiles::MakeDirs(Out("folder"));
    ASSERT_EQ(mkfifo(Out("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink(Out("file").c_str(), Out("link-to-file").c_str()), 0);
    ASSERT_EQ(symlink(Out("fifo").c_str(), Out("link-to-fifo").c_str()), 0);
    ASSERT_EQ(symlink(Out("nothing").c_str(), Out("dangling").c_str()), 0);
    struct Case
    {
        std::string path;
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {Out("file"), ""},
        {Out("absent"), ""},
        {Out("link-to-file"), ""},
        {Out("dangling"), ""},
        {Out("folder"), "Error - the output file is a folder:\n" + Out("folder") + "\n"},
        {Out("folder") + "/", "Error - the output file is a folder:\n" + Out("folder") + "/\n"},
        {Out("fifo"), "Error - the output file is not a regular file:\n" + Out("fifo") + "\n"},
        {Out("link-to-fifo"), "Error - the output file is not a regular file:\n" + Out("link-to-fifo") + "\n"},
        {"/dev/null", "Error - the output file is not a regular file:\n/dev/null\n"},
    };
    for (const auto& c : cases)
    {
        testsupport::LogCapture log;
        EXPECT_EQ(OutputChecks::RegularOrAbsent(FileNameFromBytes(c.path)), c.refusal.empty()) << c.path;
        ASSERT_EQ(log.Records().size(), c.refusal.empty() ? 0u : 1u) << c.path;
        if (!c.refusal.empty())
        {
            EXPECT_EQ(Utf8(log.Records()[0].text), c.refusal);
        }
    }
}

// Where the draft cannot be an unnamed file (/proc hidden in a mount namespace of the
// command line's own), it is written in a private folder: the result has the same
// bytes and permissions, and nothing is left beside it.
// The one check both faces make before a run: each refusal once, in one order, and
// an existing file asked about, then removed, only after every other check passed.
TEST_F(OutputKind, PrepareOutputChecksInOneOrderAndAsksLast)
{
    testfiles::MakeDirs(Out("data"));
    testfiles::MakeDirs(Out("folder"));
    struct Case
    {
        const char* name;
        std::string output;
        bool existing;  // a file stands at the output before the check
        bool replace;   // the face's answer when asked
        bool prepared;
        bool asked;
        std::string refusal;  // the one message logged; empty: none
    };
    const std::vector<Case> cases = {
        {"absent", Out("r.csv"), false, false, true, false, ""},
        {"existing, replaced", Out("r.csv"), true, true, true, true, ""},
        {"existing, kept", Out("r.csv"), true, false, false, true, ""},
        // Inside the search: refused before the file there is asked about.
        {"inside the search", Out("data/r.csv"), true, true, false, false,
         "Error: Cannot write into the folders we are searching.\nPlease choose another Output Folder.\n"},
        {"a folder", Out("folder"), false, true, false, false,
         "Error - the output file is a folder:\n" + Out("folder") + "\n"},
        {"no such folder", Out("missing/r.csv"), false, true, false, false,
         "Error - folder does not exist:\n" + Out("missing/r.csv") + "\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.existing)
            WriteFile(c.output, "older result");
        SearchJob job;
        job.startFolder = FileNameFromBytes(Out("data"));
        job.outputFile = FileNameFromBytes(c.output);
        bool asked = false;
        testsupport::LogCapture log;
        EXPECT_EQ(OutputChecks::PrepareOutput(job, [&] { return asked = true, c.replace; }), c.prepared);
        EXPECT_EQ(asked, c.asked);
        ASSERT_EQ(log.Records().size(), c.refusal.empty() ? 0u : 1u);
        if (!c.refusal.empty())
        {
            EXPECT_EQ(Utf8(log.Records()[0].text), c.refusal);
        }
        if (!c.existing)
            continue;
        EXPECT_EQ(testfiles::Exists(c.output), !(c.prepared && c.asked));
        unlink(c.output.c_str());
    }
}

TEST_P(OutputTest, ADraftInAPrivateFolderGivesTheSameResult)
{
    if (!testfiles::CanUnshareMounts())
        GTEST_SKIP() << "needs root and unshare -m";
    const std::string run = "umask 027 && " TWINLODE_CLI " -q --force " + Tree() + " " + Output();
    struct Result
    {
        std::string bytes;
        mode_t mode = 0;
    };
    const auto result = [&](const std::string& command) {
        int status = -1;
        const std::string out = testfiles::RunCommand(command + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        struct stat st{};
        EXPECT_EQ(stat(Output().c_str(), &st), 0);
        EXPECT_EQ(Listing(Out("out")), std::vector<std::string>{"r." + GetParam()});
        // A PDF carries the second it was made in.
        const std::regex made(R"(/CreationDate \(D:\d+Z\))");
        return Result{std::regex_replace(testfiles::ReadFile(Output()), made, "/CreationDate ()"), st.st_mode & 07777};
    };
    const Result unnamed = result("sh -c '" + run + "'");
    const Result inFolder = result("unshare -m sh -c 'mount --make-rprivate / && mount -t tmpfs none /proc && " + run + "'");
    EXPECT_TRUE(inFolder.bytes == unnamed.bytes);
    EXPECT_EQ(inFolder.mode, 0640u);
    EXPECT_EQ(unnamed.mode, 0640u);
}
