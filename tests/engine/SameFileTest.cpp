// SPDX-License-Identifier: MIT
// One file reached by several paths (hard links, a folder mounted twice) is one file:
// it is never reported as its own copy, and only its first path in the list is kept.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine/EngineFixture.h"
#include "tests/support/Privileges.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
class SameFileTest : public EngineTest
{
};

// The lines of a CSV result that list files (after the two header lines).
std::vector<std::string> Rows(const std::string& csv)
{
    std::vector<std::string> rows;
    for (const auto& line : testfiles::Lines(csv))
        if (line.size() > 64 && line[64] == ',')
            rows.push_back(line.substr(76));
    return rows;
}
} // namespace

TEST_F(SameFileTest, HardLinksAreOneFile)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> copies;  // real copies of "a"
        std::uint64_t searched, duplicates;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"link and copy", {"a-copy"}, 3, 2, {"\"a\"", "\"a-copy\""}},
        {"lone linked pair", {}, 2, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        testfiles::TempDir tree;
        WriteFile(tree / "a", "same bytes");
        ASSERT_EQ(link((tree / "a").c_str(), (tree / "a-link").c_str()), 0);
        for (const auto& copy : c.copies)
            WriteFile(tree / copy, "same bytes");

        const std::string output = Out(c.name + ".csv");
        const auto result = testfiles::RunJob(testfiles::JobFor(tree.Path(), output));
        EXPECT_TRUE(testfiles::IsSummary(result.outcome, c.searched, c.duplicates));
        if (c.rows.empty())
        {
            EXPECT_FALSE(testfiles::Exists(output));
            continue;
        }
        std::vector<std::string> expected;
        for (const auto& row : c.rows)
            expected.push_back("\"" + tree.Path() + "\"," + row);
        EXPECT_EQ(Rows(testfiles::ReadFile(output)), expected);
    }
}

// A bind mount needs root and a mount namespace of its own.
TEST_F(SameFileTest, FolderMountedTwiceIsOneFolder)
{
    if (!testfiles::CanUnshareMounts())
        GTEST_SKIP() << "needs root and unshare -m";
    WriteFile(Tree() + "/x/f", "same bytes");
    WriteFile(Tree() + "/z/f", "same bytes");
    testfiles::MakeDirs(Tree() + "/y");

    int status = -1;
    const std::string out = testfiles::RunCommand(
        "unshare -m sh -c 'mount --make-rprivate / && mount --bind " + Tree() + "/x " + Tree() + "/y && " +
            TWINLODE_CLI " --quiet " + Tree() + " " + Out("r.csv") + "' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "Searched 3 Files.\nFound 2 duplicates.\n");
    const std::vector<std::string> expected = {"\"" + Tree() + "/x\",\"f\"", "\"" + Tree() + "/z\",\"f\""};
    EXPECT_EQ(Rows(testfiles::ReadFile(Out("r.csv"))), expected);
}
