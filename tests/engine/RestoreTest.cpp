// SPDX-License-Identifier: MIT
// Putting back what a clean-up moved to the trash: through the real command line on
// real trees (exactly the files moved come back, as they were; a file that cannot go
// back stays in the trash with its reason; another program's action right at the
// rename), and through the engine as the review window's undo uses it.
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/report/ReadResult.h"
#include "engine/clean/CleanSelection.h"
#include "engine/os/TrashFolders.h"
#include "engine/run/CleanUp.h"
#include "engine/run/RestoreFromTrash.h"
#include "tests/engine/CleanUpFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
using RestoreTest = CleanUpTest;

// The lines a restore prints for what `trashOut` (a clean-up's stdout) says it moved.
std::string RestoredLines(const std::string& trashOut)
{
    std::string lines;
    const std::regex trashed("trashed (.*) \\(kept .*\\)");
    for (std::sregex_iterator i(trashOut.begin(), trashOut.end(), trashed), end; i != end; ++i)
        lines += "restored " + (*i)[1].str() + "\n";
    return lines;
}

bool SameAsBefore(const struct stat& now, const struct stat& before)
{
    return now.st_dev == before.st_dev && now.st_ino == before.st_ino && now.st_mode == before.st_mode &&
           now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}
} // namespace

// A clean-up, then a restore from the same report: every name moved comes back with
// its bytes, inode, mode and modification time, and its information file goes; what
// the clean-up did not move, and another program's file in the trash, stay as they are.
TEST_F(RestoreTest, PutsBackExactlyTheFilesTheCleanUpMoved)
{
    const std::string tree = Out("t");
    const std::string copies = tree + "/copies/";
    WriteFile(tree + "/ref/k", "same");
    WriteFile(copies + "c", "same");
    testfiles::MakeDirs(copies + "b");
    ASSERT_EQ(link((copies + "c").c_str(), (copies + "b/o").c_str()), 0);
    WriteFile(copies + "e", "same");
    ASSERT_EQ(chmod((copies + "e").c_str(), 0640), 0);
    const timespec times[2] = {{1000000000, 5}, {1000000000, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, (copies + "e").c_str(), times, 0), 0);
    WriteFile(copies + "f", "same");
    // Another file once named c, trashed by a file manager: Twinlode's c goes in as c.2.
    const std::string othersInfo = "[Trash Info]\nPath=" + Out("elsewhere/c") + "\nDeletionDate=2024-05-01T10:00:00\n";
    WriteFile(Trash() + "/files/c", "someone else's");
    WriteFile(Trash() + "/info/c.trashinfo", othersInfo);
    const std::string report = Report(tree);
    WriteFile(copies + "f", "SAME");  // changed since the report: left where it is
    std::map<std::string, struct stat> before;
    for (const char* name : {"c", "b/o", "e", "f"})
        before[name] = Lstat(copies + name);

    const Streams trashed = Cli("--trash '" + report + "'");
    ASSERT_EQ(trashed.status, 3) << trashed.err;
    ASSERT_EQ(Names(Trash() + "/files"), "c c.2 e o ");

    const Streams restored = Cli("--restore '" + report + "'");
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, RestoredLines(trashed.out) + "Restored 3 files from the trash.\n");
    EXPECT_NE(RestoredLines(trashed.out).find(copies + "b/o"), std::string::npos) << trashed.out;
    EXPECT_EQ(restored.err, "3 files restored; 0 left in the trash; 2 not in a trash\n");
    for (const auto& [name, st] : before)
    {
        EXPECT_TRUE(SameAsBefore(Lstat(copies + name), st)) << name;
        EXPECT_EQ(testfiles::ReadFile(copies + name), name == "f" ? "SAME" : "same") << name;
    }
    EXPECT_EQ(Lstat(copies + "c").st_nlink, 2u);
    EXPECT_EQ(Names(Trash() + "/files") + Names(Trash() + "/info"), "c c.trashinfo ");
    EXPECT_EQ(testfiles::ReadFile(Trash() + "/files/c"), "someone else's");
    EXPECT_EQ(testfiles::ReadFile(Trash() + "/info/c.trashinfo"), othersInfo);

    // Nothing of the report is left in the trash: nothing to do.
    const Streams again = Cli("--restore '" + report + "'");
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "Restored 0 files from the trash.\n");
    EXPECT_EQ(again.err, "0 files restored; 0 left in the trash; 5 not in a trash\n");
}

