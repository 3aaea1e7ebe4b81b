// SPDX-License-Identifier: MIT
// Each act of the clean-up, and a restore, on each kind of file system, made and
// mounted by the test: the act is done with its proof, or the file is left as it is
// with one line that names what the file system lacks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/clean/CleanSelection.h"
#include "engine/job/HumanUnits.h"
#include "engine/report/ReadResult.h"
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

// Bytes a copy already shares with the kept file are not reclaimable: neither in the
// search's totals nor in what the report read back says clearing its group frees.
TEST_F(CleanUpFileSystemTest, BytesAlreadySharedAreNotReclaimable)
{
    struct Row
    {
        const char* name;
        std::string makeCopy;  // run in the tree: ref/k is the kept file, copies/c the copy
        std::uint64_t reclaimable;
    };
    constexpr std::uint64_t kRewritten = 1 << 20;
    const std::vector<Row> rows = {
        {"reflink copy", "cp --reflink=always ref/k copies/c", 0},
        {"plain copy", "cp --reflink=never ref/k copies/c", kSize},
        // The same bytes written again over the first MiB lie in places of their own.
        {"half-shared copy", "cp --reflink=always ref/k copies/c && dd if=ref/k of=copies/c bs=1M count=1 conv=notrunc status=none",
         kRewritten},
    };
    int n = 0;
    for (const Kind kind : {Kind::Btrfs, Kind::Xfs})
        for (const Row& row : rows)
        {
            SCOPED_TRACE(std::string(MountedFileSystem::Name(kind)) + " " + row.name);
            std::unique_ptr<MountedFileSystem> mounted;
            const std::string tree = TreeOn(kind, mounted, 100 + ++n);
            if (tree.empty())
                continue;
            ASSERT_EQ(testfiles::RunCommand("cd '" + tree + "' && rm copies/c && " + row.makeCopy + " && echo ok"),
                      "ok\n");
            const std::string report = Report(tree);
            const nlohmann::json json = nlohmann::json::parse(testfiles::ReadFile(report));
            EXPECT_EQ(json["reclaimable_bytes"].get<std::uint64_t>(), row.reclaimable);
            const Streams search = Cli("--reference '" + tree + "/ref' '" + tree + "/copies' '" + tree + ".csv'");
            EXPECT_NE(search.err.find(", 1 redundant copy, " + ByteSizeText(row.reclaimable) + " reclaimable\n"),
                      std::string::npos)
                << search.err;
            // Ordinary copies keep the bytes of their results.
            const nlohmann::json& copy = json["groups"][0]["files"][1];
            EXPECT_EQ(copy.contains("shared_bytes"), row.reclaimable != kSize) << copy.dump();
            SearchResult result;
            ASSERT_FALSE(ReadResult(report, result));
            const CleanSelection selection(result.groups, [](const std::string&) { return false; });
            EXPECT_EQ(selection.Reclaimable(0), row.reclaimable);
        }
}

