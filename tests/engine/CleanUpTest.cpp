// The clean-up from a JSON result, through the real command line on real trees: every
// copy changed after the report is left alone, the trash is laid out as the desktop
// reads it, and a dry run changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/engine/EngineFixture.h"
#include "tests/support/ReadBack.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
class CleanUpTest : public EngineTest
{
protected:
    struct Streams
    {
        int status = -1;
        std::string out, err;
    };
    Streams Cli(const std::string& args)
    {
        Streams s;
        const std::string errFile = Out("stderr.txt");
        s.out = testfiles::RunCommand("XDG_DATA_HOME='" + Out("data") + "' " TWINLODE_CLI " " + args + " 2>'" +
                                          errFile + "'",
                                      &s.status);
        s.err = testfiles::ReadFile(errFile);
        return s;
    }
    // The report of a search of `tree`/ref (references) and `tree`/copies.
    std::string Report(const std::string& tree)
    {
        const std::string report = tree + ".json";
        EXPECT_EQ(Cli("-q --reference '" + tree + "/ref' '" + tree + "/copies' '" + report + "'").status, 0);
        return report;
    }
};

struct stat Lstat(const std::string& path)
{
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

std::string KeyText(const struct stat& st)
{
    const auto ns = [](const timespec& t) { return std::to_string(std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec); };
    return "\"key\": {\"device\": " + std::to_string(st.st_dev) + ", \"inode\": " + std::to_string(st.st_ino) +
           ", \"size\": " + std::to_string(st.st_size) + ", \"mtime_ns\": " + ns(st.st_mtim) +
           ", \"ctime_ns\": " + ns(st.st_ctim) + "}";
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}
} // namespace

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
        {"kept deleted", [](const std::string& t, const std::string&) { unlink((t + "/ref/k").c_str()); }, keptChanged},
        {"hard-linked to the kept file", [](const std::string& t, const std::string&) {
             unlink((t + "/copies/c").c_str());
             ASSERT_EQ(link((t + "/ref/k").c_str(), (t + "/copies/c").c_str()), 0);
         }, changed},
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
        const Streams run = Cli("--trash '" + report + "'");
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.err, tree + target + ": " + c.reason + "\n0 copies, 0 B; 1 left alone\n");
        EXPECT_EQ(run.out, "Moved 0 copies to the trash.\n");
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
    EXPECT_EQ(run.out, "Moved 2 copies to the trash.\n");
    const std::string trash = Out("data") + "/Trash";
    const std::string escaped = testfiles::ReadFile(trash + "/info/" + odd + ".trashinfo");
    const std::string second = testfiles::ReadFile(trash + "/info/" + odd + ".2.trashinfo");
    const std::string date = "\nDeletionDate=";
    ASSERT_NE(escaped.find(date), std::string::npos);
    EXPECT_EQ(escaped.substr(0, escaped.find(date)), "[Trash Info]\nPath=" + tree + "/copies/a%20b%25%0A%FF");
    EXPECT_EQ(second.substr(0, second.find(date)), "[Trash Info]\nPath=" + tree + "/copies/x/a%20b%25%0A%FF");
    EXPECT_EQ(escaped.size(), escaped.find(date) + date.size() + 20);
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
        EXPECT_EQ(run.out, verb + tree + "/copies/c (keeps " + tree + "/ref/k)\n" + verb + tree + "/copies/e (keeps " +
                               tree + "/ref/k)\n2 copies, 8 B; 0 left alone\n");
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
