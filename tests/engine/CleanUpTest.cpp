// SPDX-License-Identifier: MIT
// The clean-up from a JSON result, through the real command line on real trees: every
// copy changed after the report is left alone, the trash is laid out as the desktop
// reads it, and a dry run changes nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/engine/CleanUpFixture.h"
#include "tests/support/Privileges.h"
#include "tests/support/ReadBack.h"

using namespace enginetest;
using testfiles::WriteFile;


// Each way a copy or its kept file can change between the report and the clean-up.
TEST_F(CleanUpTest, ACopyChangedSinceTheReportIsLeftAlone)
{
    const std::string changed = "changed since the report";
    const std::string keptChanged = "the kept file changed since the report";
    struct Case
    {
        const char* name;
        std::function<void(const std::string& tree, const std::string& report)> tamper;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"appended", [](const std::string& t, const std::string&) {
             WriteFile(t + "/copies/c", "same bytes+");
         }, changed},
        {"rewritten, time put back", [](const std::string& t, const std::string&) {
             const struct stat before = Lstat(t + "/copies/c");
             WriteFile(t + "/copies/c", "SAME BYTES");
             const timespec times[2] = {before.st_atim, before.st_mtim};
             utimensat(AT_FDCWD, (t + "/copies/c").c_str(), times, 0);
         }, changed},
        {"replaced by a link", [](const std::string& t, const std::string&) {
             unlink((t + "/copies/c").c_str());
             ASSERT_EQ(symlink((t + "/ref/k").c_str(), (t + "/copies/c").c_str()), 0);
         }, changed},
        {"replaced by an equal file", [](const std::string& t, const std::string&) {
             unlink((t + "/copies/c").c_str());
             WriteFile(t + "/copies/c", "same bytes");
         }, changed},
        {"replaced by a FIFO", [](const std::string& t, const std::string&) {
             unlink((t + "/copies/c").c_str());
             ASSERT_EQ(mkfifo((t + "/copies/c").c_str(), 0600), 0);
         }, changed},
        {"kept changed", [](const std::string& t, const std::string&) {
             WriteFile(t + "/ref/k", "same bytes, and more");
         }, keptChanged},
        {"kept deleted", [](const std::string& t, const std::string&) { unlink((t + "/ref/k").c_str()); },
         "the kept file no longer exists"},
        {"deleted", [](const std::string& t, const std::string&) { unlink((t + "/copies/c").c_str()); },
         "no longer exists"},
        {"folder deleted", [](const std::string& t, const std::string&) {
             testfiles::RunCommand("rm -r '" + t + "/copies'");
         }, "no longer exists"},
        {"hard-linked to the kept file", [](const std::string& t, const std::string&) {
             unlink((t + "/copies/c").c_str());
             ASSERT_EQ(link((t + "/ref/k").c_str(), (t + "/copies/c").c_str()), 0);
         }, "is the same file as the kept one"},
        {"paired with a different file", [](const std::string& t, const std::string& report) {
             std::string text = testfiles::ReadFile(report);
             Replace(text, t + "/copies/c\"", t + "/copies/other\"");
             Replace(text, KeyText(Lstat(t + "/copies/c")), KeyText(Lstat(t + "/copies/other")));
             WriteFile(report, text);
         }, "differs from the kept file"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string tree = Out("case" + std::to_string(++n));
        WriteFile(tree + "/ref/k", "same bytes");
        WriteFile(tree + "/copies/c", "same bytes");
        WriteFile(tree + "/copies/other", "Different!");
        const std::string report = Report(tree);
        c.tamper(tree, report);
        const std::string target = c.reason == "differs from the kept file" ? "/copies/other" : "/copies/c";
        const struct stat before = Lstat(tree + target);
        const bool gone = access((tree + target).c_str(), F_OK) != 0;
        const Streams run = Cli("--trash '" + report + "'");
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, tree + target + ": " + c.reason + "\n0 copies, 0 B; 1 left alone\n");
        EXPECT_EQ(run.out, "Moved 0 copies to the trash.\n");
        if (gone)
            continue;
        const struct stat after = Lstat(tree + target);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
    }
}

