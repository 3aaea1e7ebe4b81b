// Another program acting on a copy or its kept file at each moment between the first
// check of a clean-up and its final state: through the real twinlode-cli, with the
// other program's action run exactly at one of its system calls. Whatever it does, no
// content is lost and none is left only in the trash.
#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/engine/CleanUpFixture.h"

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

// The names in `folder`, sorted, joined by blanks.
std::string Names(const std::string& folder)
{
    return testfiles::RunCommand("ls -A '" + folder + "' 2>/dev/null | tr '\\n' ' '");
}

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

class CleanUpRaceTest : public CleanUpTest
{
protected:
    // twinlode-cli with `args`, and `command` run by /bin/sh at the first `call`, before
    // or after it.
    Streams Hostile(const std::string& args, const std::string& call, const std::string& when,
                    const std::string& command)
    {
        const std::string commandFile = Out("hostile.sh");
        WriteFile(commandFile, command + "\n");
        return Cli(args, "LD_PRELOAD='" TWINLODE_HOSTILE_CALL "' TWINLODE_HOSTILE_CALL=" + call +
                             " TWINLODE_HOSTILE_WHEN=" + when + " TWINLODE_HOSTILE_DO='sh " + commandFile + "'");
    }
};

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
        {"--hardlink", "renameat2", "before", editKept, kKeptWritten, kSame, kSame + " edited"},
        {"--hardlink", "renameat2", "before", saveOverKept, kKeptChanged, kSame, "new kept"},
        {"--hardlink", "renameat2", "after", saveOverKept, kKeptChanged, kSame, "new kept"},
        {"--hardlink", "renameat2", "after", removeKept, kKeptGone, kSame, ""},
        // A new version saved once the link stands is the user's next edit: kept.
        {"--hardlink", "renameat2", "after", saveOverCopy, "", "new version", kSame},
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
