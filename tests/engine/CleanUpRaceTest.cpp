// SPDX-License-Identifier: MIT
// Another program acting on a copy or its kept file at each moment between the first
// check of a clean-up and its final state: through the real twinlode-cli, with the
// other program's action run exactly at one of its system calls. Whatever it does, no
// content is lost and none is left only in the trash.
#include <dirent.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/engine/CleanUpFixture.h"
#include "tests/support/MountedFileSystem.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
const std::string kSame = "same bytes";
const char* const kChanged = "changed since the report";
const char* const kWritten = "is being written by another program";
const char* const kKeptWritten = "the kept file is being written by another program";
const char* const kKeptChanged = "the kept file changed since the report";
const char* const kKeptGone = "the kept file no longer exists";

// The content at `path`, once a writer that waited for the clean-up has written it
// (it may still be in open(2) when the clean-up ends). "" when there is no such file.
std::string ContentOnceWritten(const std::string& path, const std::string& expected)
{
    std::string now;
    for (int k = 0; k < 200; ++k)
    {
        now = access(path.c_str(), F_OK) == 0 ? testfiles::ReadFile(path) : "";
        if (now == expected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return now;
}

using CleanUpRaceTest = CleanUpTest;

// What another program does: C is the copy, K the kept file. A writer that opens a
// held file waits in open(2) until the clean-up lets go of it, so it runs in the
// background and the action waits a moment for it to be there.
std::string SaveOver(const std::string& file, const std::string& content)
{
    return "printf '" + content + "' >'" + file + ".new' && mv '" + file + ".new' '" + file + "'";
}
std::string AppendLater(const std::string& file, const std::string& more)
{
    return "(printf '" + more + "' >>'" + file + "') & sleep 0.3";
}
} // namespace

TEST_F(CleanUpRaceTest, AnotherProgramsActionInTheWindowLosesNothing)
{
    struct Race
    {
        const char* action;  // --trash or --hardlink
        const char* call;
        const char* when;
        std::function<std::string(const std::string& c, const std::string& k)> command;
        std::string reason;  // empty: the copy is acted on
        std::string copyAfter, keptAfter;  // the contents then at the copy's and the kept file's names
    };
    const auto saveOverCopy = [](const std::string& c, const std::string&) { return SaveOver(c, "new version"); };
    const auto appendToCopy = [](const std::string& c, const std::string&) { return AppendLater(c, " appended"); };
    const auto editKept = [](const std::string&, const std::string& k) { return AppendLater(k, " edited"); };
    const auto saveOverKept = [](const std::string&, const std::string& k) { return SaveOver(k, "new kept"); };
    const auto removeKept = [](const std::string&, const std::string& k) { return "rm '" + k + "'"; };
    const std::vector<Race> races = {
        {"--trash", "info", "before", saveOverCopy, kChanged, "new version", kSame},
        {"--trash", "renameat2", "before", saveOverCopy, kChanged, "new version", kSame},
        {"--trash", "pread", "before", appendToCopy, kWritten, kSame + " appended", kSame},
        {"--trash", "renameat2", "before", appendToCopy, kWritten, kSame + " appended", kSame},
        {"--trash", "pread", "after", editKept, kKeptWritten, kSame, kSame + " edited"},
        {"--trash", "renameat2", "before", editKept, kKeptWritten, kSame, kSame + " edited"},
        {"--trash", "renameat2", "before", saveOverKept, kKeptChanged, kSame, "new kept"},
        {"--trash", "renameat2", "before", removeKept, kKeptGone, kSame, ""},
        {"--trash", "renameat2", "after", removeKept, kKeptGone, kSame, ""},
        {"--trash", "renameat2", "after", saveOverKept, kKeptChanged, kSame, "new kept"},
        {"--hardlink", "linkat", "before", saveOverCopy, kChanged, "new version", kSame},
        {"--hardlink", "renameat2", "before", saveOverCopy, kChanged, "new version", kSame},
        {"--hardlink", "pread", "before", appendToCopy, kWritten, kSame + " appended", kSame},
        {"--hardlink", "renameat2", "before", appendToCopy, kWritten, kSame + " appended", kSame},
        // A writer of the kept file that comes after the last check before the exchange
        // waits for the lease, and writes where its name leads: to the kept file, which
        // the copy's name leads to as well by then.
        {"--hardlink", "renameat2", "before", editKept, "", kSame + " edited", kSame + " edited"},
        {"--hardlink", "renameat2", "before", saveOverKept, kKeptChanged, kSame, "new kept"},
        {"--hardlink", "renameat2", "after", saveOverKept, kKeptChanged, kSame, "new kept"},
        {"--hardlink", "renameat2", "after", removeKept, kKeptGone, kSame, ""},
        // A new version saved once the link stands is the user's next edit: kept.
        {"--hardlink", "renameat2", "after", saveOverCopy, "", "new version", kSame},
        // A writer that opens the copy's name once it leads to the kept file writes
        // where both names lead: the link stands.
        {"--hardlink", "renameat2", "after", appendToCopy, "", kSame + " appended", kSame + " appended"},
    };
    int n = 0;
    for (const Race& race : races)
    {
        const std::string tree = Out("race" + std::to_string(++n));
        SCOPED_TRACE(std::to_string(n) + " " + race.action + " " + race.call + " " + race.when + ": " +
                     (race.reason.empty() ? "acted" : race.reason));
        const std::string c = tree + "/copies/c", k = tree + "/ref/k";
        WriteFile(k, kSame);
        WriteFile(c, kSame);
        const std::string report = Report(tree);
        const Streams run =
            Hostile(std::string(race.action) + " '" + report + "'", race.call, race.when, race.command(c, k));
        const bool linked = race.reason.empty();
        EXPECT_EQ(run.status, linked ? 0 : 3) << run.err;
        if (!linked)
        {
            EXPECT_EQ(run.err, c + ": " + race.reason + "\n0 copies, 0 B; 1 left alone\n");
        }
        EXPECT_EQ(ContentOnceWritten(c, race.copyAfter), race.copyAfter);
        EXPECT_EQ(ContentOnceWritten(k, race.keptAfter), race.keptAfter);
        // Nothing in the trash, no name of ours left beside the copy.
        EXPECT_EQ(Names(Trash() + "/files") + Names(Trash() + "/info"), "");
        EXPECT_EQ(Names(tree + "/copies"), "c ");
        testfiles::RunCommand("rm -rf '" + Trash() + "'");
    }
}

// A copy's other name gets its own checks after the first name's act: another program
// acting on it right before its act leaves it alone, and loses nothing.
TEST_F(CleanUpRaceTest, AnotherProgramsActionOnAnOtherNameLosesNothing)
{
    struct Race
    {
        const char* action;
        std::function<std::string(const std::string& o, const std::string& k)> command;
        std::string reason;
        std::string otherAfter, keptAfter;  // the contents then at the other name and the kept file
    };
    const auto saveOverOther = [](const std::string& o, const std::string&) { return SaveOver(o, "new version"); };
    const auto appendToOther = [](const std::string& o, const std::string&) { return AppendLater(o, " appended"); };
    const auto editKept = [](const std::string&, const std::string& k) { return AppendLater(k, " edited"); };
    const std::vector<Race> races = {
        {"--trash", saveOverOther, kChanged, "new version", kSame},
        {"--trash", appendToOther, kWritten, kSame + " appended", kSame},
        {"--trash", editKept, kKeptWritten, kSame, kSame + " edited"},
        {"--hardlink", saveOverOther, kChanged, "new version", kSame},
        {"--hardlink", appendToOther, kWritten, kSame + " appended", kSame},
        // The copy's first name is a link to the kept file by then, and the other one
        // becomes one: the edit reaches all three names.
        {"--hardlink", editKept, "", kSame + " edited", kSame + " edited"},
    };
    int n = 0;
    for (const Race& race : races)
    {
        const std::string tree = Out("names" + std::to_string(++n));
        SCOPED_TRACE(std::to_string(n) + " " + race.action + ": " + race.reason);
        const std::string c = tree + "/copies/c", o = tree + "/copies/o", k = tree + "/ref/k";
        WriteFile(k, kSame);
        WriteFile(c, kSame);
        ASSERT_EQ(link(c.c_str(), o.c_str()), 0);
        const std::string report = Report(tree);
        // The first name's act takes one rename; the other name's is the second.
        const Streams run =
            Hostile(std::string(race.action) + " '" + report + "'", "renameat2", "before", race.command(o, k), 1);
        EXPECT_EQ(run.status, race.reason.empty() ? 0 : 3) << run.err;
        EXPECT_EQ(run.err, race.reason.empty() ? "1 copy, 10 B; 0 left alone\n"
                                               : o + ": " + race.reason + "\n0 copies, 0 B; 1 left alone\n");
        EXPECT_EQ(ContentOnceWritten(o, race.otherAfter), race.otherAfter);
        EXPECT_EQ(ContentOnceWritten(k, race.keptAfter), race.keptAfter);
        if (std::string(race.action) == "--hardlink")
        {
            EXPECT_EQ(Lstat(c).st_ino, Lstat(k).st_ino);
        }
        else
        {
            EXPECT_EQ(Names(tree + "/copies"), "o ");
        }
        testfiles::RunCommand("rm -rf '" + Trash() + "'");
    }
}

// A file that another program holds open for writing (or mapped to write) cannot be
// held against its writes, and a copy another clean-up holds is its business: each is
// left alone, by both actions, and nothing changes.
TEST_F(CleanUpRaceTest, AFileHeldByAnotherProgramIsLeftAlone)
{
    struct Held
    {
        const char* name;
        bool kept;  // the kept file rather than the copy
        std::function<int(const std::string& path)> hold;  // a descriptor to close afterwards
        std::string reason;
    };
    const auto openToWrite = [](const std::string& path) { return open(path.c_str(), O_WRONLY | O_APPEND); };
    const auto mapToWrite = [](const std::string& path) {
        const int fd = open(path.c_str(), O_RDWR);
        void* map = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);  // the mapping alone keeps the file open for writing
        return map == MAP_FAILED ? -1 : dup(0);
    };
    const auto lock = [](const std::string& path) {
        const int fd = open(path.c_str(), O_RDONLY);
        return flock(fd, LOCK_EX) == 0 ? fd : -1;
    };
    const std::vector<Held> cases = {
        {"copy open to write", false, openToWrite, kWritten},
        {"kept open to write", true, openToWrite, kKeptWritten},
        {"copy mapped to write", false, mapToWrite, kWritten},
        {"copy in another clean-up", false, lock, "is being cleaned up by another run"},
    };
    int n = 0;
    for (const Held& c : cases)
        for (const char* action : {"--trash", "--hardlink"})
        {
            SCOPED_TRACE(std::string(c.name) + " " + action);
            const std::string tree = Out("held" + std::to_string(++n));
            WriteFile(tree + "/ref/k", kSame);
            WriteFile(tree + "/copies/c", kSame);
            const std::string report = Report(tree);
            const struct stat before = Lstat(tree + "/copies/c");
            const int fd = c.hold(tree + (c.kept ? "/ref/k" : "/copies/c"));
            ASSERT_GE(fd, 0);
            const Streams run = Cli(std::string(action) + " '" + report + "'");
            close(fd);
            EXPECT_EQ(run.status, 3);
            EXPECT_EQ(run.err, tree + "/copies/c: " + c.reason + "\n0 copies, 0 B; 1 left alone\n");
            EXPECT_EQ(Lstat(tree + "/copies/c").st_ino, before.st_ino);
            EXPECT_EQ(Lstat(tree + "/copies/c").st_nlink, 1u);
            EXPECT_EQ(Names(Trash() + "/files"), "");
        }
}