// The information files as the desktop reads them, and a name already in the trash.
TEST_F(CleanUpTest, TrashHoldsEachCopyWithItsInformation)
{
    const std::string tree = Out("t");
    const std::string odd = "a b%\n\xff";
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/" + odd, "same");
    WriteFile(tree + "/copies/x/" + odd, "same");
    const std::string report = Report(tree);
    const Streams run = Cli("--trash '" + report + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string shown = "a b%\\u000A\\xFF";
    EXPECT_EQ(run.out, "trashed " + tree + "/copies/" + shown + " (kept " + tree + "/ref/k)\ntrashed " + tree +
                           "/copies/x/" + shown + " (kept " + tree + "/ref/k)\nMoved 2 copies to the trash.\n");
    const std::string trash = Out("data") + "/Trash";
    const std::string escaped = testfiles::ReadFile(trash + "/info/" + odd + ".trashinfo");
    const std::string second = testfiles::ReadFile(trash + "/info/" + odd + ".2.trashinfo");
    const std::string date = "\nDeletionDate=";
    ASSERT_NE(escaped.find(date), std::string::npos);
    EXPECT_EQ(escaped.substr(0, escaped.find(date)), "[Trash Info]\nPath=" + tree + "/copies/a%20b%25%0A%FF");
    EXPECT_EQ(second.substr(0, second.find(date)), "[Trash Info]\nPath=" + tree + "/copies/x/a%20b%25%0A%FF");
    // After the date, the file Twinlode moved, by the device and inode it has in the trash.
    const auto moved = [&](const std::string& name) {
        const struct stat st = Lstat(trash + "/files/" + name);
        return "X-Twinlode-File=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "\n";
    };
    EXPECT_EQ(escaped.substr(escaped.find(date) + date.size() + 20), moved(odd));
    EXPECT_EQ(second.substr(second.find(date) + date.size() + 20), moved(odd + ".2"));
    EXPECT_EQ(testfiles::ReadFile(trash + "/files/" + odd), "same");
    EXPECT_EQ(testfiles::ReadFile(trash + "/files/" + odd + ".2"), "same");
    EXPECT_NE(access((tree + "/copies/" + odd).c_str(), F_OK), 0);
    EXPECT_EQ(testfiles::ReadFile(tree + "/ref/k"), "same");
}

// A dry run says what it would do and changes no file.
TEST_F(CleanUpTest, DryRunChangesNothing)
{
    const std::string tree = Out("d");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    WriteFile(tree + "/copies/e", "same");
    const std::string report = Report(tree);
    std::vector<struct stat> before;
    for (const char* name : {"/ref/k", "/copies/c", "/copies/e"})
        before.push_back(Lstat(tree + name));
    for (const char* action : {"--trash", "--hardlink"})
    {
        const Streams run = Cli(std::string(action) + " '" + report + "' --dry-run");
        EXPECT_EQ(run.status, 0);
        const std::string verb = action == std::string("--trash") ? "trash " : "hardlink ";
        // The real run would make the missing trash, so the dry run says so.
        const std::string made = verb == "trash " ? "would make the trash " + Out("data") + "/Trash\n" : "";
        EXPECT_EQ(run.out, made + verb + tree + "/copies/c (keeps " + tree + "/ref/k)\n" + verb + tree +
                               "/copies/e (keeps " + tree + "/ref/k)\n2 copies, 8 B; 0 left alone\n");
    }
    int k = 0;
    for (const char* name : {"/ref/k", "/copies/c", "/copies/e"})
    {
        const struct stat after = Lstat(tree + name);
        EXPECT_EQ(after.st_ino, before[k].st_ino);
        EXPECT_EQ(after.st_size, before[k].st_size);
        EXPECT_EQ(after.st_nlink, before[k].st_nlink);
        ++k;
    }
    EXPECT_NE(access((Out("data") + "/Trash").c_str(), F_OK), 0);
}

// A report that cannot be trusted whole is refused whole, and nothing is touched.
TEST_F(CleanUpTest, AnUntrustworthyReportIsRefusedWhole)
{
    const std::string tree = Out("r");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    const std::string report = Report(tree);
    const std::string text = testfiles::ReadFile(report);
    const std::size_t copyAt = text.find(", {\"path\": \"" + tree + "/copies/c\"");
    ASSERT_NE(copyAt, std::string::npos);
    const std::string oneFile = text.substr(0, copyAt) + text.substr(text.find("}}", copyAt) + 2);
    struct Case
    {
        std::string from, to, why;
    };
    const std::vector<Case> cases = {
        {"{", "[", "not a Twinlode JSON result with file keys"},
        {"\"version\": \"Twinlode", "\"version\": \"Other", "not a Twinlode JSON result with file keys"},
        {"\"start_folders\"", "\"folders\"", "not a Twinlode JSON result with file keys"},
        {"\"sha256\"", "\"md5\"", "group 1 has no valid \"sha256\""},
        {"\"ctime_ns\"", "\"ctime\"", "group 1, file 1's key has no valid \"ctime_ns\""},
        {tree + "/copies/c\"", tree + "/ref/k\"", "group 1, file 2 is listed twice"},
        {text, oneFile, "group 1 has fewer than two files"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        std::string edited = text;
        Replace(edited, c.from, c.to);
        WriteFile(Out("edited.json"), edited);
        const struct stat before = Lstat(tree + "/copies/c");
        const Streams run = Cli("--hardlink '" + Out("edited.json") + "'");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "twinlode-cli: Report refused: " + Out("edited.json") + ": " + c.why + "\n");
        EXPECT_EQ(Lstat(tree + "/copies/c").st_ino, before.st_ino);
        EXPECT_EQ(Lstat(tree + "/copies/c").st_nlink, 1u);
    }
}

// A clean-up and a restore take their report and their own options only.
TEST_F(CleanUpTest, SearchOperandsAndOptionsWithACleanUpAreAUsageError)
{
    const std::string keepAlone = "--keep and --keep-first go with --trash, --hardlink or --dedupe only";
    const std::string exclusive = "--trash, --hardlink and --dedupe cannot be given together, nor twice";
    const std::string restoreAlone = "--restore cannot be given with --trash, --hardlink or --dedupe, nor twice";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--trash r.json folder", "--trash takes no FOLDER or OUTPUT_FILE"},
        {"--hardlink r.json --exclude '*.o'", "--hardlink cannot be given with the search option --exclude"},
        {"--reference x --trash r.json", "--trash cannot be given with the search option --reference"},
        {"--dedupe r.json folder out.csv", "--dedupe takes no FOLDER or OUTPUT_FILE"},
        {"--hardlink r.json --dedupe r.json", exclusive},
        {"--trash r.json --hardlink r.json", exclusive},
        {"--dedupe r.json --dedupe r.json", exclusive},
        {"-n folder out.csv", "--dry-run goes with --trash, --hardlink, --dedupe or --restore only"},
        {"--keep-first folder out.csv", keepAlone},
        {"--restore r.json folder out.csv", "--restore takes no FOLDER or OUTPUT_FILE"},
        {"--restore r.json --min-size 1K", "--restore cannot be given with the search option --min-size"},
        {"--restore r.json --keep first", keepAlone},
        {"--restore r.json --trash r.json", restoreAlone},
        {"--hardlink r.json --restore r.json", restoreAlone},
        {"--dedupe r.json --restore r.json", restoreAlone},
        {"--restore r.json --dedupe r.json", restoreAlone},
        {"--restore r.json --restore r.json", restoreAlone},
        {"--restore ''", "--restore: the file name is empty"},
        {"--restore -q r.json", "--restore: '-q' looks like an option; a report of that name is './-q'"},
    };
    for (const auto& [args, problem] : cases)
    {
        const Streams run = Cli(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.err, "twinlode-cli: " + problem + "\nTry 'twinlode-cli --help'.\n") << args;
    }
}

