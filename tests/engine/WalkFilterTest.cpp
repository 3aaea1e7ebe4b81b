// SPDX-License-Identifier: MIT
// The walk's filters: exclude globs by name and by relative path, and staying on one
// file system. Asserted as the whole sorted list of paths each case collects.
#include <memory>

#include <sys/stat.h>

#include "engine/model/BytePath.h"
#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"

using testfiles::WriteFile;

namespace
{
class WalkFilterTest : public enginetest::EngineTest
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.bak", "keep/c.txt", "keep/d.bak", "build/e.txt", "build/sub/f.txt",
                                 "src/build/g.txt", "src/x.o", "src/deep/y.o", ".git/h.txt", "[x].txt"})
            WriteFile(Tree() + "/" + name, "bytes");
    }

    // The paths collected under Tree(), relative to it and sorted; `polls` counts the
    // entries the walk read (it polls for cancel once per entry).
    std::vector<std::string> Collect(WalkOptions options, int* polls = nullptr, const std::string& start = "")
    {
        const std::string root = start.empty() ? Tree() : start;
        int count = 0;
        DirectoryWalker walker(std::move(options), [&count] { return ++count < 0; });
        FileEntries entries;
        const std::uint64_t found = walker.Walk(root, entries).found;
        EXPECT_EQ(found, entries.size());  // only collected files count as searched
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < entries.size(); ++i)
            paths.push_back(std::string(BytePath::PartBelow(entries.Path(i), root)));
        std::sort(paths.begin(), paths.end());
        if (polls)
            *polls = count;
        return paths;
    }
};

} // namespace

TEST_F(WalkFilterTest, ExcludeGlobsLeaveOutFilesAndWholeFolders)
{
    const std::vector<std::string> all = {".git/h.txt",  "[x].txt", "a.txt",      "b.bak",   "build/e.txt",
                                          "build/sub/f.txt", "keep/c.txt", "keep/d.bak", "src/build/g.txt",
                                          "src/deep/y.o",    "src/x.o"};
    const auto without = [&all](std::vector<std::string> gone) {
        std::vector<std::string> kept;
        for (const auto& path : all)
            if (std::find(gone.begin(), gone.end(), path) == gone.end())
                kept.push_back(path);
        return kept;
    };
    struct Case
    {
        std::vector<std::string> excludes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{}, all},
        {{"*.bak"}, without({"b.bak", "keep/d.bak"})},
        {{"*.bak", "*.o"}, without({"b.bak", "keep/d.bak", "src/x.o", "src/deep/y.o"})},
        // A folder name is left out wherever it is, with everything below it.
        {{"build"}, without({"build/e.txt", "build/sub/f.txt", "src/build/g.txt"})},
        {{"bui*"}, without({"build/e.txt", "build/sub/f.txt", "src/build/g.txt"})},
        {{".git"}, without({".git/h.txt"})},
        {{"?.txt"}, without({"a.txt", "keep/c.txt", "build/e.txt", "build/sub/f.txt", "src/build/g.txt", ".git/h.txt"})},
        {{"[ab].*"}, without({"a.txt", "b.bak"})},
        {{"\\[x\\].txt"}, without({"[x].txt"})},
        {{"*"}, {}},
        {{"h.txt", "nothing-matches"}, without({".git/h.txt"})},
        // With a '/', the glob is the path from the start folder, and '*' stays in one name.
        {{"build/*"}, without({"build/e.txt", "build/sub/f.txt"})},
        {{"src/build"}, without({"src/build/g.txt"})},
        {{"src/*.o"}, without({"src/x.o"})},
        {{"*/*.o"}, without({"src/x.o"})},
        {{"*/*/*.o"}, without({"src/deep/y.o"})},
        {{"keep/c.txt"}, without({"keep/c.txt"})},
        {{"build/sub"}, without({"build/sub/f.txt"})},
        {{"/build", "./build", "e.txt/"}, all},  // nothing relative starts with '/' or "./"
    };
    for (const auto& c : cases)
    {
        WalkOptions options;
        options.excludes = c.excludes;
        EXPECT_EQ(Collect(options), c.expected) << testing::PrintToString(c.excludes);
    }
}

TEST_F(WalkFilterTest, ExcludesCombineWithTheOtherOptions)
{
    WalkOptions options;
    options.excludes = {"*.bak"};
    options.includeHidden = false;
    options.searchSubFolders = false;
    EXPECT_EQ(Collect(options), (std::vector<std::string>{"[x].txt", "a.txt"}));

    // A start folder given with a trailing separator gives the same relative paths.
    options = WalkOptions();
    options.excludes = {"src/*"};
    EXPECT_EQ(Collect(options, nullptr, Tree() + "//"),
              (std::vector<std::string>{".git/h.txt", "[x].txt", "a.txt", "b.bak", "build/e.txt", "build/sub/f.txt",
                                        "keep/c.txt", "keep/d.bak"}));
}

TEST_F(WalkFilterTest, AnExcludedFolderIsNotRead)
{
    // The walk reads as many entries with a full excluded folder as with an empty one.
    WalkOptions options;
    options.excludes = {"big"};
    testfiles::MakeDirs(Tree() + "/big");
    int emptyPolls = 0;
    const auto expected = Collect(options, &emptyPolls);
    for (int k = 0; k < 50; ++k)
        WriteFile(Tree() + "/big/sub/f" + std::to_string(k), "x");
    int fullPolls = 0;
    EXPECT_EQ(Collect(options, &fullPolls), expected);
    EXPECT_EQ(fullPolls, emptyPolls);
}

TEST_F(WalkFilterTest, OneFileSystemDoesNotEnterOtherMounts)
{
    testfiles::TmpfsMount mounted(Tree() + "/keep/mnt");
    if (!mounted.Mounted())
        GTEST_SKIP() << "this process may not mount a tmpfs";
    WriteFile(Tree() + "/keep/mnt/m.txt", "bytes");
    WriteFile(Tree() + "/keep/mnt/deeper/n.txt", "bytes");

    WalkOptions options;
    options.excludes = {"*.bak", "build", "src", ".git", "[[]*"};
    EXPECT_EQ(Collect(options),
              (std::vector<std::string>{"a.txt", "keep/c.txt", "keep/mnt/deeper/n.txt", "keep/mnt/m.txt"}));
    options.oneFileSystem = true;
    EXPECT_EQ(Collect(options), (std::vector<std::string>{"a.txt", "keep/c.txt"}));
    // Started inside the mount, the mount is the file system to stay on.
    EXPECT_EQ(Collect(options, nullptr, Tree() + "/keep/mnt"), (std::vector<std::string>{"deeper/n.txt", "m.txt"}));
}