// Two clean-ups with opposite roles at once (each keeps what the other would trash),
// the second one run whole inside the first one's window: one file of the pair stays.
TEST_F(CleanUpRaceTest, OppositeCleanUpsAtOnceKeepOneFileOfThePair)
{
    for (const char* when : {"before", "after"})
    {
        SCOPED_TRACE(when);
        const std::string tree = Out(std::string("pair-") + when);
        WriteFile(tree + "/ref/k", kSame);
        WriteFile(tree + "/copies/c", kSame);
        const std::string keepK = Report(tree);
        const std::string keepC = tree + "-other.json";
        ASSERT_EQ(Cli("-q --reference '" + tree + "/copies' '" + tree + "/ref' '" + keepC + "'").status, 0);
        const Streams first = Hostile("--trash '" + keepK + "'", "renameat2", when,
                                      "XDG_DATA_HOME='" + Out("data") + "' " TWINLODE_CLI " --trash '" + keepC +
                                          "' >/dev/null 2>&1");
        const bool kLive = access((tree + "/ref/k").c_str(), F_OK) == 0;
        const bool cLive = access((tree + "/copies/c").c_str(), F_OK) == 0;
        EXPECT_TRUE(kLive || cLive) << first.err;
        EXPECT_NE(kLive, cLive) << "one of the two runs acts";
        EXPECT_EQ(first.status, cLive ? 3 : 0) << first.err;
    }
}