// The kept file takes the copy's name in one rename; where the folder forbids it, the
// copy stays and no other name is left behind.
TEST_F(CleanUpTest, HardLinkReplacesTheCopyOrLeavesItWhole)
{
    if (testfiles::RanAsNobody())
        return;
    for (const bool writable : {true, false})
    {
        SCOPED_TRACE(writable);
        const std::string tree = Out(writable ? "w" : "ro");
        WriteFile(tree + "/ref/k", "same");
        WriteFile(tree + "/copies/c", "same");
        const std::string report = Report(tree);
        const struct stat copy = Lstat(tree + "/copies/c");
        ASSERT_EQ(chmod((tree + "/copies").c_str(), writable ? 0755 : 0555), 0);
        const Streams run = Cli("--hardlink '" + report + "'");
        ASSERT_EQ(chmod((tree + "/copies").c_str(), 0755), 0);
        EXPECT_EQ(run.status, writable ? 0 : 3);
        EXPECT_EQ(run.out, writable ? "linked " + tree + "/copies/c to " + tree + "/ref/k\nReplaced 1 copy by hard links.\n"
                                    : "Replaced 0 copies by hard links.\n");
        EXPECT_EQ(run.err, writable ? "1 copy, 4 B; 0 left alone\n"
                                    : tree + "/copies/c: cannot link: Permission denied\n0 copies, 0 B; 1 left alone\n");
        EXPECT_EQ(Lstat(tree + "/copies/c").st_ino, writable ? Lstat(tree + "/ref/k").st_ino : copy.st_ino);
        EXPECT_EQ(testfiles::RunCommand("ls -A '" + tree + "/copies'"), "c\n");
    }
}