// The dry run meets what the real run meets, without changing anything: a real run
// refused says what the dry run said, and makes no trash folder.
TEST_F(CleanUpFileSystemTest, TheDryRunSaysWhatTheRealRunMeets)
{
    struct Row
    {
        const char* name;
        Kind kind;
        const char* act;
        const char* tree;  // the folder the report is made of, in the mounted folder
        // A shell command run in the mounted folder before the report is made, or after it.
        std::string before, after;
        std::string line;
    };
    const std::string rofs = ": Read-only file system";
    const std::string remount = "mount -o remount,ro .";
    const std::string alias = "mkdir alias && mount --bind tree alias && mount -o remount,bind,ro alias";
    const std::string noRemovals = "cannot move to the trash: the folder is append-only or immutable";
    const std::vector<Row> rows = {
        {"read-only bind mount", Kind::Btrfs, "--trash", "alias", alias, "", "cannot move to the trash" + rofs},
        {"read-only bind mount", Kind::Btrfs, "--hardlink", "alias", alias, "", "cannot link" + rofs},
        {"read-only bind mount", Kind::Btrfs, "--dedupe", "alias", alias, "", "cannot share storage" + rofs},
        {"remounted read-only", Kind::Btrfs, "--trash", "tree", "", remount, "cannot move to the trash" + rofs},
        {"remounted read-only", Kind::Btrfs, "--hardlink", "tree", "", remount, "cannot link" + rofs},
        {"remounted read-only", Kind::Btrfs, "--dedupe", "tree", "", remount, "cannot share storage" + rofs},
        {"append-only folder", Kind::Btrfs, "--trash", "tree", "chattr +a tree/copies", "", noRemovals},
        {"immutable folder", Kind::Btrfs, "--trash", "tree", "chattr +i tree/copies", "", noRemovals},
        {"immutable kept file", Kind::Btrfs, "--hardlink", "tree", "chattr +i tree/ref/k", "",
         "the kept file is append-only or immutable"},
        {"immutable copy", Kind::Btrfs, "--dedupe", "tree", "chattr +i tree/copies/c", "",
         "cannot share storage: the file is immutable"},
        {"immutable trash", Kind::Btrfs, "--trash", "tree", "mkdir -m 0700 -p .Trash-0/files .Trash-0/info", "chattr +i .Trash-0/files",
         noRemovals},
        {"FUSE", Kind::Fuse, "--trash", "tree", "", "",
         "this file system cannot tell of writes made elsewhere (fuse); nothing was moved"},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " " + row.act);
        std::unique_ptr<MountedFileSystem> mounted;
        const std::string tree = TreeOn(row.kind, mounted, ++n);
        if (tree.empty())
            continue;
        const std::string at = tree.substr(0, tree.rfind('/'));
        const std::string root = at + "/" + row.tree;
        const auto run = [&at](const std::string& command) {
            ASSERT_EQ(testfiles::RunCommand("cd '" + at + "' && " + (command.empty() ? "true" : command) + " && echo ok"),
                      "ok\n");
        };
        run(row.before);
        const std::string report = Report(root);
        run(row.after);
        const std::string trashBefore = testfiles::RunCommand("ls -A '" + at + "' | grep Trash");
        const std::string c = root + "/copies/c";
        const ino_t copy = Lstat(c).st_ino;
        const Streams dry = Cli(std::string(row.act) + " '" + report + "' --dry-run");
        const Streams real = Cli(std::string(row.act) + " '" + report + "'");
        EXPECT_EQ(dry.status, 3);
        EXPECT_EQ(real.status, 3);
        EXPECT_EQ(dry.err, c + ": " + row.line + "\n");
        EXPECT_EQ(real.err, c + ": " + row.line + "\n0 copies, 0 B; 1 left alone\n");
        EXPECT_EQ(Lstat(c).st_ino, copy);
        EXPECT_EQ(testfiles::RunCommand("ls -A '" + at + "' | grep Trash"), trashBefore);
        testfiles::RunCommand("cd '" + at + "' && chattr -R -i -a . 2>/dev/null; umount alias 2>/dev/null");
    }
}