// Ctrl-C, a closed terminal or a polite kill in the middle of a compare: the copy
// stays where it was.
TEST_F(CleanUpRaceTest, AStopRequestedDuringTheCompareLeavesTheCopy)
{
    for (const char* signal : {"INT", "TERM", "HUP"})
        for (const char* action : {"--trash", "--hardlink"})
        {
            SCOPED_TRACE(std::string(signal) + " " + action);
            const std::string tree = Out(std::string("stop-") + signal + action);
            WriteFile(tree + "/ref/k", kSame);
            WriteFile(tree + "/copies/c", kSame);
            const std::string report = Report(tree);
            const struct stat before = Lstat(tree + "/copies/c");
            const Streams run = Hostile(std::string(action) + " '" + report + "'", "pread", "before",
                                        std::string("kill -") + signal + " $TWINLODE_HOSTILE_PID");
            EXPECT_EQ(run.status, 130);
            EXPECT_EQ(Lstat(tree + "/copies/c").st_ino, before.st_ino);
            EXPECT_EQ(Lstat(tree + "/copies/c").st_nlink, 1u);
            EXPECT_EQ(Names(Trash() + "/files"), "");
            testfiles::RunCommand("rm -rf '" + Trash() + "'");
        }
}

// A clean-up killed at each step leaves nothing that the next clean-up of the report
// does not clear up: the copy ends in one place, with no temporary name and no
// information file without its file.
TEST_F(CleanUpRaceTest, AKilledCleanUpIsFinishedByTheNextOne)
{
    struct Kill
    {
        const char* action;
        const char* call;
        const char* when;
        std::string secondErr;  // what the second run says
        bool inTrash;           // where the copy ends
    };
    const std::vector<Kill> kills = {
        {"--trash", "info", "after", "1 copy, 10 B; 0 left alone\n", true},
        {"--trash", "renameat2", "after", "/copies/c: no longer exists\n0 copies, 0 B; 1 left alone\n", true},
        {"--hardlink", "linkat", "after", "1 copy, 10 B; 0 left alone\n", false},
        // Killed between the exchange and the removal of the copy's old file.
        {"--hardlink", "renameat2", "after", "1 copy, 10 B; 0 left alone\n", false},
    };
    int n = 0;
    for (const Kill& kill : kills)
    {
        SCOPED_TRACE(std::string(kill.action) + " " + kill.call + " " + kill.when);
        const std::string tree = Out("kill" + std::to_string(++n));
        WriteFile(tree + "/ref/k", kSame);
        WriteFile(tree + "/copies/c", kSame);
        const std::string report = Report(tree);
        const Streams killed =
            Hostile(std::string(kill.action) + " '" + report + "'", kill.call, kill.when, "kill -9 $TWINLODE_HOSTILE_PID");
        EXPECT_EQ(killed.status, 128 + 9);
        const Streams next = Cli(std::string(kill.action) + " '" + report + "'");
        const std::string err = kill.secondErr[0] == '/' ? tree + kill.secondErr : kill.secondErr;
        EXPECT_EQ(next.err, err);
        EXPECT_EQ(Names(tree + "/copies"), kill.inTrash ? "" : "c ");
        EXPECT_EQ(Names(Trash() + "/files"), kill.inTrash ? "c " : "");
        EXPECT_EQ(Names(Trash() + "/info"), kill.inTrash ? "c.trashinfo " : "");
        if (!kill.inTrash)
        {
            EXPECT_EQ(Lstat(tree + "/copies/c").st_ino, Lstat(tree + "/ref/k").st_ino);
        }
        testfiles::RunCommand("rm -rf '" + Trash() + "'");
    }
}