// Ctrl-C stops between copies: each copy is where it was, or wholly in the trash.
TEST_F(CleanUpTest, InterruptLeavesEachCopyWholeInOnePlace)
{
    const std::string tree = Out("i");
    const std::vector<std::string> names = {"k", "c1", "c2", "c3", "c4", "c5"};
    std::vector<ino_t> inodes;
    for (const std::string& name : names)
    {
        const std::string path = tree + (name == "k" ? "/ref/" : "/copies/") + name;
        WriteFile(path, "");
        ASSERT_EQ(truncate(path.c_str(), 1LL << 30), 0);
        inodes.push_back(Lstat(path).st_ino);
    }
    const std::string report = Report(tree);
    const std::string trash = Out("data") + "/Trash";
    int status = -1;
    const std::string out = testfiles::RunCommand("XDG_DATA_HOME='" + Out("data") + "' python3 " TWINLODE_TEST_DIR
                                                  "/interrupt_cli.py SIGINT --at-entry '" + trash +
                                                      "/info' " TWINLODE_CLI " --trash '" + report + "'",
                                                  &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(out.substr(0, 4), "130\n") << out;
    std::size_t moved = 0;
    for (std::size_t k = 1; k < names.size(); ++k)
    {
        const bool inTrash = access((trash + "/files/" + names[k]).c_str(), F_OK) == 0;
        const std::string now = inTrash ? trash + "/files/" + names[k] : tree + "/copies/" + names[k];
        EXPECT_EQ(Lstat(now).st_ino, inodes[k]) << names[k];
        EXPECT_EQ(Lstat(now).st_size, 1LL << 30) << names[k];
        EXPECT_EQ(inTrash, access((trash + "/info/" + names[k] + ".trashinfo").c_str(), F_OK) == 0) << names[k];
        EXPECT_NE(inTrash, access((tree + "/copies/" + names[k]).c_str(), F_OK) == 0) << names[k];
        moved += inTrash;
    }
    EXPECT_GE(moved, 1u);
    EXPECT_LT(moved, names.size() - 1);
    std::string record;
    for (std::size_t k = 1; k < names.size(); ++k)
        if (access((trash + "/files/" + names[k]).c_str(), F_OK) == 0)
            record += "trashed " + tree + "/copies/" + names[k] + " (kept " + tree + "/ref/k)\n";
    EXPECT_EQ(out.substr(4),
              record + "Stopped. Moved " + std::to_string(moved) + (moved == 1 ? " copy" : " copies") + " to the trash.\n");
}

// A copy on another file system than the home trash goes to the trash of its own top
// folder: a shared, sticky .Trash when there is one, else .Trash-$uid; with neither
// usable it is left alone. Each case on a file system of its own, in a mount namespace.
TEST_F(CleanUpTest, ACopyElsewhereGoesToItsTopFolderTrash)
{
    if (!testfiles::CanUnshareMounts())
        GTEST_SKIP() << "needs root to mount a file system of its own";
    struct Case
    {
        std::string prepare, expected;
    };
    // The last line is the marker the information file must hold: the device and inode
    // of the file in the trash, as stat sees them.
    const std::string info = "[Trash Info]\nPath=copies/c\nX-Twinlode-File=@\n";
    const std::string m = Out("m");
    const std::string moved = "trashed " + m + "/copies/c (kept " + m + "/ref/k)\nMoved 1 copy to the trash.\n0\n";
    const std::vector<Case> cases = {
        {"", moved + ".Trash-0/files/c .Trash-0/info/c.trashinfo\n" + info + "X-Twinlode-File=@\n"},
        {"mkdir -m 1777 .Trash", moved + ".Trash/0/files/c .Trash/0/info/c.trashinfo\n" + info + "X-Twinlode-File=@\n"},
        {"mkdir -m 0777 .Trash", moved + ".Trash-0/files/c .Trash-0/info/c.trashinfo\n" + info + "X-Twinlode-File=@\n"},
        {"mkdir -m 1777 real && ln -s real .Trash",
         moved + ".Trash-0/files/c .Trash-0/info/c.trashinfo\n" + info + "X-Twinlode-File=@\n"},
        {"touch .Trash-0", "Moved 0 copies to the trash.\n3\nc\n.Trash-0\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prepare);
        testfiles::MakeDirs(m);
        const std::string script =
            "mount -t tmpfs none '" + m + "' && cd '" + m + "' && mkdir ref copies && printf same >ref/k && " +
            "printf same >copies/c && " + (c.prepare.empty() ? "" : c.prepare + " && ") + TWINLODE_CLI +
            " -q --force --reference ref copies '" + Out("r.json") + "' >/dev/null && { XDG_DATA_HOME='" + Out("data") +
            "' " TWINLODE_CLI " --trash '" + Out("r.json") + "' 2>/dev/null; echo \\$?; } && " +
            "ls copies; find .Trash* -type f 2>/dev/null | sort | tr '\\n' ' ' | sed 's/ $//'; echo; " +
            "cat .Trash*/info/c.trashinfo .Trash/*/info/c.trashinfo 2>/dev/null | grep -v DeletionDate; " +
            "stat -c X-Twinlode-File=%d:%i .Trash*/files/c .Trash/*/files/c 2>/dev/null";
        std::string out = testfiles::RunCommand("unshare -m sh -c \"" + script + "\"");
        const std::size_t marker = out.rfind("X-Twinlode-File=");
        if (marker != std::string::npos)
        {
            const std::string line = out.substr(marker);
            for (std::size_t at; (at = out.find(line)) != std::string::npos;)
                out.replace(at, line.size(), "X-Twinlode-File=@\n");
        }
        EXPECT_EQ(out, c.expected);
    }
}

// Linking a copy moves the kept file's link count and change time: the other copies of
// the group are linked in the same run all the same, as the dry run promised.
TEST_F(CleanUpTest, EveryCopyOfAGroupIsLinkedInOneRun)
{
    const std::string tree = Out("g");
    WriteFile(tree + "/ref/k", "same");
    for (const char* name : {"c1", "c2", "c3", "c4"})
        WriteFile(tree + "/copies/" + name, "same");
    const std::string report = Report(tree);
    const Streams dry = Cli("--hardlink '" + report + "' --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    const Streams run = Cli("--hardlink '" + report + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "4 copies, 16 B; 0 left alone\n");
    for (const char* name : {"c1", "c2", "c3", "c4"})
        EXPECT_EQ(Lstat(tree + "/copies/" + name).st_ino, Lstat(tree + "/ref/k").st_ino) << name;
    EXPECT_EQ(Lstat(tree + "/ref/k").st_nlink, 5u);
    // A second run finds nothing left to do, and says why.
    const Streams again = Cli("--hardlink '" + report + "'");
    EXPECT_EQ(again.status, 3);
    EXPECT_EQ(again.err.substr(0, again.err.find('\n')), tree + "/copies/c1: is the same file as the kept one");
}

// A copy with several names in the searched folders: the report lists them with it, and
// one run handles every name, so that its bytes are freed at once and counted once.
TEST_F(CleanUpTest, EveryNameOfACopyIsHandledInOneRun)
{
    struct Case
    {
        const char* action;
        std::vector<std::string> out;  // the record lines, the copy's names in the order listed
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"--hardlink", {"linked @/copies/a to @/ref/k", "linked @/copies/b/second to @/ref/k"},
         "Replaced 1 copy by hard links."},
        {"--trash", {"trashed @/copies/a (kept @/ref/k)", "trashed @/copies/b/second (kept @/ref/k)"},
         "Moved 1 copy to the trash."},
    };
    testfiles::MakeDirs(Trash() + "/files");
    testfiles::MakeDirs(Trash() + "/info");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.action);
        const std::string tree = Out(std::string("names") + c.action);
        WriteFile(tree + "/ref/k", "same");
        WriteFile(tree + "/copies/a", "same");
        testfiles::MakeDirs(tree + "/copies/b");
        ASSERT_EQ(link((tree + "/copies/a").c_str(), (tree + "/copies/b/second").c_str()), 0);
        const std::string report = Report(tree);
        const std::string text = testfiles::ReadFile(report);
        EXPECT_NE(text.find("\"other_names\": [{\"path\": \"" + tree + "/copies/b/second\"}]"), std::string::npos)
            << text;
        EXPECT_NE(text.find("\"redundant_copies\": 1,"), std::string::npos) << text;

        const Streams run = Cli(std::string(c.action) + " '" + report + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        std::string out;
        for (std::string line : c.out)
        {
            for (std::size_t at; (at = line.find('@')) != std::string::npos;)
                line.replace(at, 1, tree);
            out += line + "\n";
        }
        EXPECT_EQ(run.out, out + c.summary + "\n");
        EXPECT_EQ(run.err, "1 copy, 4 B; 0 left alone\n");
        if (std::string(c.action) == "--hardlink")
        {
            EXPECT_EQ(Lstat(tree + "/copies/a").st_ino, Lstat(tree + "/ref/k").st_ino);
            EXPECT_EQ(Lstat(tree + "/copies/b/second").st_ino, Lstat(tree + "/ref/k").st_ino);
            EXPECT_EQ(Lstat(tree + "/ref/k").st_nlink, 3u);
        }
        else
        {
            EXPECT_FALSE(testfiles::Exists(tree + "/copies/a"));
            EXPECT_FALSE(testfiles::Exists(tree + "/copies/b/second"));
        }
    }
}

// A name the report lists for a copy that no longer leads to it is left alone with its
// reason; the copy's bytes are then not counted as freed.
TEST_F(CleanUpTest, AnOtherNameThatChangedIsLeftAlone)
{
    const std::string tree = Out("renamed");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/a", "same");
    testfiles::MakeDirs(tree + "/copies/b");
    ASSERT_EQ(link((tree + "/copies/a").c_str(), (tree + "/copies/b/z").c_str()), 0);
    const std::string report = Report(tree);
    // The other name's folder moved away, and another file of the same bytes put in its
    // place: the copy itself is as the report measured it.
    ASSERT_EQ(rename((tree + "/copies/b").c_str(), (tree + "/copies/moved").c_str()), 0);
    WriteFile(tree + "/copies/b/z", "same");
    const Streams run = Cli("--hardlink '" + report + "'");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, tree + "/copies/b/z: changed since the report\n0 copies, 0 B; 1 left alone\n");
    EXPECT_EQ(Lstat(tree + "/copies/a").st_ino, Lstat(tree + "/ref/k").st_ino);
    EXPECT_NE(Lstat(tree + "/copies/b/z").st_ino, Lstat(tree + "/ref/k").st_ino);
    EXPECT_EQ(testfiles::ReadFile(tree + "/copies/b/z"), "same");
}