// A restore meets what the file system allows as a clean-up does: a file that cannot
// go back stays in the trash with one line saying why, the dry run's line where it can
// be asked without acting; a file system that lacks the rename without replacing is
// named, in place of the system's bare "Invalid argument".
TEST_F(CleanUpFileSystemTest, ARestoreSaysWhatTheFileSystemRefuses)
{
    struct Row
    {
        const char* name;
        Kind kind;
        std::string after;  // a shell command run in the mounted folder once c is in the trash
        std::string line;
        bool dryRunMeets;  // false: only the rename itself tells
    };
    const std::vector<Row> rows = {
        {"remounted read-only", Kind::Btrfs, "mount -o remount,ro .", "cannot be moved back: Read-only file system", true},
        {"immutable trash", Kind::Btrfs, "chattr +i .Trash-0/files",
         "cannot be moved back: the folder is append-only or immutable", true},
        {"FUSE", Kind::Fuse, "", "this file system cannot move a file without replacing (fuse); nothing was put back",
         false},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::unique_ptr<MountedFileSystem> mounted;
        const std::string tree = TreeOn(row.kind, mounted, ++n);
        if (tree.empty())
            continue;
        const std::string at = tree.substr(0, tree.rfind('/'));
        const std::string report = Report(tree);
        const std::string c = tree + "/copies/c";
        const std::string own = at + "/.Trash-" + std::to_string(getuid());
        if (row.kind == Kind::Fuse)
        {
            // No clean-up acts on FUSE: c is put in the trash as a clean-up elsewhere
            // leaves a file there.
            const struct stat st = Lstat(c);
            testfiles::MakeDirs(own + "/files");
            testfiles::MakeDirs(own + "/info");
            ASSERT_EQ(chmod(own.c_str(), 0700), 0);
            ASSERT_EQ(rename(c.c_str(), (own + "/files/c").c_str()), 0);
            testfiles::WriteFile(own + "/info/c.trashinfo",
                                 "[Trash Info]\nPath=tree/copies/c\nDeletionDate=2024-05-01T10:00:00\nX-Twinlode-File=" +
                                     std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "\n");
        }
        else
        {
            ASSERT_EQ(Cli("--trash '" + report + "'").status, 0);
        }
        ASSERT_EQ(testfiles::RunCommand("cd '" + at + "' && " + (row.after.empty() ? "true" : row.after) + " && echo ok"),
                  "ok\n");
        const std::string entries = Names(own + "/files") + Names(own + "/info");
        ASSERT_EQ(entries, "c c.trashinfo ");

        const Streams dry = Cli("--restore '" + report + "' --dry-run");
        EXPECT_EQ(dry.status, row.dryRunMeets ? 3 : 0);
        EXPECT_EQ(dry.err, row.dryRunMeets ? c + ": " + row.line + "\n" : "");
        EXPECT_EQ(dry.out, row.dryRunMeets ? "0 files to restore; 1 left in the trash; 1 not in a trash\n"
                                           : "restore " + c + "\n1 file to restore; 0 left in the trash; 1 not in a trash\n");
        const Streams real = Cli("--restore '" + report + "'");
        EXPECT_EQ(real.status, 3);
        EXPECT_EQ(real.err, c + ": " + row.line + "\n0 files restored; 1 left in the trash; 1 not in a trash\n");
        EXPECT_EQ(real.out, "Restored 0 files from the trash.\n");
        EXPECT_NE(access(c.c_str(), F_OK), 0);
        EXPECT_EQ(Names(own + "/files") + Names(own + "/info"), entries);
        EXPECT_EQ(testfiles::ReadFile(own + "/files/c"), testfiles::RandomBytes(kSize, 7));
        testfiles::RunCommand("cd '" + at + "' && chattr -R -i -a . 2>/dev/null");
    }
}

// A kept file with as many names as its file system allows takes no link, and the dry
// run says so.
TEST_F(CleanUpFileSystemTest, AKeptFileAtTheLinkLimitIsSaidInTheDryRun)
{
    std::unique_ptr<MountedFileSystem> mounted;
    const std::string tree = TreeOn(Kind::Ext4, mounted, 0);
    if (tree.empty())
        return;
    const std::string k = tree + "/ref/k", c = tree + "/copies/c";
    const std::string report = Report(tree);
    testfiles::MakeDirs(tree + "/names");
    for (int n = 2; n <= 65000; ++n)
        ASSERT_EQ(link(k.c_str(), (tree + "/names/" + std::to_string(n)).c_str()), 0) << n;
    for (const char* dry : {" --dry-run", ""})
    {
        const Streams run = Cli("--hardlink '" + report + "'" + dry);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, c + ": cannot link: Too many links\n" + (*dry ? "" : "0 copies, 0 B; 1 left alone\n"));
    }
    EXPECT_EQ(Lstat(c).st_nlink, 1u);
}

