// The walker is tested by the paths it yields: the whole sorted list, for one fixture
// tree walked with each set of options.
#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>

#include "engine/walk/DirectoryWalker.h"
#include "tests/engine/EngineFixture.h"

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

class DirectoryWalkerTest : public EngineTest, public testing::WithParamInterface<WalkCase>
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.cpp", ".h.txt", ".hidden/h.txt", "sub/c.txt", "sub/deeper/d.h",
                                 "sub/.x/e.txt", "code.cpp/inner.h", "caf\xE9.txt"})
            testfiles::WriteFile(Tree() + "/" + name, "bytes");
        testfiles::MakeDirs(Tree() + "/empty");
        ASSERT_EQ(symlink((Tree() + "/a.txt").c_str(), (Tree() + "/link-to-a.txt").c_str()), 0);
        ASSERT_EQ(symlink("sub", (Tree() + "/dirlink").c_str()), 0);
        ASSERT_EQ(symlink(".", (Tree() + "/sub/loop").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (Tree() + "/broken.txt").c_str()), 0);
        ASSERT_EQ(mkfifo((Tree() + "/fifo.txt").c_str(), 0644), 0);
    }

    // The paths below the tree that a walk yields, sorted.
    std::vector<std::string> Walked(const WalkCase& c)
    {
        DirectoryWalker walker(c.options, [] { return false; });
        FileEntries entries;
        const std::string pattern = c.pattern ? c.pattern : "";
        const std::uint64_t found = walker.Walk(
            Tree(),
            [&pattern](std::string_view name) {
                return pattern.empty() || wxMatchWild(pattern, FileNameFromBytes(name), false);
            },
            entries);
        EXPECT_EQ(found, entries.size());
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            const std::string path = entries.Path(i);
            EXPECT_EQ(path.rfind(Tree() + "/", 0), 0u) << path;
            paths.push_back(path.substr(Tree().size() + 1));
        }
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
} // namespace