// A report is held inside its start folders: every path absolute, of plain names, and
// below one of them; else it is refused whole and nothing is touched.
TEST_F(CleanUpTest, AReportReachingOutOfItsFoldersIsRefusedWhole)
{
    const std::string tree = Out("h");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    WriteFile(Out("outside/c"), "same");
    const std::string report = Report(tree);
    const std::string text = testfiles::ReadFile(report);
    const std::string copy = "\"path\": \"" + tree + "/copies/c\"";
    const auto bytes = [](const std::string& path) {
        return "\"path\": \"x\", \"path_bytes\": \"" + testfiles::RunCommand("printf '%s' '" + path + "' | base64 -w0") + "\"";
    };
    struct Case
    {
        std::string to, why;
    };
    const std::string plain = "group 1, file 2 has no absolute path of plain names";
    const std::vector<Case> cases = {
        {"\"path\": \"" + tree + "/copies/../../outside/c\"", plain},
        {"\"path\": \"" + tree + "/copies/./c\"", plain},
        {"\"path\": \"" + tree + "/copies//c\"", plain},
        {"\"path\": \"copies/c\"", plain},
        {"\"path\": \"" + Out("outside/c") + "\"", "group 1, file 2 lies in none of the report's start folders"},
        {"\"path\": \"" + tree + "/copiesX/c\"", "group 1, file 2 lies in none of the report's start folders"},
        {"\"path\": \"x\", \"path_bytes\": \"" +
             testfiles::RunCommand("printf '" + tree + "/copies/c\\0x' | base64 -w0") + "\"",
         plain},
        {bytes(tree + "/copies/c/.."), plain},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        std::string edited = text;
        Replace(edited, copy, c.to);
        WriteFile(Out("edited.json"), edited);
        for (const char* dry : {"", " --dry-run"})
        {
            const Streams run = Cli("--trash '" + Out("edited.json") + "'" + dry);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "twinlode-cli: Report refused: " + Out("edited.json") + ": " + c.why + "\n");
        }
        EXPECT_EQ(testfiles::ReadFile(Out("outside/c")), "same");
        EXPECT_EQ(testfiles::ReadFile(tree + "/copies/c"), "same");
    }
}

