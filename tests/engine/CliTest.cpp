// The command-line front end: exit statuses, refusals, and locale independence.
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

TEST_F(CliTest, CtrlCCancelsTheRun)
{
    // Two large sparse files of one size: they cost no disk, and hashing them takes
    // long enough to be interrupted half-way.
    testfiles::TempDir big;
    for (const char* name : {"/a", "/b"})
    {
        WriteFile(big.Path() + name, "");
        ASSERT_EQ(truncate((big.Path() + name).c_str(), 40LL << 30), 0);
    }
    int status = -1;
    const std::string out = testfiles::RunCommand(
        "python3 " TWINLODE_TEST_DIR "/interrupt_cli.py " TWINLODE_CLI " " + big.Path() + " " + Out("r.csv"), &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "130\nSearch Cancelled.\n");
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