// Each reason a trashed file cannot go back: it stays in the trash with its information
// file, the run says why in one line and ends with 3, and nothing else changes.
TEST_F(RestoreTest, AFileThatCannotGoBackStaysInTheTrash)
{
    struct Case
    {
        const char* name;
        // After the report; `trash` moves c to the trash as the clean-up does.
        std::function<void(const std::string& tree, const std::function<void()>& trash)> prepare;
        std::string reason;
        std::string atName;  // what is then at c's name; empty: nothing
    };
    const std::string files = Trash() + "/files/", info = Trash() + "/info/";
    const std::vector<Case> cases = {
        {"its name taken meanwhile", [](const std::string& t, const std::function<void()>& trash) {
             trash();
             WriteFile(t + "/copies/c", "another file");
         }, "its name is taken by another file", "another file"},
        {"trashed by a file manager", [&](const std::string& t, const std::function<void()>&) {
             testfiles::MakeDirs(files);
             WriteFile(info + "c.trashinfo",
                       "[Trash Info]\nPath=" + t + "/copies/c\nDeletionDate=2024-05-01T10:00:00\n");
             ASSERT_EQ(rename((t + "/copies/c").c_str(), (files + "c").c_str()), 0);
         }, "its trash information is not Twinlode's", ""},
        {"replaced in the trash", [&](const std::string&, const std::function<void()>& trash) {
             trash();
             ASSERT_EQ(unlink((files + "c").c_str()), 0);
             WriteFile(files + "c", "same");
         }, "it is no longer the file Twinlode moved", ""},
        {"its information names another file", [&](const std::string&, const std::function<void()>& trash) {
             trash();
             std::string text = testfiles::ReadFile(info + "c.trashinfo");
             const struct stat st = Lstat(files + "c");
             Replace(text, ":" + std::to_string(st.st_ino) + "\n", ":" + std::to_string(st.st_ino + 1) + "\n");
             WriteFile(info + "c.trashinfo", text);
         }, "it is no longer the file Twinlode moved", ""},
        {"its folder gone", [](const std::string& t, const std::function<void()>& trash) {
             trash();
             testfiles::RunCommand("rm -r '" + t + "/copies'");
         }, "the folder it came from is gone", ""},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string tree = Out("case" + std::to_string(++n));
        WriteFile(tree + "/ref/k", "same");
        WriteFile(tree + "/copies/c", "same");
        const std::string report = Report(tree);
        c.prepare(tree, [&] { ASSERT_EQ(Cli("-q --trash '" + report + "'").status, 0); });
        const struct stat inTrash = Lstat(files + "c");
        const std::string information = testfiles::ReadFile(info + "c.trashinfo");

        const Streams run = Cli("--restore '" + report + "'");
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.out, "Restored 0 files from the trash.\n");
        EXPECT_EQ(run.err, tree + "/copies/c: " + c.reason + "\n0 files restored; 1 left in the trash; 1 not in a trash\n");
        EXPECT_EQ(Lstat(files + "c").st_ino, inTrash.st_ino);
        EXPECT_EQ(testfiles::ReadFile(info + "c.trashinfo"), information);
        EXPECT_EQ(c.atName.empty() ? "" : testfiles::ReadFile(tree + "/copies/c"), c.atName);
        EXPECT_EQ(testfiles::ReadFile(tree + "/ref/k"), "same");
        testfiles::RunCommand("rm -rf '" + Trash() + "'");
    }
}

// A dry run makes every check and says what the real run will do, changing nothing;
// -q leaves out the line per file and the totals.
TEST_F(RestoreTest, DryRunChangesNothingAndPredictsTheRun)
{
    const std::string tree = Out("d");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    WriteFile(tree + "/copies/d", "same");
    const std::string report = Report(tree);
    ASSERT_EQ(Cli("-q --trash '" + report + "'").status, 0);
    WriteFile(tree + "/copies/d", "new d");
    const std::string taken = tree + "/copies/d: its name is taken by another file\n";

    const Streams dry = Cli("--restore '" + report + "' -n");
    EXPECT_EQ(dry.status, 3);
    EXPECT_EQ(dry.out, "restore " + tree + "/copies/c\n1 file to restore; 1 left in the trash; 1 not in a trash\n");
    EXPECT_EQ(dry.err, taken);
    EXPECT_EQ(Names(Trash() + "/files") + Names(Trash() + "/info"), "c d c.trashinfo d.trashinfo ");
    EXPECT_EQ(Names(tree + "/copies"), "d ");
    EXPECT_EQ(testfiles::ReadFile(tree + "/copies/d"), "new d");

    const Streams quiet = Cli("-q --restore '" + report + "'");
    EXPECT_EQ(quiet.status, 3);
    EXPECT_EQ(quiet.out, "Restored 1 file from the trash.\n");
    EXPECT_EQ(quiet.err, taken);
    EXPECT_EQ(Names(Trash() + "/files") + Names(Trash() + "/info"), "d d.trashinfo ");
    EXPECT_EQ(testfiles::ReadFile(tree + "/copies/c"), "same");
}