// A report that is no regular file is refused with one line, never read.
TEST_F(CleanUpTest, AReportThatIsNoFileIsRefused)
{
    testfiles::MakeDirs(Out("folder.json"));
    ASSERT_EQ(mkfifo(Out("fifo.json").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Out("folder.json"), "is a folder"},
        {Out("fifo.json"), "not a regular file"},
        {Out("missing.json"), "No such file or directory"},
    };
    for (const auto& [path, why] : cases)
    {
        const Streams run = Cli("--trash '" + path + "'");
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_EQ(run.err, "twinlode-cli: Report refused: " + path + ": " + why + "\n");
    }
    const Streams option = Cli("--trash -n r.json");
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err, "twinlode-cli: --trash: '-n' looks like an option; a report of that name is './-n'\n"
                          "Try 'twinlode-cli --help'.\n");
}

// What is left alone is said and counted: a group without a reference (with the way
// out), and a file listed again under another name of the same file. -q keeps only
// those messages and the summary.
TEST_F(CleanUpTest, WhatIsLeftAloneIsSaid)
{
    const std::string tree = Out("s");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    WriteFile(tree + "/copies/a1", "other");
    WriteFile(tree + "/copies/a2", "other");
    WriteFile(tree + "/copies/b1", "third");
    WriteFile(tree + "/copies/b2", "third");
    const std::string report = Report(tree);
    // The copy's other name listed too, with its key: one file, acted on once.
    const std::string keyBefore = KeyText(Lstat(tree + "/copies/c"));
    ASSERT_EQ(link((tree + "/copies/c").c_str(), (tree + "/copies/c-again").c_str()), 0);
    std::string text = testfiles::ReadFile(report);
    Replace(text, keyBefore, KeyText(Lstat(tree + "/copies/c")));
    const std::size_t at = text.find("{\"path\": \"" + tree + "/copies/c\"");
    ASSERT_NE(at, std::string::npos);
    const std::string entry = text.substr(at, text.find("}}", at) + 2 - at);
    std::string again = entry;
    Replace(again, "/copies/c\"", "/copies/c-again\"");
    Replace(text, entry, entry + ", " + again);
    WriteFile(report, text);
    const std::string lines = tree + "/copies/c-again: is the same file as one listed before\n" +
                              "2 groups have no reference file and were left alone; --keep first (or oldest, newest, "
                              "shortest-path) picks a file to keep\n";
    // Said, but nothing needs attention: no file is left behind.
    const Streams dry = Cli("--trash '" + report + "' --dry-run");
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.err, lines);
    const Streams quiet = Cli("-q --trash '" + report + "'");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, lines);
    EXPECT_EQ(quiet.out, "Moved 1 copy to the trash.\n");
    EXPECT_EQ(testfiles::ReadFile(tree + "/copies/c-again"), "same");
}

