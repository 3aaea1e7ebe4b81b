// SPDX-License-Identifier: MIT
// Each act of the clean-up on each kind of file system, made and mounted by the test:
// the act is done with its proof, or the copy is left alone with one line that names
// what the file system lacks.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/engine/CleanUpFixture.h"
#include "tests/support/MountedFileSystem.h"

using namespace enginetest;
using testfiles::MountedFileSystem;
using Kind = testfiles::MountedFileSystem::Kind;

namespace
{
constexpr std::uint64_t kSize = 3 << 20;  // more than an inline extent, in more than one piece

bool SameTimes(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class CleanUpFileSystemTest : public CleanUpTest
{
protected:
    // A tree on a fresh file system of `kind`: ref/k and copies/c, equal; empty when it
    // cannot be mounted here (the reason printed).
    std::string TreeOn(Kind kind, std::unique_ptr<MountedFileSystem>& mounted, int n)
    {
        const std::string at = Out(std::string(MountedFileSystem::Name(kind)) + std::to_string(n));
        mounted = std::make_unique<MountedFileSystem>(kind, at, at + "-scratch");
        if (!mounted->Unavailable().empty())
        {
            std::printf("%s not mounted: %s\n", MountedFileSystem::Name(kind), mounted->Unavailable().c_str());
            return "";
        }
        testfiles::MakeFileOfSize(at + "/tree/ref/k", kSize, 7);
        testfiles::MakeFileOfSize(at + "/tree/copies/c", kSize, 7);
        return at + "/tree";
    }
};
} // namespace

// The line each act gives on each file system: the record of the act, or why not.
TEST_F(CleanUpFileSystemTest, EachActOnEachFileSystemActsOrSaysWhatItLacks)
{
    struct Row
    {
        Kind kind;
        const char* act;
        std::string line;  // "" : acted on, its record line on stdout
    };
    const std::string writers = "this file system cannot tell of writes made elsewhere (fuse); nothing was ";
    const std::string cannotShare = "this file system cannot share storage between files (";
    const std::vector<Row> rows = {
        {Kind::Ext4, "--trash", ""},
        {Kind::Ext4, "--hardlink", ""},
        {Kind::Ext4, "--dedupe", cannotShare + "ext4); nothing was shared"},
        {Kind::Btrfs, "--trash", ""},
        {Kind::Btrfs, "--hardlink", ""},
        {Kind::Btrfs, "--dedupe", ""},
        {Kind::Xfs, "--trash", ""},
        {Kind::Xfs, "--hardlink", ""},
        {Kind::Xfs, "--dedupe", ""},
        {Kind::Tmpfs, "--trash", ""},
        {Kind::Tmpfs, "--hardlink", ""},
        {Kind::Tmpfs, "--dedupe", cannotShare + "tmpfs); nothing was shared"},
        {Kind::Overlay, "--trash", ""},
        {Kind::Overlay, "--hardlink", ""},
        {Kind::Overlay, "--dedupe", cannotShare + "overlay); nothing was shared"},
        {Kind::Fuse, "--trash", writers + "moved"},
        {Kind::Fuse, "--hardlink", writers + "linked"},
        {Kind::Fuse, "--dedupe", writers + "shared"},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        const std::string name = std::string(MountedFileSystem::Name(row.kind)) + " " + row.act;
        SCOPED_TRACE(name);
        std::unique_ptr<MountedFileSystem> mounted;
        const std::string tree = TreeOn(row.kind, mounted, ++n);
        if (tree.empty())
            continue;
        const std::string report = Report(tree);
        const std::string c = tree + "/copies/c", k = tree + "/ref/k";
        const struct stat before = Lstat(c);
        const std::string act = row.act;
        // The dry run says what the real run does.
        const Streams dry = Cli(act + " '" + report + "' --dry-run");
        const Streams run = Cli(act + " '" + report + "'");
        const bool acted = row.line.empty();
        EXPECT_EQ(dry.status, acted ? 0 : 3) << dry.err;
        EXPECT_EQ(run.status, acted ? 0 : 3) << run.err;
        const std::string kept = act == "--trash" ? " (kept " + k + ")" : (act == "--hardlink" ? " to " : " with ") + k;
        const std::string done = act == "--trash" ? "trashed " : act == "--hardlink" ? "linked " : "shared ";
        if (acted)
        {
            // A dry run of --trash may first say which trash it would make.
            EXPECT_NE(dry.out.find(act.substr(2) + " " + c + " (keeps " + k + ")\n"), std::string::npos) << dry.out;
            EXPECT_EQ(run.out.substr(0, run.out.find('\n')), done + c + kept);
        }
        else
        {
            EXPECT_EQ(dry.err, c + ": " + row.line + "\n");
            EXPECT_EQ(run.err, c + ": " + row.line + "\n0 copies, 0 B; 1 left alone\n");
        }
        const bool stays = !acted || act == "--dedupe";
        EXPECT_EQ(access(c.c_str(), F_OK) == 0, stays || act == "--hardlink");
        EXPECT_EQ(testfiles::ReadFile(k), testfiles::RandomBytes(kSize, 7));
        if (act == "--hardlink")
        {
            EXPECT_EQ(Lstat(c).st_ino == Lstat(k).st_ino, acted);
        }
        if (stays)
        {
            // The copy is the file it was: its inode, owner, mode, times and bytes.
            const struct stat after = Lstat(c);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_TRUE(SameTimes(after.st_mtim, before.st_mtim));
            EXPECT_TRUE(SameTimes(after.st_ctim, before.st_ctim));
            EXPECT_EQ(testfiles::ReadFile(c), testfiles::RandomBytes(kSize, 7));
        }
        if (acted && act == "--dedupe")
        {
            // Shared now, as the file system tells where the bytes lie.
            const Streams again = Cli(act + " '" + report + "'");
            EXPECT_EQ(again.status, 0);
            EXPECT_EQ(again.err, c + ": already shares its storage with " + k + "\n0 copies, 0 B; 0 left alone\n");
        }
    }
}

// A copy made with cp --reflink=always already lies where the kept file lies: --dedupe
// passes over it, in the dry run and the real one.
TEST_F(CleanUpFileSystemTest, AReflinkCopyIsPassedOver)
{
    for (const Kind kind : {Kind::Btrfs, Kind::Xfs})
    {
        SCOPED_TRACE(MountedFileSystem::Name(kind));
        std::unique_ptr<MountedFileSystem> mounted;
        const std::string tree = TreeOn(kind, mounted, 0);
        if (tree.empty())
            continue;
        const std::string c = tree + "/copies/c", k = tree + "/ref/k";
        ASSERT_EQ(testfiles::RunCommand("cp --reflink=always '" + k + "' '" + c + "' && echo ok"), "ok\n");
        const std::string report = Report(tree);
        for (const char* dry : {" --dry-run", ""})
        {
            const Streams run = Cli("--dedupe '" + report + "'" + dry);
            EXPECT_EQ(run.status, 0) << dry;
            EXPECT_EQ(run.err, c + ": already shares its storage with " + k + "\n" +
                                   (*dry ? "" : "0 copies, 0 B; 0 left alone\n"));
        }
    }
}
