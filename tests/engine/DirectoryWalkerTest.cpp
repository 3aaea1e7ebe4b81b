// SPDX-License-Identifier: MIT
// The walker is tested by the paths it yields: the whole list, for one fixture tree
// walked with each set of options.
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/LogCapture.h"

using namespace enginetest;

namespace
{
struct WalkCase
{
    const char* name;
    WalkOptions options;
    const char* pattern;  // nullptr: every file
    std::vector<std::string> expected;
};

class WalkerTree : public EngineTest
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.cpp", ".h.txt", ".hidden/h.txt", "sub/c.txt", "sub/deeper/d.h",
                                 "sub/.x/e.txt", "code.cpp/inner.h", "caf\xE9.txt"})
            testfiles::WriteFile(Tree() + "/" + name, "bytes");
        testfiles::MakeDirs(Tree() + "/empty");
        ASSERT_NO_FATAL_FAILURE(MakeLinksAndFifo(Tree(), ".txt"));
    }

    // The paths below the tree that a walk yields, in the order listed.
    std::vector<std::string> Walked(WalkOptions options)
    {
        DirectoryWalker walker(std::move(options), [] { return false; });
        FileEntries entries;
        const DirectoryWalker::Result walked = walker.Walk(Tree(), entries);
        EXPECT_EQ(walked.found, entries.size());
        EXPECT_TRUE(walked.folderErrors.empty());
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            const std::string path = entries.Path(i);
            EXPECT_EQ(path.rfind(Tree() + "/", 0), 0u) << path;
            paths.push_back(path.substr(Tree().size() + 1));
        }
        return paths;
    }
};

class DirectoryWalkerTest : public WalkerTree, public testing::WithParamInterface<WalkCase>
{
protected:
    std::vector<std::string> Walked(const WalkCase& c)
    {
        WalkOptions options = c.options;
        if (c.pattern)
            options.patterns = {c.pattern};
        std::vector<std::string> paths = WalkerTree::Walked(options);
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_P(DirectoryWalkerTest, YieldsThesePaths)
{
    const WalkCase& c = GetParam();
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Walked(c), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Options, DirectoryWalkerTest,
    testing::Values(
        WalkCase{"Everything",
                 {true, true},
                 nullptr,
                 {"a.txt", "b.cpp", ".h.txt", ".hidden/h.txt", "sub/c.txt", "sub/deeper/d.h", "sub/.x/e.txt",
                  "code.cpp/inner.h", "caf\xE9.txt"}},
        WalkCase{"NoHidden",
                 {true, false},
                 nullptr,
                 {"a.txt", "b.cpp", "sub/c.txt", "sub/deeper/d.h", "code.cpp/inner.h", "caf\xE9.txt"}},
        WalkCase{"NoSubFolders", {false, true}, nullptr, {"a.txt", "b.cpp", ".h.txt", "caf\xE9.txt"}},
        WalkCase{"NoSubFoldersNoHidden", {false, false}, nullptr, {"a.txt", "b.cpp", "caf\xE9.txt"}},
        // Patterns select files by name; folders are entered whatever their names.
        WalkCase{"PatternH", {true, true}, "*.h", {"sub/deeper/d.h", "code.cpp/inner.h"}},
        WalkCase{"PatternCpp", {true, true}, "*.cpp", {"b.cpp"}},
        WalkCase{"PatternTxtNoHidden", {true, false}, "*.txt", {"a.txt", "sub/c.txt", "caf\xE9.txt"}},
        WalkCase{"PatternTxtNoSubFolders", {false, true}, "*.txt", {"a.txt", ".h.txt", "caf\xE9.txt"}}),
    [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// With several patterns the tree is walked once: a file is listed once, by the first
// pattern its name matches, and the files are listed pattern by pattern, each
// pattern's in walk order (byte order, a folder's files before its subfolders).
TEST_F(WalkerTree, ListsFilesByTheFirstPatternTheyMatch)
{
    const std::vector<std::string> all = {".h.txt",     "a.txt",  "b.cpp",     "caf\xE9.txt",   ".hidden/h.txt",
                                          "code.cpp/inner.h", "sub/c.txt", "sub/.x/e.txt", "sub/deeper/d.h"};
    const std::vector<std::pair<std::vector<wxString>, std::vector<std::string>>> cases = {
        {{"*.cpp", "*.h"}, {"b.cpp", "code.cpp/inner.h", "sub/deeper/d.h"}},
        {{"*.h", "*.cpp"}, {"code.cpp/inner.h", "sub/deeper/d.h", "b.cpp"}},
        {{"*.h", "*.h"}, {"code.cpp/inner.h", "sub/deeper/d.h"}},
        {{"?.*", "*.txt"},
         {"a.txt", "b.cpp", ".hidden/h.txt", "sub/c.txt", "sub/.x/e.txt", "sub/deeper/d.h", ".h.txt", "caf\xE9.txt"}},
        {{"*.txt", "?.*"},
         {".h.txt", "a.txt", "caf\xE9.txt", ".hidden/h.txt", "sub/c.txt", "sub/.x/e.txt", "b.cpp", "sub/deeper/d.h"}},
        {{"nothing", ""}, all},
        {{"", "*.cpp"}, all},
        {{}, all},
    };
    for (const auto& [patterns, expected] : cases)
    {
        WalkOptions options;
        options.patterns = patterns;
        EXPECT_EQ(Walked(options), expected) << testing::PrintToString(std::vector<std::string>(
            patterns.begin(), patterns.end()));
    }
}

// A start folder that cannot be opened is the walk's result, not a message: the run
// says it, once.
TEST_F(WalkerTree, ReturnsWhatItCouldNotOpenAndLogsNothing)
{
    const std::string loop = Out("loop");
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    const std::vector<std::pair<std::string, int>> cases = {
        {Out("missing"), ENOENT}, {Tree() + "/a.txt", ENOTDIR}, {loop, ELOOP}};
    for (const auto& [start, error] : cases)
    {
        testsupport::LogCapture log;
        DirectoryWalker walker({}, [] { return false; });
        FileEntries entries;
        const DirectoryWalker::Result walked = walker.Walk(start, entries);
        EXPECT_EQ(walked.found, 0u);
        ASSERT_EQ(walked.folderErrors.size(), 1u) << start;
        EXPECT_EQ(walked.folderErrors[0].path, start);
        EXPECT_EQ(walked.folderErrors[0].error, error) << start;
        EXPECT_TRUE(log.Records().empty()) << start;
    }
}
} // namespace
