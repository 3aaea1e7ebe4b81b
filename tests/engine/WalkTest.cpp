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
        ASSERT_EQ(symlink((Tree() + "/a.txt").c_str(), (Tree() + "/link-to-a").c_str()), 0);
        ASSERT_EQ(symlink(".", (Tree() + "/sub/loop").c_str()), 0);  // like /usr/bin/X11
        ASSERT_EQ(symlink("sub", (Tree() + "/dirlink").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (Tree() + "/broken").c_str()), 0);
        ASSERT_EQ(mkfifo((Tree() + "/fifo").c_str(), 0644), 0);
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
        testfiles::Job job;
        job.startFolder = Tree();
        job.outputFile = Out("r.txt");
        job.searchSubFolders = subFolders;
        job.includeHidden = hidden;
        job.useFilespec = !filespec.empty();
        job.filespec = filespec;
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
        const auto n = std::to_string(c.expected.size());
        EXPECT_EQ(Utf8(result.finalMessage), "Searched " + n + " Files.\nFound " + n + " duplicates.");
        EXPECT_EQ(ResultPaths(testfiles::ReadFile(Out("r.txt")), Tree()), c.expected);
    }
}

TEST_F(WalkTest, NamesThatAreNotUtf8AreFoundAndShownReadably)
{
    testfiles::TempDir other;
    WriteFile(other / "bad\xff.txt", "twin");
    WriteFile(other / "dir\xfe/x.txt", "twin");
    testfiles::Job job;
    job.startFolder = other.Path();
    job.outputFile = Out("r.csv");
    const auto result = testfiles::RunJob(job);

    EXPECT_EQ(Utf8(result.finalMessage), "Searched 2 Files.\nFound 2 duplicates.");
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
    testfiles::Job job;
    job.startFolder = other.Path();
    job.outputFile = Out("r.csv");
    const auto result = testfiles::RunJob(job);
    EXPECT_EQ(Utf8(result.finalMessage), "Searched 2 Files.\nFound 0 duplicates.");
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
            testfiles::Job job;
            job.startFolder = Tree() + spelling;
            job.outputFile = Out("r" + std::string(spelling.size(), '-') + "." + ext);
            const auto result = testfiles::RunJob(job);
            EXPECT_EQ(Utf8(result.finalMessage), "Searched 7 Files.\nFound 7 duplicates.");
            const std::string bytes = testfiles::ReadFile(job.outputFile);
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
    testfiles::Job job;
    job.startFolder = loop;
    job.outputFile = Out("r.csv");
    const std::string message = Utf8(testfiles::RunJob(job).finalMessage);
    EXPECT_NE(message.find("Error: Cannot enumerate files in directory '" + loop +
                           "' (error 40: Too many levels of symbolic links)\n"),
              std::string::npos) << message;
    EXPECT_NE(message.find("Error: No Files Found.\n"), std::string::npos) << message;
}