// A group whose copies lie on another file system than the file kept: a hard link or
// shared storage cannot reach across, so one copy there is kept for the others there;
// the trash takes every copy as before.
TEST_F(CleanUpFileSystemTest, AGroupSpanningFileSystemsIsActedOnWithinEach)
{
    struct Row
    {
        const char* act;
        std::string err, out;  // with C1 and C2 for the copies' paths
    };
    const std::vector<Row> rows = {
        {"--hardlink", "C1: kept on its file system, for the copies there\n1 copy, 3.1 MB; 0 left alone\n",
         "linked C2 to C1\nReplaced 1 copy by hard links.\n"},
        {"--dedupe", "C1: kept on its file system, for the copies there\n1 copy, 3.1 MB; 0 left alone\n",
         "shared C2 with C1\nShared storage of 1 copy.\n"},
        {"--trash", "2 copies, 6.3 MB; 0 left alone\n", ""},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.act);
        const std::string tree = Out("span" + std::to_string(++n));
        const MountedFileSystem mounted(Kind::Btrfs, tree + "/copies", tree + "-scratch");
        if (!mounted.Unavailable().empty())
            GTEST_SKIP() << "btrfs not mounted: " << mounted.Unavailable();
        testfiles::MakeFileOfSize(tree + "/ref/k", kSize, 7);
        testfiles::MakeFileOfSize(tree + "/copies/c1", kSize, 7);
        testfiles::MakeFileOfSize(tree + "/copies/c2", kSize, 7);
        const std::string report = Report(tree);
        const Streams run = Cli(std::string(row.act) + " '" + report + "'");
        const auto named = [&tree](std::string text) {
            for (std::size_t at; (at = text.find("C1")) != std::string::npos;)
                text.replace(at, 2, tree + "/copies/c1");
            for (std::size_t at; (at = text.find("C2")) != std::string::npos;)
                text.replace(at, 2, tree + "/copies/c2");
            return text;
        };
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, named(row.err));
        if (std::string(row.act) == "--trash")
        {
            EXPECT_EQ(testfiles::RunCommand("ls -A '" + tree + "/copies'"), ".Trash-0\n");
            continue;
        }
        EXPECT_EQ(run.out, named(row.out));
        EXPECT_EQ(testfiles::ReadFile(tree + "/copies/c2"), testfiles::RandomBytes(kSize, 7));
        EXPECT_EQ(Lstat(tree + "/copies/c2").st_ino == Lstat(tree + "/copies/c1").st_ino,
                  std::string(row.act) == "--hardlink");
    }
}

// Another program that holds the copy or the kept file open to read is no reason to
// leave it alone: the storage is shared under it. One that holds it open to write may
// change it at any moment: left alone, as by the other acts.
TEST_F(CleanUpFileSystemTest, AFileOpenInAnotherProgramIsSharedUnlessOpenToWrite)
{
    std::unique_ptr<MountedFileSystem> mounted;
    const std::string tree = TreeOn(Kind::Xfs, mounted, 0);
    if (tree.empty())
        return;
    const std::string c = tree + "/copies/c", k = tree + "/ref/k";
    const std::string report = Report(tree);
    const int reader = open(c.c_str(), O_RDONLY);
    const int keptReader = open(k.c_str(), O_RDONLY);
    const int writer = open(c.c_str(), O_WRONLY | O_APPEND);
    const Streams held = Cli("--dedupe '" + report + "'");
    EXPECT_EQ(held.status, 3);
    EXPECT_EQ(held.err, c + ": is being written by another program\n0 copies, 0 B; 1 left alone\n");
    close(writer);
    const Streams open = Cli("--dedupe '" + report + "'");
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_EQ(open.out, "shared " + c + " with " + k + "\nShared storage of 1 copy.\n");
    std::string bytes(kSize, '\0');
    EXPECT_EQ(pread(reader, bytes.data(), kSize, 0), static_cast<ssize_t>(kSize));
    EXPECT_EQ(bytes, testfiles::RandomBytes(kSize, 7));
    close(reader);
    close(keptReader);
}