// Another program's action right at the rename back: a file it puts at the name stays
// untouched and the trashed file stays in the trash; a file it puts there right after
// is seen by the proof, and the information file stays.
TEST_F(RestoreTest, AnotherProgramsActionAtTheRenameIsSeen)
{
    struct Race
    {
        const char* when;
        std::function<std::string(const std::string& tree)> command;
        std::string reason;
        std::string atName;      // the content then at c's name; empty: nothing
        std::string trashAfter;  // the names then in files/ and info/
    };
    const std::string trash = Trash();
    const std::vector<Race> races = {
        {"before", [](const std::string& t) { return "printf 'saved meanwhile' >'" + t + "/copies/c'"; },
         "its name is taken by another file", "saved meanwhile", "c c.trashinfo "},
        {"before", [&](const std::string&) { return "rm '" + trash + "/files/c'"; },
         "it is no longer in the trash", "", "c.trashinfo "},
        {"before", [](const std::string& t) { return "rmdir '" + t + "/copies'"; },
         "the folder it came from is gone", "", "c c.trashinfo "},
        {"after", [](const std::string& t) { return "printf 'saved after' >'" + t + "/n' && mv '" + t + "/n' '" + t + "/copies/c'"; },
         "was put back, but another program took its name right after", "saved after", "c.trashinfo "},
    };
    int n = 0;
    for (const Race& race : races)
    {
        const std::string tree = Out("race" + std::to_string(++n));
        SCOPED_TRACE(std::to_string(n) + " " + race.when + ": " + race.reason);
        WriteFile(tree + "/ref/k", "same");
        WriteFile(tree + "/copies/c", "same");
        const std::string report = Report(tree);
        ASSERT_EQ(Cli("-q --trash '" + report + "'").status, 0);
        const struct stat inTrash = Lstat(trash + "/files/c");
        const Streams run = Hostile("--restore '" + report + "'", "renameat2", race.when, race.command(tree));
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, tree + "/copies/c: " + race.reason + "\n0 files restored; 1 left in the trash; 1 not in a trash\n");
        EXPECT_EQ(race.atName.empty() ? "" : testfiles::ReadFile(tree + "/copies/c"), race.atName);
        EXPECT_EQ(Names(trash + "/files") + Names(trash + "/info"), race.trashAfter);
        if (race.trashAfter[0] == 'c' && race.trashAfter[1] == ' ')
        {
            EXPECT_EQ(Lstat(trash + "/files/c").st_ino, inTrash.st_ino);
        }
        testfiles::RunCommand("rm -rf '" + trash + "'");
    }
}

// A restore stopped or killed has written the line of each file it put back, as a
// clean-up writes each act's; a stopped one says so in its summary.
TEST_F(RestoreTest, AStoppedOrKilledRestoreLeavesTheRecordOfEachFilePutBack)
{
    struct Stop
    {
        const char* signal;
        const char* when;  // at the second rename back
        std::string summary;
    };
    const std::vector<Stop> stops = {
        {"INT", "after", "Stopped. Restored 2 files from the trash.\n"},
        {"KILL", "before", ""},
    };
    for (const Stop& stop : stops)
    {
        SCOPED_TRACE(stop.signal);
        const std::string tree = Out(std::string("stop-") + stop.signal);
        WriteFile(tree + "/ref/k", "same");
        for (const char* name : {"c1", "c2", "c3"})
            WriteFile(tree + "/copies/" + name, "same");
        const std::string report = Report(tree);
        ASSERT_EQ(Cli("-q --trash '" + report + "'").status, 0);
        const std::string record = Out(std::string("record-") + stop.signal);
        const Streams run = Hostile("--restore '" + report + "' >'" + record + "'", "renameat2", stop.when,
                                    std::string("kill -") + stop.signal + " $TWINLODE_HOSTILE_PID", 1);
        EXPECT_EQ(run.status, stop.summary.empty() ? 128 + 9 : 130);
        const std::string restored = stop.summary.empty() ? "restored " + tree + "/copies/c1\n"
                                                          : "restored " + tree + "/copies/c1\nrestored " + tree +
                                                                "/copies/c2\n";
        EXPECT_EQ(testfiles::ReadFile(record), restored + stop.summary);
        EXPECT_EQ(Names(tree + "/copies"), stop.summary.empty() ? "c1 " : "c1 c2 ");
        testfiles::RunCommand("rm -rf '" + Trash() + "'");
    }
}

