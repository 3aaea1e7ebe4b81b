// SPDX-License-Identifier: MIT
// A low limit on open descriptors loses nothing: folders and files that find no
// descriptor left are opened once others are closed, never reported as unreadable.
#include <sys/resource.h>
#include <sys/stat.h>

#include <set>

#include "engine/read/FolderHandles.h"
#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
class DescriptorLimitTest : public EngineTest
{
protected:
    // The paths below the tree that a walk yields, sorted; fails on any folder error.
    std::set<std::string> Walk(FileEntries& entries)
    {
        DirectoryWalker walker(WalkOptions{}, [] { return false; });
        const auto walked = walker.Walk(Tree(), entries);
        EXPECT_TRUE(walked.folderErrors.empty()) << walked.folderErrors.front().path;
        std::set<std::string> paths;
        for (std::size_t i = 0; i < entries.size(); ++i)
            paths.insert(entries.Path(i).substr(Tree().size() + 1));
        return paths;
    }
};

// Each level of a deep tree has a subfolder still to visit while the walk goes down
// the other: the walk would hold a handle per level.
TEST_F(DescriptorLimitTest, DeepTreeIsWalkedWhole)
{
    std::set<std::string> expected;
    std::string folder;
    for (int depth = 0; depth <= 60; ++depth)
    {
        for (const std::string& file : {folder + "f", folder + "s/f"})
        {
            WriteFile(Tree() + "/" + file, "x");
            expected.insert(file);
        }
        folder += "a/";
    }

    FileEntries entries;
    const testfiles::OpenFilesLimit limit(12);
    EXPECT_EQ(Walk(entries), expected);
}

// More folders than descriptors left: a thread's folder handles make room for the
// folder asked for, however large the cache was made.
TEST_F(DescriptorLimitTest, FolderHandlesFindEveryFolder)
{
    for (int k = 0; k < 150; ++k)
        WriteFile(Tree() + "/d" + std::to_string(k) + "/f", "x");
    FileEntries entries;
    ASSERT_EQ(Walk(entries).size(), 150u);

    FolderHandles folders(entries, FolderHandles::kMostSlots);
    const testfiles::OpenFilesLimit limit(8);
    for (const FileEntries::Entry& entry : entries.Entries())
    {
        struct stat st;
        EXPECT_TRUE(folders.Stat(entry, st)) << entries.FolderPath(entry.folder) << ": " << strerror(errno);
        EXPECT_TRUE(folders.Open(entry).fd.valid()) << entries.FolderPath(entry.folder) << ": " << strerror(errno);
    }
}

// A whole run, in a child process whose limit on open descriptors is low, finds the
// same groups as one without: a tree of hundreds of folders, duplicates spread over
// them, and groups of larger files with many copies (compared while all are open).
struct LimitCase
{
    const char* name;
    rlim_t soft;
    bool hardToo;  // else the hard limit stays as it is, and the program may raise its own
};

class RunUnderLimit : public DescriptorLimitTest, public testing::WithParamInterface<LimitCase>
{
};

TEST_P(RunUnderLimit, FindsTheSameGroups)
{
    std::vector<std::string> folders;
    for (int a = 0; a < 15; ++a)
    {
        folders.push_back("d" + std::to_string(a));
        for (int b = 0; b < 28; ++b)
            folders.push_back(folders[folders.size() - 1 - b] + "/e" + std::to_string(b));
    }
    ASSERT_EQ(folders.size(), 435u);
    unsigned next = 0;  // spreads the copies of a content over folders far apart
    const auto place = [&](const std::string& name, const std::string& bytes) {
        next = (next + 97) % folders.size();
        WriteFile(Tree() + "/" + folders[next] + "/" + name, bytes);
    };
    for (unsigned content = 0; content < 800; ++content)
    {
        const std::string bytes = RandomBytes(50 + content * 7 % 3000, content);
        for (unsigned copy = 0; copy < 2 + content % 3; ++copy)
            place("c" + std::to_string(content) + "-" + std::to_string(copy), bytes);
        place("u" + std::to_string(content), RandomBytes(50 + content * 7 % 3000, 10000 + content));
    }
    for (unsigned content = 0; content < 6; ++content)
    {
        const std::string bytes = RandomBytes(70000 + content * 1000, 20000 + content);
        for (unsigned copy = 0; copy < 40; ++copy)
            place("big" + std::to_string(content) + "-" + std::to_string(copy), bytes);
    }

    int status = -1;
    testfiles::RunCommand(TWINLODE_CLI " -q " + Tree() + " " + Out("free.csv") + " 2>&1", &status);
    ASSERT_EQ(status, 0);

    const LimitCase& c = GetParam();
    const std::string limit = std::to_string(c.soft) + ":" + (c.hardToo ? std::to_string(c.soft) : "");
    const std::string messages = testfiles::RunCommand(
        "prlimit --nofile=" + limit + " " TWINLODE_CLI " -q " + Tree() + " " + Out("low.csv") + " 2>&1", &status);
    EXPECT_EQ(status, 0) << messages;
    EXPECT_EQ(messages.find("not Readable"), std::string::npos) << messages;
    EXPECT_TRUE(testfiles::ReadFile(Out("low.csv")) == testfiles::ReadFile(Out("free.csv")));
}

INSTANTIATE_TEST_SUITE_P(Limits, RunUnderLimit,
                         testing::Values(LimitCase{"Hard128", 128, true}, LimitCase{"Soft128", 128, false},
                                         LimitCase{"Hard32", 32, true}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });
} // namespace
