// SPDX-License-Identifier: MIT
// The draft of a result: a writer killed while it writes leaves nothing that lasts.
// Where the draft cannot be an unnamed file (here: /proc hidden in a child's own mount
// namespace, so that it cannot be linked), the next run into the folder removes what a
// killed writer left, and nothing else.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "engine/model/FileEntries.h"
#include "engine/report/StagedFile.h"
#include "tests/support/TestFiles.h"

namespace
{
// A writer in a child process: it makes the draft of `target`, writes part of it,
// says so, and waits for the word to finish and commit, unless it is killed first.
class Writer
{
public:
    Writer(const std::string& target, bool hideProc)
    {
        int toChild[2], fromChild[2];
        EXPECT_EQ(pipe(toChild), 0);
        EXPECT_EQ(pipe(fromChild), 0);
        m_pid = fork();
        if (m_pid == 0)
        {
            close(toChild[1]);
            close(fromChild[0]);
            Run(target, hideProc, toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_toChild = toChild[1];
        char said = 0;
        m_writing = read(fromChild[0], &said, 1) == 1 && said == 'w';
        close(fromChild[0]);
    }
    ~Writer()
    {
        if (m_pid > 0)
            Kill();
        close(m_toChild);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Whether the child has its draft and is writing it.
    bool Writing() const { return m_writing; }
    void Kill()
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // Lets it finish; true when it committed.
    bool Finish()
    {
        EXPECT_EQ(write(m_toChild, "c", 1), 1);
        int status = -1;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    [[noreturn]] static void Run(const std::string& target, bool hideProc, int words, int said)
    {
        // The mount stays in the child's namespace: the test's own /proc is untouched.
        if (hideProc && (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                         mount("none", "/proc", "tmpfs", 0, "size=4k") != 0))
            _exit(10);
        int status = 0;
        {
            StagedFile draft(FileNameFromBytes(target));
            std::FILE* file = draft.IsOk() ? std::fopen(FileNameToBytes(draft.Path()).c_str(), "w") : nullptr;
            if (!file || std::fputs("part", file) < 0 || std::fflush(file) != 0 || write(said, "w", 1) != 1)
                _exit(11);
            char word = 0;
            if (read(words, &word, 1) != 1 || std::fputs(" and the rest", file) < 0 || std::fclose(file) != 0)
                _exit(12);
            status = draft.Commit() ? 0 : 13;
        }
        _exit(status);
    }

    pid_t m_pid = -1;
    int m_toChild = -1;
    bool m_writing = false;
};

class StagedFileTest : public testing::Test
{
protected:
    testfiles::TempDir tmp;
    std::string Target() const { return tmp / "out/r.csv"; }
    std::vector<std::string> Beside() const { return testfiles::Listing(tmp / "out"); }
    void SetUp() override { testfiles::WriteFile(Target(), "old result"); }
};

bool CanHideProc() { return geteuid() == 0; }
} // namespace

TEST_F(StagedFileTest, AWriterKilledWhileWritingLeavesNothing)
{
    {
        Writer writer(Target(), false);
        ASSERT_TRUE(writer.Writing());
        EXPECT_EQ(Beside(), std::vector<std::string>{"r.csv"});
        writer.Kill();
    }
    EXPECT_EQ(Beside(), std::vector<std::string>{"r.csv"});
    EXPECT_EQ(testfiles::ReadFile(Target()), "old result");
}

TEST_F(StagedFileTest, AWriterThatFinishesReplacesTheTarget)
{
    for (const bool hideProc : {false, true})
    {
        if (hideProc && !CanHideProc())
            continue;
        Writer writer(Target(), hideProc);
        ASSERT_TRUE(writer.Writing()) << hideProc;
        EXPECT_TRUE(writer.Finish()) << hideProc;
        EXPECT_EQ(testfiles::ReadFile(Target()), "part and the rest") << hideProc;
        EXPECT_EQ(Beside(), std::vector<std::string>{"r.csv"}) << hideProc;
        testfiles::WriteFile(Target(), "old result");
    }
}

// A private folder left by a writer that was killed is removed by the next run into
// the folder, whichever way that run writes its own draft.
TEST_F(StagedFileTest, TheNextRunRemovesWhatAKilledWriterLeft)
{
    if (!CanHideProc())
        GTEST_SKIP() << "hiding /proc from a child needs root";
    {
        Writer writer(Target(), true);
        ASSERT_TRUE(writer.Writing());
        writer.Kill();
    }
    const std::vector<std::string> left = Beside();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rfind(".twinlode-", 0), 0u) << left[0];
    EXPECT_EQ(testfiles::Listing(tmp / "out/" + left[0]), std::vector<std::string>{"r.csv"});

    StagedFile next(FileNameFromBytes(Target()));
    ASSERT_TRUE(next.IsOk());
    EXPECT_EQ(Beside(), std::vector<std::string>{"r.csv"});
}

// The draft of a run still writing, and whatever else looks like a draft folder but is
// not one a killed writer left, are kept.
TEST_F(StagedFileTest, ALiveDraftAndLookalikesAreKept)
{
    if (!CanHideProc())
        GTEST_SKIP() << "hiding /proc from a child needs root";
    const std::string out = tmp / "out/";
    testfiles::WriteFile(out + ".twinlode-Two123/a", "x");
    testfiles::WriteFile(out + ".twinlode-Two123/b", "y");
    testfiles::MakeDirs(out + ".twinlode-Sub123/inner");
    testfiles::WriteFile(out + ".twinlode-short/r.csv", "x");
    testfiles::WriteFile(out + ".twinlode-File12", "x");
    testfiles::WriteFile(tmp / "elsewhere/r.csv", "x");
    ASSERT_EQ(symlink((tmp / "elsewhere").c_str(), (out + ".twinlode-Link12").c_str()), 0);
    Writer live(Target(), true);
    ASSERT_TRUE(live.Writing());
    // A killed writer's folder, emptied before it died or killed before it wrote.
    testfiles::MakeDirs(out + ".twinlode-Empty1");
    std::vector<std::string> before = Beside();
    ASSERT_EQ(before.size(), 8u);
    {
        StagedFile next(FileNameFromBytes(Target()));
        ASSERT_TRUE(next.IsOk());
        before.erase(std::find(before.begin(), before.end(), ".twinlode-Empty1"));
        EXPECT_EQ(Beside(), before);
    }
    EXPECT_EQ(testfiles::Listing(tmp / "elsewhere"), std::vector<std::string>{"r.csv"});
    EXPECT_TRUE(live.Finish());
    EXPECT_EQ(testfiles::ReadFile(Target()), "part and the rest");
}
