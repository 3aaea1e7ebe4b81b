// Runs that fail, or meet files and folders they cannot read.
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
const std::string kStamp = R"(\d\d:\d\d:\d\d: )";

std::string Escaped(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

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
        std::string name, start, output, pattern;
    };
    const std::vector<Case> cases = {
        {"empty start folder", "", Out("r.csv"), "Search Failed\\.\n\n" + kStamp + "Error: Error - empty file name\\?\n"},
        {"empty output", Tree(), "", "Search Failed\\.\n\n" + kStamp + "Error: Error - empty file name\\?\n"},
        {"no files", Out("empty"), Out("r.csv"), "Search Failed\\.\n\n" + kStamp + "Error: No Files Found\\.\n"},
        {"output folder missing", Tree(), missing,
         "Search Failed\\.\n\n" + kStamp + "Error: Cannot create a file beside '" + Escaped(missing) + "'.*\n" +
             kStamp + "Error: Error - Failed to open file:\n" + Escaped(missing) + "\n" + kStamp +
             "Error: Error on output file: " + Escaped(missing) + "\n\n"},
        // The result is renamed over the output: a device there would be replaced.
        {"device", Tree(), "/dev/full",
         "Search Failed\\.\n\n" + kStamp + "Error: Error - the output file is not a regular file:\n/dev/full\n\n"},
    };
    for (const auto& c : cases)
    {
        testfiles::Job job;
        job.startFolder = c.start;
        job.outputFile = c.output;
        const auto result = testfiles::RunJob(job);
        EXPECT_TRUE(std::regex_match(Utf8(result.finalMessage), std::regex(c.pattern)))
            << c.name << ":\n" << Utf8(result.finalMessage);
        EXPECT_EQ(result.finalPercent, 100) << c.name;
        EXPECT_EQ(result.endEventPayload, -1) << c.name;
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

    const std::string asUser = geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    int status = -1;
    const std::string out = testfiles::RunCommand(
        asUser + TWINLODE_CLI " --quiet " + Tree() + " " + Out("out/r.csv") + " 2>&1", &status);

    EXPECT_EQ(status, 0) << out;
    const std::string pattern = "Searched 3 Files\\.\nFound 2 duplicates\\.\n\n(" + kStamp + "Error: .*\n)+\n";
    EXPECT_TRUE(std::regex_match(out, std::regex(pattern))) << out;
    EXPECT_NE(out.find("Error: Cannot enumerate files in directory '" + Tree() + "/locked' (error 13: Permission denied)"),
              std::string::npos) << out;
    EXPECT_NE(out.find("Error: File is not Readable: " + Tree() + "/locked-file"), std::string::npos) << out;
    const std::string csv = testfiles::ReadFile(Out("out/r.csv"));
    EXPECT_NE(csv.find("\"a\""), std::string::npos);
    EXPECT_EQ(csv.find("locked"), std::string::npos);
}