// --dedupe with another program at each point: before the compare's block, right before
// the kernel shares and right after it. Nothing is lost: the copy either shares the
// kept file's storage or is left alone, and each name holds its own bytes.
TEST_F(CleanUpRaceTest, AnotherProgramsActionAroundSharingLosesNothing)
{
    using testfiles::MountedFileSystem;
    const std::string at = Out("btrfs");
    const MountedFileSystem mounted(MountedFileSystem::Kind::Btrfs, at, Out("btrfs-scratch"));
    if (!mounted.Unavailable().empty())
        GTEST_SKIP() << "btrfs not mounted: " << mounted.Unavailable();
    struct Race
    {
        const char* call;
        const char* when;
        std::function<std::string(const std::string& c, const std::string& k)> command;
        std::string reason;  // empty: shared
        std::string copyAfter, keptAfter;
    };
    const auto saveOverCopy = [](const std::string& c, const std::string&) { return SaveOver(c, "new version"); };
    const auto appendToCopy = [](const std::string& c, const std::string&) { return AppendLater(c, " appended"); };
    const auto editKept = [](const std::string&, const std::string& k) { return AppendLater(k, " edited"); };
    const std::vector<Race> races = {
        {"pread", "before", saveOverCopy, kChanged, "new version", kSame},
        {"pread", "before", appendToCopy, kWritten, kSame + " appended", kSame},
        {"pread", "after", editKept, kKeptWritten, kSame, kSame + " edited"},
        {"dedupe", "before", saveOverCopy, kChanged, "new version", kSame},
        // A writer that opens a file held waits until the kernel has shared it: its bytes
        // are then copied on write, into its own file.
        {"dedupe", "before", appendToCopy, "", kSame + " appended", kSame},
        {"dedupe", "before", editKept, "", kSame, kSame + " edited"},
        {"dedupe", "after", saveOverCopy, kChanged, "new version", kSame},
        {"dedupe", "after", appendToCopy, "", kSame + " appended", kSame},
        {"dedupe", "after", editKept, "", kSame, kSame + " edited"},
    };
    int n = 0;
    for (const Race& race : races)
    {
        const std::string tree = at + "/race" + std::to_string(++n);
        SCOPED_TRACE(std::to_string(n) + " " + race.call + " " + race.when + ": " +
                     (race.reason.empty() ? "shared" : race.reason));
        const std::string c = tree + "/copies/c", k = tree + "/ref/k";
        WriteFile(k, kSame);
        WriteFile(c, kSame);
        const std::string report = Report(tree);
        const Streams run = Hostile("--dedupe '" + report + "'", race.call, race.when, race.command(c, k));
        const bool shared = race.reason.empty();
        EXPECT_EQ(run.status, shared ? 0 : 3) << run.err;
        EXPECT_EQ(run.out, shared ? "shared " + c + " with " + k + "\nShared storage of 1 copy.\n"
                                  : "Shared storage of 0 copies.\n");
        if (!shared)
        {
            EXPECT_EQ(run.err, c + ": " + race.reason + "\n0 copies, 0 B; 1 left alone\n");
        }
        EXPECT_EQ(ContentOnceWritten(c, race.copyAfter), race.copyAfter);
        EXPECT_EQ(ContentOnceWritten(k, race.keptAfter), race.keptAfter);
        EXPECT_EQ(Names(tree + "/copies"), "c ");
        EXPECT_NE(Lstat(c).st_ino, Lstat(k).st_ino);
    }
}

