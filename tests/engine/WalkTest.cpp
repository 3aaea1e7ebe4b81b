// SPDX-License-Identifier: MIT
// What a run collects: regular files only, links never followed, each path once,
// names that are not UTF-8 still found and shown readably.
#include <set>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/engine/EngineFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
// The paths listed in a plain-text result (lines that are neither header nor checksum).
std::multiset<std::string> ResultPaths(const std::string& text, const std::string& root)
{
    std::multiset<std::string> paths;
    for (const auto& line : testfiles::Lines(text))
        if (line.rfind(root + "/", 0) == 0)
            paths.insert(line.substr(root.size() + 1));
    return paths;
}

class WalkTest : public EngineTest
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.txt", "sub/c.txt", ".hidden/h.txt", ".h.txt"})
            WriteFile(Tree() + "/" + name, "same bytes");
        ASSERT_NO_FATAL_FAILURE(MakeLinksAndFifo(Tree()));
        MakeSocket(Tree() + "/socket");
    }

    static void MakeSocket(const std::string& path)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }

    testfiles::RunResult RunWith(bool subFolders, bool hidden, const std::string& filespec = "")
    {
        SearchJob job = testfiles::JobFor(Tree(), Out("r.txt"));
        job.searchSubFolders = subFolders;
        job.includeHidden = hidden;
        job.useFilespec = !filespec.empty();
        job.filespec = wxString::FromUTF8(filespec);
        return testfiles::RunJob(job);
    }
};
} // namespace

TEST_F(WalkTest, RegularFilesOnlyAndOptionsRespected)
{
    struct Case
    {
        bool subFolders, hidden;
        std::string filespec;
        std::multiset<std::string> expected;
    };
    const std::vector<Case> cases = {
        {true, true, "", {"a.txt", "b.txt", "sub/c.txt", ".hidden/h.txt", ".h.txt"}},
        {true, false, "", {"a.txt", "b.txt", "sub/c.txt"}},
        {false, true, "", {"a.txt", "b.txt", ".h.txt"}},
        {false, false, "", {"a.txt", "b.txt"}},
        // a.txt matches both pieces and is still collected, counted and listed once.
        {true, true, "*.txt;a*", {"a.txt", "b.txt", "sub/c.txt", ".hidden/h.txt", ".h.txt"}},
        {true, true, "a*;*.txt;a*", {"a.txt", "b.txt", "sub/c.txt", ".hidden/h.txt", ".h.txt"}},
        {true, true, "b*;c*", {"b.txt", "sub/c.txt"}},
        // An empty piece collects every file.
        {true, true, "*.cpp;;*.h", {"a.txt", "b.txt", "sub/c.txt", ".hidden/h.txt", ".h.txt"}},
        {true, true, ";*.cpp", {"a.txt", "b.txt", "sub/c.txt", ".hidden/h.txt", ".h.txt"}},
        {true, true, "\"\"", {"a.txt", "b.txt", "sub/c.txt", ".hidden/h.txt", ".h.txt"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.filespec + (c.subFolders ? " sub" : "") + (c.hidden ? " hidden" : ""));
        const auto result = RunWith(c.subFolders, c.hidden, c.filespec);
        EXPECT_TRUE(testfiles::IsSummary(result.outcome, c.expected.size(), c.expected.size()));
        EXPECT_EQ(ResultPaths(testfiles::ReadFile(Out("r.txt")), Tree()), c.expected);
    }
}

TEST_F(WalkTest, NamesThatAreNotUtf8AreFoundAndShownReadably)
{
    testfiles::TempDir other;
    WriteFile(other / "bad\xff.txt", "twin");
    WriteFile(other / "dir\xfe/x.txt", "twin");
    const auto result = testfiles::RunJob(testfiles::JobFor(other.Path(), Out("r.csv")));

    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 2, 2));
    const std::string csv = testfiles::ReadFile(Out("r.csv"));
    EXPECT_NE(csv.find("\"" + other.Path() + "\",\"bad\\xFF.txt\""), std::string::npos) << csv;
    EXPECT_NE(csv.find("\"" + other.Path() + "/dir\\xFE\",\"x.txt\""), std::string::npos) << csv;
}

TEST_F(WalkTest, HugeSizesAreComparedExactly)
{
    // Two sparse files whose sizes share their first ten digits: different sizes,
    // so neither may be read or reported.
    testfiles::TempDir other;
    for (const auto& [name, size] : {std::pair{"big1", 10000000001LL}, std::pair{"big2", 10000000002LL}})
    {
        WriteFile(other / name, "");
        ASSERT_EQ(truncate((other / name).c_str(), size), 0);
    }
    const auto result = testfiles::RunJob(testfiles::JobFor(other.Path(), Out("r.csv")));
    EXPECT_TRUE(testfiles::IsSummary(result.outcome, 2, 0));
}

TEST_F(WalkTest, StartFolderWithTrailingSeparatorsGivesTheSameResult)
{
    WriteFile(Tree() + "/sub/deeper/d.txt", "same bytes");
    WriteFile(Tree() + "/sub-x.txt", "same bytes");  // '-' sorts before '/'
    for (const std::string ext : {"csv", "txt"})
    {
        std::string expected;
        for (const std::string spelling : {"", "/", "//"})
        {
            SCOPED_TRACE(ext + " '" + spelling + "'");
            const std::string output = Out("r" + std::string(spelling.size(), '-') + "." + ext);
            const auto result = testfiles::RunJob(testfiles::JobFor(Tree() + spelling, output));
            EXPECT_TRUE(testfiles::IsSummary(result.outcome, 7, 7));
            const std::string bytes = testfiles::ReadFile(output);
            EXPECT_EQ(bytes.find("//"), std::string::npos) << bytes;
            if (spelling.empty())
                expected = bytes;
            else
                EXPECT_EQ(bytes, expected);
        }
    }
}