// The dry run makes every check the real run makes: a missing home trash is one it
// would make, whole; a home trash that is the user's own link is followed.
TEST_F(CleanUpTest, TheDryRunPredictsTheRealRun)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& home)> prepare;
        std::string trash;  // relative to home
    };
    const std::vector<Case> cases = {
        {"no .local", [](const std::string& home) { testfiles::MakeDirs(home); }, ".local/share/Trash"},
        {"Trash an own link", [](const std::string& home) {
             testfiles::MakeDirs(home + "/elsewhere/Trash");
             testfiles::MakeDirs(home + "/.local/share");
             ASSERT_EQ(symlink("../../elsewhere/Trash", (home + "/.local/share/Trash").c_str()), 0);
         }, "elsewhere/Trash"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string home = Out("home" + std::to_string(++n));
        c.prepare(home);
        const std::string tree = Out("p" + std::to_string(n));
        WriteFile(tree + "/ref/k", "same");
        WriteFile(tree + "/copies/c", "same");
        const std::string report = Report(tree);
        const std::string env = "env -u XDG_DATA_HOME HOME='" + home + "' ";
        int status = -1;
        const std::string dry = testfiles::RunCommand(env + TWINLODE_CLI " --trash '" + report + "' --dry-run 2>&1", &status);
        EXPECT_EQ(status, 0) << dry;
        const bool made = c.trash == ".local/share/Trash";
        EXPECT_EQ(dry, "would make the trash " + home + "/.local/share/Trash" + (made ? "" : "/files") + "\ntrash " +
                           tree + "/copies/c (keeps " + tree + "/ref/k)\n1 copy, 4 B; 0 left alone\n");
        const std::string real = testfiles::RunCommand(env + TWINLODE_CLI " --trash '" + report + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << real;
        EXPECT_EQ(testfiles::ReadFile(home + "/" + c.trash + "/files/c"), "same");
        for (const char* level : {"/.local", "/.local/share", "/.local/share/Trash"})
            EXPECT_TRUE(!made || (Lstat(home + level).st_mode & 07777) == 0700u) << level;
    }
}

// A copy reached through a bind mount shares its device with the home trash and the
// kept file, but no rename or link crosses mounts: both runs leave it alone.
TEST_F(CleanUpTest, ACopyThroughABindMountIsLeftAloneInBothRuns)
{
    if (!testfiles::CanUnshareMounts())
        GTEST_SKIP() << "needs root to mount a file system of its own";
    const std::string m = Out("bm");
    testfiles::MakeDirs(m);
    const std::string script =
        "mount -t tmpfs none '" + m + "' && cd '" + m + "' && mkdir -p ref copies alias data && printf same >ref/k && " +
        "printf same >copies/c && mount --bind copies alias && " + TWINLODE_CLI +
        " -q --reference ref alias r.json >/dev/null && for a in '--trash' '--hardlink'; do for d in '' '--dry-run'; do "
        "XDG_DATA_HOME='" + m + "/data' " TWINLODE_CLI " \\$a r.json \\$d 2>&1 >/dev/null; echo \\$?; done; done; "
        "ls copies; ls -A data";
    const std::string out = testfiles::RunCommand("unshare -m sh -c \"" + script + "\"");
    const std::string trashLine = m + "/alias/c: its trash is on another mount\n0 copies, 0 B; 1 left alone\n3\n";
    const std::string linkLine = m + "/alias/c: on another mount than the kept file\n0 copies, 0 B; 1 left alone\n3\n";
    EXPECT_EQ(out, trashLine + trashLine.substr(0, trashLine.find('\n') + 1) + "3\n" + linkLine +
                       linkLine.substr(0, linkLine.find('\n') + 1) + "3\nc\n");
}

// Another user's file cannot be held against its writers (leases are the owner's): the
// copy is left alone with that reason rather than acted on unguarded.
TEST_F(CleanUpTest, AFileThatCannotBeHeldIsLeftAlone)
{
    const std::string asUser = testfiles::AsNobody();
    if (asUser.empty())
        GTEST_SKIP() << "needs root to give the files to another user than the one cleaning up";
    const std::string tree = Out("u");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    ASSERT_EQ(testfiles::RunCommand("chmod -R a+rX '" + tmp.Path() + "' && chmod 0777 '" + tmp.Path() + "' && echo ok"),
              "ok\n");
    const std::string report = Report(tree);
    ASSERT_EQ(chmod(report.c_str(), 0644), 0);
    for (const char* dry : {" --dry-run", ""})
    {
        const Streams run = Cli("--trash '" + report + "'" + dry, "", asUser);
        EXPECT_EQ(run.status, 3) << dry;
        EXPECT_EQ(run.err, tree + "/copies/c: cannot be held against writers: Permission denied\n" +
                               (*dry ? "" : "0 copies, 0 B; 1 left alone\n"));
    }
    EXPECT_EQ(testfiles::ReadFile(tree + "/copies/c"), "same");
}

// A file in a trash is neither kept nor acted on, even when the report lists it first:
// a group is acted on through the files outside the trash only, and one with fewer
// than two of them is left alone, counted.
TEST_F(CleanUpTest, AFileInATrashIsNeverKeptNorActedOn)
{
    const std::string tree = Out("tr");
    WriteFile(Trash() + "/files/x", "one");
    WriteFile(tree + "/copies/a", "one");
    WriteFile(tree + "/copies/b", "one");
    WriteFile(Trash() + "/files/k", "two");
    WriteFile(tree + "/copies/c", "two");
    testfiles::MakeDirs(Trash() + "/info");
    const std::string report = Out("tr.json");
    ASSERT_EQ(Cli("-q --include-trash '" + Trash() + "' '" + tree + "' '" + report + "'").status, 0);
    const std::string text = testfiles::ReadFile(report);
    ASSERT_LT(text.find(Trash() + "/files/x"), text.find(tree + "/copies/a")) << text;
    // In the order the report lists them (its groups go by digest).
    std::string x = Trash() + "/files/x: lies in a trash folder\n", k = Trash() + "/files/k: lies in a trash folder\n";
    if (text.find(Trash() + "/files/k") < text.find(Trash() + "/files/x"))
        std::swap(x, k);
    const std::string said = x + k + "1 group has fewer than two files outside a trash and was left alone\n";
    const Streams dry = Cli("--trash '" + report + "' --keep-first --dry-run");
    EXPECT_EQ(dry.status, 3);
    EXPECT_EQ(dry.err, said);
    EXPECT_EQ(dry.out, "trash " + tree + "/copies/b (keeps " + tree + "/copies/a)\n1 copy, 3 B; 2 left alone\n");
    const Streams run = Cli("--hardlink '" + report + "' --keep-first");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, said + "1 copy, 3 B; 2 left alone\n");
    EXPECT_EQ(Lstat(tree + "/copies/b").st_ino, Lstat(tree + "/copies/a").st_ino);
    EXPECT_EQ(Lstat(Trash() + "/files/x").st_nlink, 1u);
    EXPECT_EQ(testfiles::ReadFile(tree + "/copies/c"), "two");
}

