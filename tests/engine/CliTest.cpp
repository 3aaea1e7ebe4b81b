// The command-line front end: exit statuses, refusals, and locale independence.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
class CliTest : public EngineTest
{
protected:
    void SetUp() override
    {
        WriteFile(Tree() + "/a", "dup");
        WriteFile(Tree() + "/b\xff", "dup");
        testfiles::MakeDirs(Out("empty"));
    }

    std::string Cli(const std::string& args, int* status, const std::string& env = "")
    {
        return testfiles::RunCommand(env + " " TWINLODE_CLI " " + args + " 2>&1", status);
    }
};
} // namespace

TEST_F(CliTest, ExitStatusSaysHowTheRunEnded)
{
    WriteFile(Out("existing.csv"), "keep me");
    struct Case
    {
        std::string args;
        int status;
        std::string outputStart;
    };
    const std::vector<Case> cases = {
        {"--help", 0, ""},
        {"--version", 0, "Twinlode Version 1.1\n"},
        {"", 2, ""},
        {"--no-such-option " + Tree() + " " + Out("r.csv"), 2, ""},
        {"-q " + Tree() + " " + Out("r.csv"), 0, "Searched 2 Files.\nFound 2 duplicates.\n"},
        {"-q " + Out("empty") + " " + Out("r2.csv"), 1, "Search Failed.\n\n"},
        {"-q " + Tree() + " " + Out("existing.csv"), 1, ""},
        {"-q " + Tree() + " " + Tree() + "/inside.csv", 1, ""},
        {"-q " + Tree() + " " + Out("missing/r.csv"), 1, ""},
    };
    for (const auto& c : cases)
    {
        int status = -1;
        const std::string out = Cli(c.args, &status);
        EXPECT_EQ(status, c.status) << c.args << "\n" << out;
        EXPECT_EQ(out.rfind(c.outputStart, 0), 0u) << c.args << "\n" << out;
    }
    EXPECT_EQ(testfiles::ReadFile(Out("existing.csv")), "keep me");
    EXPECT_FALSE(testfiles::Exists(Tree() + "/inside.csv"));

    int status = -1;
    Cli("-q --force " + Tree() + " " + Out("existing.csv"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(testfiles::ReadFile(Out("existing.csv")).find("File Hash (SHA256)"), std::string::npos);
}

TEST_F(CliTest, ResultDoesNotDependOnTheLocale)
{
    std::vector<std::string> results;
    for (const std::string env : {"env -u LANG -u LC_ALL -u LC_CTYPE", "env LC_ALL=C", "env LC_ALL=C.UTF-8"})
    {
        int status = -1;
        const std::string out = Cli("-q --force " + Tree() + " " + Out("r.txt"), &status, env);
        EXPECT_EQ(status, 0) << env << "\n" << out;
        results.push_back(testfiles::ReadFile(Out("r.txt")));
        EXPECT_NE(results.back().find(Tree() + "/b\\xFF\n"), std::string::npos) << env << "\n" << results.back();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST_F(CliTest, CtrlCAndTheTerminationSignalsCancelTheRun)
{
    // Two large sparse files of one size: they cost no disk, and hashing them takes
    // long enough to be interrupted half-way.
    testfiles::TempDir big;
    for (const char* name : {"/a", "/b"})
    {
        WriteFile(big.Path() + name, "");
        ASSERT_EQ(truncate((big.Path() + name).c_str(), 40LL << 30), 0);
    }
    for (const std::string signal : {"SIGINT", "SIGTERM", "SIGHUP"})
    {
        int status = -1;
        const std::string out = testfiles::RunCommand("python3 " TWINLODE_TEST_DIR "/interrupt_cli.py " TWINLODE_CLI " " +
                                                          big.Path() + " " + Out("r.csv") + " " + signal,
                                                      &status);
        ASSERT_EQ(status, 0) << signal << "\n" << out;
        EXPECT_EQ(out, "130\nSearch Cancelled.\n") << signal;
        EXPECT_FALSE(testfiles::Exists(Out("r.csv"))) << signal;
    }
}

TEST_F(CliTest, ForceNeverLeavesAStaleResult)
{
    WriteFile(Out("unique/one"), "1");
    WriteFile(Out("unique/two"), "22");
    WriteFile(Out("r.csv"), "another tree's result");
    int status = -1;
    const std::string out = Cli("-q --force " + Out("unique") + " " + Out("r.csv"), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "Searched 2 Files.\nFound 0 duplicates.\n");
    EXPECT_FALSE(testfiles::Exists(Out("r.csv")));
}

// A name may hold escape sequences: printed raw, this one would retitle the terminal
// and clear it. Everything the command line prints shows them escaped.
TEST_F(CliTest, NamesReachTheTerminalEscaped)
{
    const std::string folder = "x\x1B]0;PWNED\x07\x1B[2J";
    int status = -1;
    const std::string out = Cli("-q " + Tree() + " '" + Out(folder) + "/r.csv'", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(out.find_first_of("\x1B\x07"), std::string::npos) << out;
    EXPECT_NE(out.find(Out("x\\u001B]0;PWNED\\u0007\\u001B[2J/r.csv")), std::string::npos) << out;
}

TEST_F(CliTest, OperandsAreCheckedAsTheFileSystemSeesThem)
{
    ASSERT_EQ(symlink(Tree().c_str(), Out("link").c_str()), 0);
    ASSERT_EQ(mkfifo(Out("fifo").c_str(), 0600), 0);
    const std::string inTmp = "cd " + Out("") + " &&";
    const std::string inTree = "cd " + Tree() + " &&";
    const std::string refusal = "Error: Cannot write into the folders we are searching.";
    struct Case
    {
        std::string where, args;
        int status;
        std::string message;  // a part of what it prints
    };
    const std::vector<Case> cases = {
        {inTree, ". ../r1.csv", 0, "Found 2 duplicates."},
        {inTmp, "tree r2.csv", 0, "Found 2 duplicates."},
        {inTmp, "./tree/ ./r3.csv", 0, "Found 2 duplicates."},
        {"", Tree() + " " + Tree() + "10.csv", 0, "Found 2 duplicates."},
        {inTmp, "tree tree/r.csv", 1, refusal},
        {inTree, ". r.csv", 1, refusal},
        {inTmp, "tree link/r.csv", 1, refusal},
        {"", Tree() + " " + Out("empty/../tree/r.csv"), 1, refusal},
        {"", "'' " + Out("r.csv"), 1, "Error - START_FOLDER is empty."},
        {"", Tree() + " ''", 1, "Error - OUTPUT_FILE is empty."},
        {"", Tree() + " " + Out("empty"), 1, "Error - the output file is a folder:\n" + Out("empty")},
        {"", "--force " + Tree() + " " + Out("fifo"), 1, "Error - the output file is not a regular file:\n" + Out("fifo")},
    };
    for (const auto& c : cases)
    {
        int status = -1;
        // A run that opened the FIFO would wait for a reader for good.
        const std::string out = Cli(c.args, &status, c.where + " timeout 60");
        EXPECT_EQ(status, c.status) << c.where << " " << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.where << " " << c.args << "\n" << out;
    }
    for (const char* made : {"r1.csv", "r2.csv", "r3.csv"})
        EXPECT_TRUE(testfiles::Exists(Out(made))) << made;
    EXPECT_TRUE(testfiles::Exists(Tree() + "10.csv"));
    for (const char* refused : {"tree/r.csv", "r.csv"})
        EXPECT_FALSE(testfiles::Exists(Out(refused))) << refused;
}

TEST_F(CliTest, TwoRunsWritingOneOutputEachLeaveAWholeFile)
{
    // Two trees whose results differ in every line and take a while to write.
    for (int i = 0; i < 2000; ++i)
    {
        WriteFile(Out("one/f") + std::to_string(i), "x" + std::to_string(i % 1000));
        WriteFile(Out("two/g") + std::to_string(i), "y" + std::to_string(i % 1000));
    }
    int status = -1;
    Cli("-q " + Out("one") + " " + Out("one.csv"), &status);
    ASSERT_EQ(status, 0);
    Cli("-q " + Out("two") + " " + Out("two.csv"), &status);
    ASSERT_EQ(status, 0);
    const std::string one = testfiles::ReadFile(Out("one.csv"));
    const std::string two = testfiles::ReadFile(Out("two.csv"));

    for (int round = 0; round < 6; ++round)
    {
        const std::string out = Cli("-q --force " + Out("one") + " " + Out("r.csv") + " & " TWINLODE_CLI " -q --force " +
                                        Out("two") + " " + Out("r.csv") + "; wait",
                                    &status);
        const std::string result = testfiles::ReadFile(Out("r.csv"));
        EXPECT_TRUE(result == one || result == two) << "round " << round << ", " << result.size() << " bytes\n" << out;
    }
}