TEST_F(WalkTest, StartFolderThatIsALinkLoopIsReported)
{
    const std::string loop = Out("loop");
    ASSERT_EQ(symlink("loop", loop.c_str()), 0);
    const auto result = testfiles::RunJob(testfiles::JobFor(loop, Out("r.csv")));
    EXPECT_EQ(result.outcome.kind, RunOutcome::Kind::Failed);
    EXPECT_EQ(testfiles::LoggedErrors(result.outcome),
              (std::vector<std::string>{
                  "Cannot enumerate files in directory '" + loop + "' (error 40: Too many levels of symbolic links)",
                  "No Files Found."}));
}

namespace
{
// A tree whose names each piece of a file specification below picks apart: one content
// under most names, and a second one behind two names of one file (hard links) and a
// copy of it, so that which of the two names a result lists shows the order in which
// they were collected.
class FileSpecTest : public EngineTest
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.cpp", "b.h", "c;d.txt", "e.cpp.h", "sub/f.cpp"})
            WriteFile(Tree() + "/" + name, "same bytes");
        WriteFile(Tree() + "/one.a", "other bytes");
        ASSERT_EQ(link((Tree() + "/one.a").c_str(), (Tree() + "/two.b").c_str()), 0);
        WriteFile(Tree() + "/three.b", "other bytes");
    }

    testfiles::RunResult RunWith(const std::string& filespec)
    {
        SearchJob job = testfiles::JobFor(Tree(), Out("r.txt"));
        job.useFilespec = true;
        job.filespec = wxString::FromUTF8(filespec);
        return testfiles::RunJob(job);
    }
};
} // namespace

TEST_F(FileSpecTest, EachFileOnceKeepingTheFirstPiecesName)
{
    struct Case
    {
        std::string filespec;
        int searched;
        std::multiset<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"*.cpp", 2, {"a.cpp", "sub/f.cpp"}},
        {"*.cpp;*.h", 4, {"a.cpp", "b.h", "e.cpp.h", "sub/f.cpp"}},
        // e.cpp.h matches both pieces.
        {"*.cpp*;*.h", 4, {"a.cpp", "b.h", "e.cpp.h", "sub/f.cpp"}},
        {"*.h;*.cpp*;*.h", 4, {"a.cpp", "b.h", "e.cpp.h", "sub/f.cpp"}},
        {"\"c;d*\";*.cpp", 3, {"a.cpp", "c;d.txt", "sub/f.cpp"}},
        {"\"c;d*", 1, {}},
        // Of the two names of one file, the one collected first stands for it: the name
        // of the earlier piece, else the one met first.
        {"*.a;*.b", 3, {"one.a", "three.b"}},
        {"*.b;*.a", 3, {"three.b", "two.b"}},
        {"t*;o*", 3, {"three.b", "two.b"}},
        {"*.cpp;;*.h", 8, {"a.cpp", "b.h", "c;d.txt", "e.cpp.h", "sub/f.cpp", "one.a", "three.b"}},
        {"*.b;;*.h", 8, {"a.cpp", "b.h", "c;d.txt", "e.cpp.h", "sub/f.cpp", "three.b", "two.b"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.filespec);
        const auto result = RunWith(c.filespec);
        EXPECT_TRUE(testfiles::IsSummary(result.outcome, c.searched, c.expected.size()));
        const std::string text = c.expected.empty() ? "" : testfiles::ReadFile(Out("r.txt"));
        EXPECT_EQ(ResultPaths(text, Tree()), c.expected);
    }
}

// The tree is listed once whatever the number of pieces: as often, folder by folder, as
// for one piece.
TEST_F(FileSpecTest, TreeIsListedOnceForAllPieces)
{
    if (testfiles::RunCommand("strace -o /dev/null true 2>&1") != "")
        GTEST_SKIP() << "strace cannot trace here";
    const auto listings = [this](const std::string& filespec) {
        const std::string trace = Out("trace.txt");
        int status = -1;
        testfiles::RunCommand("strace -f -y -e trace=getdents64 -o '" + trace + "' " TWINLODE_CLI
                              " --quiet --force --filespec '" + filespec + "' '" + Tree() + "' '" + Out("r.csv") + "'",
                              &status);
        EXPECT_EQ(status, 0) << filespec;
        // Each listing call shows the folder it reads: "getdents64(5</path>, ...".
        std::multiset<std::string> folders;
        for (const auto& line : testfiles::Lines(testfiles::ReadFile(trace)))
        {
            const std::size_t open = line.find("getdents64(");
            const std::size_t begin = line.find('<', open);
            const std::size_t end = line.find(">,", begin);
            if (open != std::string::npos && begin != std::string::npos && end != std::string::npos)
            {
                const std::string folder = line.substr(begin + 1, end - begin - 1);
                if (folder.rfind(Tree(), 0) == 0)
                    folders.insert(folder);
            }
        }
        return folders;
    };
    const auto once = listings("*");
    EXPECT_EQ(once.count(Tree()), 2u);  // the names, then the end
    EXPECT_EQ(once.count(Tree() + "/sub"), 2u);
    for (const std::string filespec : {"*.cpp;*.h", "*.cpp;*.h;*.a;*.b", "*.cpp;;*.h"})
        EXPECT_EQ(listings(filespec), once) << filespec;
}