// Another program moves the kept file's folder into the trash right after the copy's
// move: the proof walks the kept file's path again, finds it gone, and the copy goes
// back to its name. No content is left only in the trash.
TEST_F(CleanUpRaceTest, TheKeptFilesFolderMovedIntoTheTrashUndoesTheMove)
{
    const std::string tree = Out("moved");
    WriteFile(tree + "/ref/k", kSame);
    WriteFile(tree + "/copies/c", kSame);
    const std::string report = Report(tree);
    const Streams run = Hostile("--trash '" + report + "'", "renameat2", "after",
                                "mv '" + tree + "/ref' '" + Trash() + "/files/ref'");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err, tree + "/copies/c: " + kKeptGone + "\n0 copies, 0 B; 1 left alone\n");
    EXPECT_EQ(testfiles::ReadFile(tree + "/copies/c"), kSame);
    EXPECT_EQ(Names(Trash() + "/files"), "ref ");
    EXPECT_EQ(Names(Trash() + "/info"), "");
}

// A clean-up killed with its record going to a file has written the line of each act
// it finished.
TEST_F(CleanUpRaceTest, AKilledCleanUpLeavesTheRecordOfEachActDone)
{
    const std::string tree = Out("record");
    WriteFile(tree + "/ref/k", kSame);
    for (const char* name : {"c1", "c2", "c3"})
        WriteFile(tree + "/copies/" + name, kSame);
    const std::string report = Report(tree);
    const std::string record = Out("record.txt");
    Hostile("--trash '" + report + "' >'" + record + "'", "renameat2", "before", "kill -9 $TWINLODE_HOSTILE_PID", 2);
    EXPECT_EQ(testfiles::ReadFile(record), "trashed " + tree + "/copies/c1 (kept " + tree + "/ref/k)\ntrashed " + tree +
                                               "/copies/c2 (kept " + tree + "/ref/k)\n");
    EXPECT_EQ(Names(tree + "/copies"), "c3 ");
}