// The information file as a file manager reads it: GLib's key file reader, which gvfs
// (and so `gio trash --restore`) uses, finds the path and the date, whatever the marker.
TEST_F(RestoreTest, TwinlodesInformationFileReadsAsAnyOther)
{
    const std::string tree = Out("g");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/a b%", "same");
    const std::string report = Report(tree);
    ASSERT_EQ(Cli("-q --trash '" + report + "'").status, 0);
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, (Trash() + "/info/a b%.trashinfo").c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* path = g_key_file_get_string(file, "Trash Info", "Path", nullptr);
    gchar* date = g_key_file_get_string(file, "Trash Info", "DeletionDate", nullptr);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(date, nullptr);
    gchar* unescaped = g_uri_unescape_string(path, nullptr);
    EXPECT_EQ(std::string(unescaped), tree + "/copies/a b%");
    EXPECT_TRUE(std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}")));
    g_free(unescaped);
    g_free(date);
    g_free(path);
    g_key_file_free(file);
}

// The review window's undo: the outcome of its Move to Trash says where each name went,
// and the restore gives back, per file, whether it is back or why it stays; recorded in
// the selection, a file put back is present again and may be marked.
TEST_F(RestoreTest, TheUndoOfAMoveToTrashPutsBackWhatItMoved)
{
    const testfiles::EnvironmentSetting dataHome("XDG_DATA_HOME", Out("data"));
    const std::string tree = Out("u");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    WriteFile(tree + "/copies/d", "same");
    ASSERT_EQ(link((tree + "/copies/d").c_str(), (tree + "/copies/o").c_str()), 0);
    const std::string report = Report(tree);
    SearchResult read;
    ASSERT_FALSE(ReadResult(report, read));
    CleanSelection selection(read.groups, InTrashByFolder());
    selection.MarkAllBut(KeepRule::Reference, {});
    const auto index = [&](const std::string& name) {
        for (std::size_t f = 0; f < selection.FileCount(); ++f)
            if (selection.File(f).path == tree + "/copies/" + name)
                return f;
        ADD_FAILURE() << name;
        return std::size_t(0);
    };
    const std::size_t c = index("c"), d = index("d");
    const ino_t cInode = Lstat(tree + "/copies/c").st_ino;

    testfiles::RecordingReceiver receiver;
    const CleanUpOutcome moved =
        CarryOut(selection, selection.Plan(CleanSelection::Tell::Marked), CleanUpJob(), receiver, CleanUpLines());
    ASSERT_EQ(moved.handled, 2u);
    ASSERT_EQ(moved.files.size(), 2u);
    selection.Record(moved.files);
    for (const FileOutcome& file : moved.files)
    {
        ASSERT_EQ(file.act, FileOutcome::Act::Trashed);
        EXPECT_EQ(file.trashed.size(), file.file == d ? 2u : 1u);  // d and its other name o
        for (const TrashedAs& name : file.trashed)
            EXPECT_EQ(name.trash, Trash());
    }
    WriteFile(tree + "/copies/d", "taken");

    // A stop asked for before the first file leaves every file in the trash.
    receiver.cancel = true;
    const RestoreOutcome stopped = RestoreTrashed(moved.files, receiver);
    EXPECT_EQ(stopped.kind, RestoreOutcome::Kind::Interrupted);
    EXPECT_TRUE(stopped.files.empty());
    EXPECT_EQ(Names(Trash() + "/files"), "c d o ");

    receiver.cancel = false;
    const RestoreOutcome undone = RestoreTrashed(moved.files, receiver);
    EXPECT_EQ(undone.kind, RestoreOutcome::Kind::Done);
    EXPECT_EQ(undone.restored, 2u);  // c, and d's other name o
    EXPECT_EQ(undone.leftInTrash, 1u);
    ASSERT_EQ(undone.files.size(), 2u);
    for (const FileOutcome& file : undone.files)
    {
        SCOPED_TRACE(selection.File(file.file).path);
        EXPECT_EQ(file.act, file.file == c ? FileOutcome::Act::Restored : FileOutcome::Act::Trashed);
        EXPECT_EQ(file.problem ? file.problem->text : "", file.file == c ? "" : "its name is taken by another file");
        EXPECT_EQ(file.trashed.size(), file.file == c ? 0u : 1u);
    }
    selection.Record(undone.files);
    EXPECT_EQ(selection.StateOf(c), CleanSelection::State::Present);
    EXPECT_EQ(selection.StateOf(d), CleanSelection::State::Trashed);
    ASSERT_NE(selection.ProblemOf(d), nullptr);
    EXPECT_EQ(selection.ProblemOf(d)->text, "its name is taken by another file");
    EXPECT_FALSE(selection.SetMark(c, true));
    EXPECT_EQ(Lstat(tree + "/copies/c").st_ino, cInode);
    EXPECT_EQ(Lstat(tree + "/copies/o").st_ino, Lstat(Trash() + "/files/d").st_ino);
    EXPECT_EQ(Names(Trash() + "/files") + Names(Trash() + "/info"), "d d.trashinfo ");
}