// A folder given with ".." is searched as the file system resolves it, so that its
// report holds plain paths that a clean-up accepts.
TEST_F(CleanUpTest, AFolderGivenWithDotDotGivesAReportToCleanUpFrom)
{
    const std::string tree = Out("dd");
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    testfiles::MakeDirs(tree + "/other");
    const std::string report = Out("dd.json");
    ASSERT_EQ(Cli("-q --reference '" + tree + "/other/../ref' '" + tree + "/copies/.' '" + report + "'").status, 0);
    const Streams dry = Cli("--trash '" + report + "' --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out.substr(dry.out.find("trash " + tree)), "trash " + tree + "/copies/c (keeps " + tree +
                                                                  "/ref/k)\n1 copy, 4 B; 0 left alone\n");
}

// In a group without references a keep rule picks the one file kept, by the times and
// paths the report lists (a tie to the first listed), in the dry run and the real run
// alike; a group's reference is kept whatever the rule.
TEST_F(CleanUpTest, AKeepRulePicksTheFileAGroupKeeps)
{
    struct File
    {
        std::string name;  // below the case's tree; the folder ref holds references
        time_t mtime;
    };
    const std::vector<File> spread = {{"a/copy", 200}, {"b/oldest", 100}, {"c/newest", 300}, {"d/s", 200}};
    const std::vector<File> tied = {{"a/t1", 50}, {"b/t2", 50}, {"c/t3", 50}};
    const std::vector<File> referenced = {{"ref/k", 200}, {"a/old", 100}, {"b/new", 300}, {"c/s", 200}};
    // Folders given against the byte order of their paths: a group lists them as given.
    const std::vector<File> givenFirst = {{"z/given-first", 100}, {"a/given-second", 100}};
    struct Case
    {
        std::string options;
        const std::vector<File>& files;  // in the order the report lists them
        std::string kept;                // none: the group is left alone
    };
    const std::vector<Case> cases = {
        {"--keep first", spread, "a/copy"},
        {"--keep-first", spread, "a/copy"},
        {"--keep-first --keep first", spread, "a/copy"},
        {"--keep oldest", spread, "b/oldest"},
        {"--keep=newest", spread, "c/newest"},
        {"--keep shortest-path", spread, "d/s"},
        {"--keep reference", spread, ""},
        {"--keep oldest", tied, "a/t1"},
        {"--keep newest", tied, "a/t1"},
        {"--keep shortest-path", tied, "a/t1"},
        {"--keep oldest", referenced, "ref/k"},
        {"--keep newest", referenced, "ref/k"},
        {"--keep shortest-path", referenced, "ref/k"},
        {"--keep reference", referenced, "ref/k"},
        {"--keep first", givenFirst, "z/given-first"},
        {"--keep shortest-path", givenFirst, "z/given-first"},
    };
    testfiles::MakeDirs(Trash() + "/files");
    testfiles::MakeDirs(Trash() + "/info");
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options + " keeping " + c.kept);
        const std::string tree = Out("keep" + std::to_string(++n));
        std::string folders;
        for (const File& file : c.files)
        {
            const std::string path = tree + "/" + file.name;
            WriteFile(path, "same");
            const timespec times[2] = {{file.mtime, 0}, {file.mtime, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            const std::string folder = file.name.substr(0, file.name.find('/'));
            folders += (folder == "ref" ? " --reference '" : " '") + tree + "/" + folder + "'";
        }
        const std::string report = tree + ".json";
        ASSERT_EQ(Cli("-q" + folders + " '" + report + "'").status, 0);

        std::string dryLines, runLines;
        int copies = 0;
        for (const File& file : c.files)
            if (!c.kept.empty() && file.name != c.kept && file.name.rfind("ref/", 0) != 0)
            {
                dryLines += "trash " + tree + "/" + file.name + " (keeps " + tree + "/" + c.kept + ")\n";
                runLines += "trashed " + tree + "/" + file.name + " (kept " + tree + "/" + c.kept + ")\n";
                ++copies;
            }
        const std::string totals = std::to_string(copies) + (copies == 1 ? " copy, " : " copies, ") +
                                   std::to_string(4 * copies) + " B; 0 left alone\n";
        const std::string leftAlone = c.kept.empty() ? "1 group has no reference file and was left alone; --keep first (or "
                                                       "oldest, newest, shortest-path) picks a file to keep\n"
                                                     : "";
        const Streams dry = Cli("--trash '" + report + "' " + c.options + " --dry-run");
        EXPECT_EQ(dry.status, 0);
        EXPECT_EQ(dry.out, dryLines + totals);
        EXPECT_EQ(dry.err, leftAlone);
        const Streams run = Cli("--trash '" + report + "' " + c.options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, runLines + "Moved " + std::to_string(copies) + (copies == 1 ? " copy" : " copies") +
                               " to the trash.\n");
        EXPECT_EQ(run.err, leftAlone + totals);
        for (const File& file : c.files)
        {
            const bool stays = c.kept.empty() || file.name == c.kept || file.name.rfind("ref/", 0) == 0;
            EXPECT_EQ(access((tree + "/" + file.name).c_str(), F_OK) == 0, stays) << file.name;
        }
    }
}

// A rule that is none of the rules, a rule without a clean-up, or two rules at once:
// nothing runs.
TEST_F(CleanUpTest, KeepRuleMistakesAreUsageErrors)
{
    const std::string rules = "; the rules are reference, first, oldest, newest, shortest-path";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--trash r.json --keep oldest-first", "--keep: unknown rule 'oldest-first'" + rules},
        {"--trash r.json --keep Newest", "--keep: unknown rule 'Newest'" + rules},
        {"--trash r.json --keep=", "--keep: unknown rule ''" + rules},
        {"--trash r.json --keep", "option '--keep' requires an argument"},
        {"--keep oldest", "--keep and --keep-first go with --trash, --hardlink or --dedupe only"},
        {"--keep newest folder out.csv", "--keep and --keep-first go with --trash, --hardlink or --dedupe only"},
        {"--trash r.json --keep-first --keep newest", "--keep-first and --keep newest cannot be given together"},
        {"--hardlink r.json --keep newest --keep-first", "--keep newest and --keep-first cannot be given together"},
        {"--trash r.json --keep oldest --keep=newest", "--keep oldest and --keep newest cannot be given together"},
        {"--trash r.json --keep reference --keep-first", "--keep reference and --keep-first cannot be given together"},
    };
    for (const auto& [args, problem] : cases)
    {
        const Streams run = Cli(args);
        EXPECT_EQ(run.status, 2) << args;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_EQ(run.err, "twinlode-cli: " + problem + "\nTry 'twinlode-cli --help'.\n") << args;
    }
}
