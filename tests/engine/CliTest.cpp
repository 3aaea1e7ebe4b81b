// SPDX-License-Identifier: MIT
// The command-line front end: exit statuses, refusals, and locale independence.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <set>

#include "Common/AppTexts.h"
#include "engine/model/KeepRule.h"
#include "tests/engine/EngineFixture.h"
#include "tests/support/Privileges.h"
#include "tests/support/ReadBack.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
class CliTest : public EngineTest
{
protected:
    void SetUp() override
    {
        WriteFile(Tree() + "/a", "dup");
        WriteFile(Tree() + "/b\xff", "dup");
        testfiles::MakeDirs(Out("empty"));
    }

    std::string Cli(const std::string& args, int* status, const std::string& env = "")
    {
        return testfiles::RunCommand(env + " " TWINLODE_CLI " " + args + " 2>&1", status);
    }

    // A run with its two streams apart.
    struct Streams
    {
        int status = -1;
        std::string out, err;
    };
    Streams Run2(const std::string& args, const std::string& env = "")
    {
        Streams s;
        const std::string errFile = Out("stderr.txt");
        s.out = testfiles::RunCommand(env + " " TWINLODE_CLI " " + args + " 2>'" + errFile + "'", &s.status);
        s.err = testfiles::ReadFile(errFile);
        return s;
    }

    // Two large sparse files of one size: they cost no disk, and hashing them takes
    // long enough to be interrupted half-way.
    static void MakeLargePair(const testfiles::TempDir& big)
    {
        for (const char* name : {"a", "b"})
        {
            WriteFile(big / name, "");
            ASSERT_EQ(truncate((big / name).c_str(), 40LL << 30), 0);
        }
    }
};

// The path as the file system resolves it.
std::string Resolved(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    EXPECT_TRUE(resolved) << path;
    return resolved ? resolved.get() : "";
}

// The exact bytes, in hex, of each path on the lines of `kind` that read_json_result.py
// prints: the last two fields, the shown path and its bytes where they differ.
std::set<std::string> JsonPaths(const std::vector<std::string>& lines, const std::string& kind)
{
    std::set<std::string> paths;
    for (const std::string& line : JsonLinesOf(lines, kind))
    {
        const std::size_t last = line.rfind(' ');
        const std::size_t shown = line.rfind(' ', last - 1);
        const std::string bytes = line.substr(last + 1);
        paths.insert(bytes == "-" ? line.substr(shown + 1, last - shown - 1) : bytes);
    }
    return paths;
}

const std::string kTryHelp = "Try 'twinlode-cli --help'.\n";
// The version, then the copyright and the licence.
const std::string kVersion = "Twinlode Version 1.1\n" + std::string(AppTexts::LicenceNotice().utf8_str());
} // namespace

// stdout gets the final summary only; every diagnostic is one line on stderr.
TEST_F(CliTest, ExitStatusSaysHowTheRunEnded)
{
    WriteFile(Out("existing.csv"), "keep me");
    struct Case
    {
        std::string args;
        int status;
        std::string out, err;
    };
    const std::vector<Case> cases = {
        {"--version", 0, kVersion, ""},
        {"", 2, "", "twinlode-cli: missing operands START_FOLDER and OUTPUT_FILE\n" + kTryHelp},
        {"--no-such-option " + Tree() + " " + Out("r.csv"), 2, "",
         "twinlode-cli: unrecognized option '--no-such-option'\n" + kTryHelp},
        {"-q " + Tree() + " " + Out("r.csv"), 0, "Searched 2 Files.\nFound 2 duplicates.\n", ""},
        {"-q " + Out("empty") + " " + Out("r2.csv"), 0, "Searched 0 Files.\nFound 0 duplicates.\n",
         "twinlode-cli: no file was searched\n"},
        {"-q " + Tree() + " " + Out("existing.csv"), 1, "",
         "twinlode-cli: File already exists: " + Out("existing.csv") + " (use --force to overwrite it)\n"},
        {"-q " + Tree() + " " + Tree() + "/inside.csv", 1, "",
         "twinlode-cli: the output file '" + Tree() + "/inside.csv' lies in the searched folder '" + Tree() + "'\n"},
        {"-q " + Tree() + " " + Out("missing/r.csv"), 1, "",
         "twinlode-cli: Error - folder does not exist: " + Out("missing/r.csv") + "\n"},
    };
    for (const auto& c : cases)
    {
        const Streams run = Run2(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
    }
    EXPECT_EQ(testfiles::ReadFile(Out("existing.csv")), "keep me");
    EXPECT_FALSE(testfiles::Exists(Tree() + "/inside.csv"));
    EXPECT_TRUE(testfiles::Exists(Out("r2.csv")));

    const Streams forced = Run2("-q --force " + Tree() + " " + Out("existing.csv"));
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(testfiles::ReadFile(Out("existing.csv")).find("File Hash (SHA256)"), std::string::npos);
}

TEST_F(CliTest, HelpAndVersionGoToStdout)
{
    for (const std::string& args : std::vector<std::string>{"--help", "-h", "--help " + Tree(), "--no-hidden --help --no-such-option"})
    {
        const Streams run = Run2(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_EQ(run.err, "") << args;
        EXPECT_EQ(run.out.rfind("Usage: twinlode-cli [OPTION]... FOLDER... OUTPUT_FILE\n", 0), 0u) << run.out;
        for (const char* part : {"\nExit status:\n", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  130 ", "--exclude GLOB",
                                 "--min-size SIZE", "--max-size SIZE", "--one-file-system", "--cache ",
                                 "--cache-file FILE", "-V, --version"})
            EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
    for (const std::string args : {"--version", "-V", "-qV"})
    {
        const Streams run = Run2(args);
        EXPECT_EQ(run.status, 0) << args;
        EXPECT_EQ(run.out, kVersion) << args;
        EXPECT_EQ(run.err, "") << args;
    }
}

// Each mistake gets one line that names it, then the pointer to --help; nothing runs,
// nothing is written and stdout stays empty.
TEST_F(CliTest, UsageErrorsSayWhatIsWrong)
{
    const std::string ops = " " + Tree() + " " + Out("r.csv");
    struct Case
    {
        std::string args, problem;
    };
    const std::vector<Case> cases = {
        {"", "missing operands START_FOLDER and OUTPUT_FILE"},
        {Tree(), "missing operand OUTPUT_FILE after '" + Tree() + "'"},
        {"--reference" + ops, "only reference folders given: no folder to search for copies"},
        {"--no-such-option" + ops, "unrecognized option '--no-such-option'"},
        {"-x" + ops, "invalid option -- 'x'"},
        // the wrong letter, never the option before it
        {"--quiet -xy" + ops, "invalid option -- 'x'"},
        {"--no-hidden -xy" + ops, "invalid option -- 'x'"},
        {"-q -qxy" + ops, "invalid option -- 'x'"},
        {"--quiet -:" + ops, "invalid option -- ':'"},
        {"--quiet --quiet=1" + ops, "option '--quiet' doesn't allow an argument"},
        {"-q --help=1" + ops, "option '--help' doesn't allow an argument"},
        {"--force=yes" + ops, "option '--force' doesn't allow an argument"},
        {"--forc=yes" + ops, "option '--force' doesn't allow an argument"},
        {"--m=1" + ops, "option '--m' is ambiguous"},
        {ops + " --min-size", "option '--min-size' requires an argument"},
        {"--min-size 1.5M" + ops,
         "--min-size: invalid size '1.5M': use a number of bytes, or a number followed by K, M, G or T"},
        {"--max-size 10X" + ops,
         "--max-size: invalid size '10X': use a number of bytes, or a number followed by K, M, G or T"},
        {"--max-size=-1" + ops,
         "--max-size: invalid size '-1': use a number of bytes, or a number followed by K, M, G or T"},
        {"--min-size 99999999999999999999" + ops, "--min-size: size '99999999999999999999' is too large"},
        {"--min-size 16777216T" + ops, "--min-size: size '16777216T' is too large"},
        {"--min-size 2M --max-size 1M" + ops, "--min-size is larger than --max-size: no file would be searched"},
        {"--exclude ''" + ops, "--exclude: the pattern is empty"},
        {"--cache-file ''" + ops, "--cache-file: the file name is empty"},
        {"--filespec '*.c' '" + Out("x\x1B[2J") + "'", "missing operand OUTPUT_FILE after '" + Out("x\\u001B[2J") + "'"},
        {"'" + Out("x\\xFF") + "'", "missing operand OUTPUT_FILE after '" + Out("x\\\\xFF") + "'"},
        {"'" + Out("x\xFF") + "'", "missing operand OUTPUT_FILE after '" + Out("x\\xFF") + "'"},
        {"'" + Out("a\nb") + "'", "missing operand OUTPUT_FILE after '" + Out("a\\u000Ab") + "'"},
    };
    for (const auto& c : cases)
    {
        const Streams run = Run2(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
        EXPECT_EQ(run.err, "twinlode-cli: " + c.problem + "\n" + kTryHelp) << c.args;
    }
    EXPECT_FALSE(testfiles::Exists(Out("r.csv")));
}

TEST_F(CliTest, ResultDoesNotDependOnTheLocale)
{
    std::vector<std::string> results;
    for (const std::string env : {"env -u LANG -u LC_ALL -u LC_CTYPE", "env LC_ALL=C", "env LC_ALL=C.UTF-8"})
    {
        int status = -1;
        const std::string out = Cli("-q --force " + Tree() + " " + Out("r.txt"), &status, env);
        EXPECT_EQ(status, 0) << env << "\n" << out;
        results.push_back(testfiles::ReadFile(Out("r.txt")));
        EXPECT_NE(results.back().find(Tree() + "/b\\xFF\n"), std::string::npos) << env << "\n" << results.back();
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST_F(CliTest, CtrlCAndTheTerminationSignalsCancelTheRun)
{
    testfiles::TempDir big;
    ASSERT_NO_FATAL_FAILURE(MakeLargePair(big));
    for (const std::string signal : {"SIGINT", "SIGTERM", "SIGHUP"})
    {
        int status = -1;
        const std::string out =
            testfiles::RunCommand("python3 " TWINLODE_TEST_DIR "/interrupt_cli.py " + signal +
                                      " --at-line 'Step 4/6' " TWINLODE_CLI " " + big.Path() + " " + Out("r.csv"),
                                  &status);
        ASSERT_EQ(status, 0) << signal << "\n" << out;
        EXPECT_EQ(out, "130\nSearch Cancelled.\n") << signal;
        EXPECT_FALSE(testfiles::Exists(Out("r.csv"))) << signal;
    }
}

TEST_F(CliTest, ForceNeverLeavesAStaleResult)
{
    WriteFile(Out("unique/one"), "1");
    WriteFile(Out("unique/two"), "22");
    WriteFile(Out("r.csv"), "another tree's result");
    int status = -1;
    const std::string out = Cli("-q --force " + Out("unique") + " " + Out("r.csv"), &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "Searched 2 Files.\nFound 0 duplicates.\n");
    EXPECT_EQ(testfiles::ReadFile(Out("r.csv")), kBom + "File Hash (SHA256),File Size,Path,File Name\n\n");
}

// A script reads the result whatever the run found: with no duplicates each format
// still comes whole, with its headings and no group.
TEST_F(CliTest, NoDuplicatesStillGiveAResultInEveryFormat)
{
    WriteFile(Out("unique/one"), "1");
    WriteFile(Out("unique/two"), "22");
    const std::string folder = Out("unique");
    for (const std::string format : {"csv", "txt", "htm", "pdf", "json"})
    {
        const std::string out = Out("r." + format);
        const Streams run = Run2("-q " + folder + " " + out);
        EXPECT_EQ(run.status, 0) << format << "\n" << run.err;
        EXPECT_EQ(run.out, "Searched 2 Files.\nFound 0 duplicates.\n") << format;
        ASSERT_TRUE(testfiles::Exists(out)) << format;
        const std::string text = testfiles::ReadFile(out);
        if (format == "csv")
            EXPECT_EQ(text, kBom + "File Hash (SHA256),File Size,Path,File Name\n\n");
        else if (format == "txt")
            EXPECT_EQ(text, kBom + "Twinlode\n" + folder + "\n");
        else if (format == "htm")
        {
            int status = -1;
            const std::string tidy = testfiles::RunCommand("tidy -errors -q '" + out + "' 2>&1", &status);
            EXPECT_LT(status, 2) << tidy;
            const std::string read = testfiles::HtmlReportText(out);
            EXPECT_EQ(read, "title\tr.htm - Twinlode - Twinlode Version 1.1\nh1\tTwinlode\nh3\t" +
                                folder + "\n")
                << text;
        }
        else if (format == "pdf")
        {
            const std::string read = testfiles::PdfText(out);
            EXPECT_NE(read.find("Twinlode"), std::string::npos) << read;
            EXPECT_NE(read.find(folder + "\n"), std::string::npos) << read;
            EXPECT_EQ(read.find("Checksum"), std::string::npos) << read;
        }
        else
        {
            const std::vector<std::string> lines = ReadJsonResult(out);
            EXPECT_NE(std::find(lines.begin(), lines.end(), "files_searched 2"), lines.end()) << text;
            EXPECT_NE(std::find(lines.begin(), lines.end(), "totals 0 0 0"), lines.end()) << text;
            EXPECT_TRUE(JsonLinesOf(lines, "file").empty()) << text;
        }
    }
}

// A name may hold escape sequences: printed raw, this one would retitle the terminal
// and clear it. Everything the command line prints shows them escaped.
TEST_F(CliTest, NamesReachTheTerminalEscaped)
{
    const std::string folder = "x\x1B]0;PWNED\x07\x1B[2J";
    int status = -1;
    const std::string out = Cli("-q " + Tree() + " '" + Out(folder) + "/r.csv'", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(out.find_first_of("\x1B\x07"), std::string::npos) << out;
    EXPECT_NE(out.find(Out("x\\u001B]0;PWNED\\u0007\\u001B[2J/r.csv")), std::string::npos) << out;
}

// Each message is one line: its own line breaks become blanks, so a line feed in a name
// must show otherwise; and a name that literally holds an escape must not read as one.
TEST_F(CliTest, MessagesShowLookalikeNamesApart)
{
    struct Case
    {
        std::string folder, shown;
    };
    const std::vector<Case> cases = {
        {"new\nline", "new\\u000Aline"}, {"new line", "new line"},      {"x\\xFF", "x\\\\xFF"},
        {"x\xFF", "x\\xFF"},             {"y\\u001B", "y\\\\u001B"}, {"y\x1B", "y\\u001B"},
    };
    for (const Case& c : cases)
    {
        const Streams run = Run2("-q " + Tree() + " '" + Out(c.folder) + "/r.csv'");
        EXPECT_EQ(run.status, 1) << c.shown;
        EXPECT_EQ(run.err, "twinlode-cli: Error - folder does not exist: " + Out(c.shown) + "/r.csv\n");
    }
}

TEST_F(CliTest, OperandsAreCheckedAsTheFileSystemSeesThem)
{
    ASSERT_EQ(symlink(Tree().c_str(), Out("link").c_str()), 0);
    ASSERT_EQ(mkfifo(Out("fifo").c_str(), 0600), 0);
    const std::string inTmp = "cd " + Out("") + " &&";
    const std::string inTree = "cd " + Tree() + " &&";
    const std::string found = "Searched 2 Files.\nFound 2 duplicates.\n";
    // The output and the folder as given, made absolute.
    const auto refusal = [this](const std::string& output) {
        return "twinlode-cli: the output file '" + output + "' lies in the searched folder '" + Tree() + "'\n";
    };
    struct Case
    {
        std::string where, args;
        int status;
        std::string out, err;  // err: checked when the run is refused
    };
    const std::vector<Case> cases = {
        {inTree, ". ../r1.csv", 0, found, ""},
        {inTmp, "tree r2.csv", 0, found, ""},
        {inTmp, "./tree/ ./r3.csv", 0, found, ""},
        {"", Tree() + " " + Tree() + "10.csv", 0, found, ""},
        {inTmp, "tree tree/r.csv", 1, "", refusal(Tree() + "/r.csv")},
        {inTree, ". r.csv", 1, "", refusal(Tree() + "/r.csv")},
        {inTmp, "tree link/r.csv", 1, "", refusal(Out("link/r.csv"))},
        {"", Tree() + " " + Out("empty/../tree/r.csv"), 1, "", refusal(Out("empty/../tree/r.csv"))},
        {"", "'' " + Out("r.csv"), 1, "", "twinlode-cli: Error - START_FOLDER is empty.\n"},
        {"", Tree() + " ''", 1, "", "twinlode-cli: Error - OUTPUT_FILE is empty.\n"},
        {"", Tree() + " " + Out("empty"), 1, "", "twinlode-cli: Error - the output file is a folder: " + Out("empty") + "\n"},
        {"", "--force " + Tree() + " " + Out("fifo"), 1, "",
         "twinlode-cli: Error - the output file is not a regular file: " + Out("fifo") + "\n"},
    };
    for (const auto& c : cases)
    {
        // A run that opened the FIFO would wait for a reader for good.
        const Streams run = Run2(c.args, c.where + " timeout 60");
        EXPECT_EQ(run.status, c.status) << c.where << " " << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.where << " " << c.args;
        if (c.status != 0)
        {
            EXPECT_EQ(run.err, c.err) << c.where << " " << c.args;
        }
    }
    for (const char* made : {"r1.csv", "r2.csv", "r3.csv"})
        EXPECT_TRUE(testfiles::Exists(Out(made))) << made;
    EXPECT_TRUE(testfiles::Exists(Tree() + "10.csv"));
    for (const char* refused : {"tree/r.csv", "r.csv"})
        EXPECT_FALSE(testfiles::Exists(Out(refused))) << refused;
}

// A folder operand is searched as spelled, given absolute or relative: a link in it
// stays in every path of the result. One with ".", ".." or an empty name inside is
// searched where the file system resolves it, links and all.
TEST_F(CliTest, FolderOperandsAreSearchedAsSpelled)
{
    // Every name on the way holds a byte in no encoding, a blank or a line feed.
    const std::string base = Out("x\xfe y\nz");
    const std::string target = base + "/deep/t\xff dir";
    WriteFile(target + "/a", "dup");
    WriteFile(target + "/b\n\xff", "dup");
    const std::string link = base + "/l\xfe nk";
    ASSERT_EQ(symlink("deep/t\xff dir", link.c_str()), 0);
    // As the system names them: the working folder a relative operand is taken from,
    // and the folder a resolved one comes to.
    const std::string here = Resolved(base);
    const std::string real = Resolved(target);
    struct Case
    {
        std::string where, folder, searched;
    };
    const std::vector<Case> cases = {
        {"", link, link},
        {base, "l\xfe nk", here + "/l\xfe nk"},
        {"", link + "/", link},
        {"", link + "//", link},
        {base, "l\xfe nk//", here + "/l\xfe nk"},
        {"", target, target},
        {base, "deep/t\xff dir/", here + "/deep/t\xff dir"},
        // A leading "." only says that the folder is relative.
        {base, "./l\xfe nk", here + "/l\xfe nk"},
        {target, ".", real},
        {"", link + "/.", real},
        {"", base + "/./l\xfe nk", real},
        {base, "././l\xfe nk", real},
        {base, ".//l\xfe nk", real},
        // After the link, ".." is the parent of the folder it leads to.
        {"", link + "/../t\xff dir", real},
        {base, "l\xfe nk/../t\xff dir", real},
        {"", base + "//l\xfe nk", real},
        {"", "/" + link, real},
        {base, "deep//t\xff dir", real},
    };
    for (const Case& c : cases)
    {
        const std::string where = c.where.empty() ? "" : "cd '" + c.where + "' &&";
        const Streams run = Run2("-q --force '" + c.folder + "' '" + Out("r.json") + "'", where);
        ASSERT_EQ(run.status, 0) << c.where << " " << c.folder << "\n" << run.err;
        const std::vector<std::string> lines = ReadJsonResult(Out("r.json"));
        EXPECT_EQ(JsonPaths(lines, "start_folder"), (std::set<std::string>{Hex(c.searched)})) << c.where << " " << c.folder;
        EXPECT_EQ(JsonPaths(lines, "file"), (std::set<std::string>{Hex(c.searched + "/a"), Hex(c.searched + "/b\n\xff")}))
            << c.where << " " << c.folder;
    }
}

// A folder that cannot be searched is a usage error, found before anything is searched
// or written (an older result stays, --force or not); a folder with nothing to search
// gives a result without groups. Under root (as in CI) the program runs as nobody, who
// really lacks the rights on the locked folder.
TEST_F(CliTest, FolderOperandsAreCheckedBeforeTheRun)
{
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    testfiles::MakeDirs(Out("locked"));
    ASSERT_EQ(chmod(Out("locked").c_str(), 0), 0);
    testfiles::MakeDirs(Out("out"));
    ASSERT_EQ(chmod(Out("out").c_str(), 0777), 0);
    WriteFile(Out("logs/x.log"), "same");
    WriteFile(Out("logs/y.log"), "same");
    const std::string output = Out("out/r.csv");
    const std::string older = "an older result";
    const std::string none = "Searched 0 Files.\nFound 0 duplicates.\n";
    const std::string noFile = "twinlode-cli: no file was searched\n";
    const std::string noGroups = kBom + "File Hash (SHA256),File Size,Path,File Name\n\n";
    const auto cannot = [](const std::string& folder, const std::string& why) {
        return "twinlode-cli: cannot access '" + folder + "': " + why + "\n" + kTryHelp;
    };
    struct Case
    {
        std::string args;
        int status;
        std::string out, err;
        std::string result;  // what the output holds after the run
    };
    const std::vector<Case> cases = {
        {Out("missing"), 2, "", cannot(Out("missing"), "No such file or directory"), older},
        {Tree() + " " + Out("Pictrues"), 2, "", cannot(Out("Pictrues"), "No such file or directory"), older},
        {"--reference " + Out("missing") + " " + Tree(), 2, "", cannot(Out("missing"), "No such file or directory"),
         older},
        {"'" + Out("gone\x1B[2J") + "'", 2, "", cannot(Out("gone\\u001B[2J"), "No such file or directory"), older},
        {Tree() + "/a", 2, "", cannot(Tree() + "/a", "Not a directory"), older},
        {Out("locked"), 2, "", cannot(Out("locked"), "Permission denied"), older},
        {Out("empty"), 0, none, noFile, noGroups},
        {"--filespec '*.txt' " + Out("logs"), 0, none, noFile,
         kBom + "File Hash (SHA256),File Size,Path,File Name,Filespec:,\"*.txt\"\n\n"},
        {"--min-size 1K " + Out("logs"), 0, none, noFile, noGroups},
        {Out("out"), 1, "",
         "twinlode-cli: the output file '" + output + "' lies in the searched folder '" + Out("out") + "'\n", older},
        {"--reference " + Out("out") + " " + Tree(), 1, "",
         "twinlode-cli: the output file '" + output + "' lies in the searched folder '" + Out("out") + "'\n", older},
    };
    for (const Case& c : cases)
    {
        WriteFile(output, older);
        ASSERT_EQ(chmod(output.c_str(), 0666), 0);
        const Streams run = Run2("-q --force " + c.args + " " + output, testfiles::AsNobody());
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_EQ(testfiles::ReadFile(output), c.result) << c.args;
    }
}

TEST_F(CliTest, TwoRunsWritingOneOutputEachLeaveAWholeFile)
{
    // Two trees whose results differ in every line and take a while to write.
    for (int i = 0; i < 2000; ++i)
    {
        WriteFile(Out("one/f") + std::to_string(i), "x" + std::to_string(i % 1000));
        WriteFile(Out("two/g") + std::to_string(i), "y" + std::to_string(i % 1000));
    }
    int status = -1;
    Cli("-q " + Out("one") + " " + Out("one.csv"), &status);
    ASSERT_EQ(status, 0);
    Cli("-q " + Out("two") + " " + Out("two.csv"), &status);
    ASSERT_EQ(status, 0);
    const std::string one = testfiles::ReadFile(Out("one.csv"));
    const std::string two = testfiles::ReadFile(Out("two.csv"));

    for (int round = 0; round < 6; ++round)
    {
        const std::string out = Cli("-q --force " + Out("one") + " " + Out("r.csv") + " & " TWINLODE_CLI " -q --force " +
                                        Out("two") + " " + Out("r.csv") + "; wait",
                                    &status);
        const std::string result = testfiles::ReadFile(Out("r.csv"));
        EXPECT_TRUE(result == one || result == two) << "round " << round << ", " << result.size() << " bytes\n" << out;
    }
}

// Which files a run searches, option by option: the count in the summary and the
// files the result lists (every file here has a copy unless a filter takes it away).
TEST_F(CliTest, FiltersChooseTheFilesSearched)
{
    const std::string t = Out("filtered");
    for (const char* name : {"/keep/a.txt", "/keep/b.txt", "/keep/x.log", "/skip/c.txt", "/sub/deep/skip/d.txt"})
        WriteFile(t + name, "small");
    for (const char* name : {"/keep/big1.bin", "/keep/big3.bin", "/sub/big2.bin"})
        WriteFile(t + name, std::string(2000, 'x'));
    const std::set<std::string> small = {"keep/a.txt", "keep/b.txt", "keep/x.log", "skip/c.txt", "sub/deep/skip/d.txt"};
    const std::set<std::string> big = {"keep/big1.bin", "keep/big3.bin", "sub/big2.bin"};
    std::set<std::string> all = small;
    all.insert(big.begin(), big.end());
    const auto allBut = [&](const std::set<std::string>& dropped) {
        std::set<std::string> kept;
        for (const std::string& f : all)
            if (!dropped.count(f))
                kept.insert(f);
        return kept;
    };
    struct Case
    {
        std::string options;
        std::set<std::string> listed;  // below t
    };
    const std::vector<Case> cases = {
        {"", all},
        {"--exclude skip", allBut({"skip/c.txt", "sub/deep/skip/d.txt"})},
        {"--exclude='*.log' --exclude skip", allBut({"keep/x.log", "skip/c.txt", "sub/deep/skip/d.txt"})},
        {"--exclude 'skip/*'", allBut({"skip/c.txt"})},
        {"--exclude sub", allBut({"sub/big2.bin", "sub/deep/skip/d.txt"})},
        {"--min-size 1K", big},
        {"--min-size=2000", big},
        {"--max-size 5", small},
        {"--max-size 1999 --min-size 5", small},
        {"--min-size 5 --max-size 5", small},
        {"--one-file-system", all},
    };
    for (const auto& c : cases)
    {
        const Streams run = Run2("-q --force " + c.options + " " + t + " " + Out("r.csv"));
        EXPECT_EQ(run.status, 0) << c.options << "\n" << run.err;
        EXPECT_EQ(run.out, "Searched " + std::to_string(c.listed.size()) + " Files.\nFound " +
                               std::to_string(c.listed.size()) + " duplicates.\n")
            << c.options;
        std::set<std::string> listed;
        for (const std::string& f : c.listed)
            listed.insert(t + "/" + f);
        EXPECT_EQ(CsvResultFiles(testfiles::ReadFile(Out("r.csv"))), listed) << c.options;
    }
}

// A file system mounted inside the tree needs root and a mount namespace of its own.
TEST_F(CliTest, OneFileSystemStaysOnTheStartFolders)
{
    if (!testfiles::CanUnshareMounts())
        GTEST_SKIP() << "needs root and unshare -m";
    testfiles::MakeDirs(Tree() + "/mnt");
    for (const std::string option : {"", "--one-file-system"})
    {
        int status = -1;
        const std::string out = testfiles::RunCommand(
            "unshare -m sh -c 'mount --make-rprivate / && mount -t tmpfs none " + Tree() + "/mnt && echo dup > " +
                Tree() + "/mnt/c && " TWINLODE_CLI " -q --force " + option + " " + Tree() + " " + Out("r.csv") +
                "' 2>&1",
            &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_EQ(out, option.empty() ? "Searched 3 Files.\nFound 2 duplicates.\n"
                                      : "Searched 2 Files.\nFound 2 duplicates.\n")
            << option;
    }
}

// A summary is printed, but not every file could be read: status 3, the summary alone
// on stdout, the reason on stderr without time stamp or doubled prefix. Under root (as
// in CI) the program runs as nobody, who really lacks the rights.
TEST_F(CliTest, UnreadableFileGivesAnIncompleteResult)
{
    WriteFile(Tree() + "/c", "dup");
    testfiles::MakeDirs(Out("out"));
    ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Tree().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Out("out").c_str(), 0777), 0);
    ASSERT_EQ(chmod((Tree() + "/a").c_str(), 0644), 0);
    ASSERT_EQ(chmod((Tree() + "/b\xff").c_str(), 0644), 0);
    ASSERT_EQ(chmod((Tree() + "/c").c_str(), 0), 0);
    const std::string asUser = testfiles::AsNobody();

    const Streams quiet = Run2("-q " + Tree() + " " + Out("out/r.csv"), asUser);
    EXPECT_EQ(quiet.status, 3) << quiet.err;
    EXPECT_EQ(quiet.out, "Searched 3 Files.\nFound 2 duplicates.\n");
    EXPECT_EQ(quiet.err, "twinlode-cli: File is not Readable: " + Tree() + "/c\n");

    // Without --quiet the totals follow the messages.
    const Streams loud = Run2("--force " + Tree() + " " + Out("out/r.csv"), asUser);
    EXPECT_EQ(loud.status, 3) << loud.err;
    EXPECT_EQ(loud.out, "Searched 3 Files.\nFound 2 duplicates.\n");
    const std::string tail = "twinlode-cli: File is not Readable: " + Tree() + "/c\n1 group, 1 redundant copy, 3 B reclaimable\n";
    ASSERT_GE(loud.err.size(), tail.size()) << loud.err;
    EXPECT_EQ(loud.err.substr(loud.err.size() - tail.size()), tail) << loud.err;
}

// Off a terminal, progress comes as plain lines; stdout keeps the summary only and
// the totals close stderr, with the digests the cache saved when there is one.
TEST_F(CliTest, TotalsAndProgressGoToStderr)
{
    const Streams run = Run2(Tree() + " " + Out("r.csv"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Searched 2 Files.\nFound 2 duplicates.\n");
    // Progress lines come only if the run outlasts a look at it; the totals always.
    EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
    const std::vector<std::string> lines = testfiles::Lines(run.err);
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(" *[0-9]+% Step [1-6]/6: .*"))) << lines[i];
    EXPECT_EQ(lines.back(), "1 group, 1 redundant copy, 3 B reclaimable") << run.err;

    const std::string cache = " --force --cache-file " + Out("digests.sqlite3") + " " + Tree() + " " + Out("r.csv");
    const Streams first = Run2(cache);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(testfiles::Lines(first.err).back(), "1 group, 1 redundant copy, 3 B reclaimable, 0 digests from the cache");
    EXPECT_TRUE(testfiles::Exists(Out("digests.sqlite3")));
    // --cache uses the cache of the user's cache folder.
    const std::string home = "env XDG_CACHE_HOME=" + Out("cachehome");
    const Streams byDefault = Run2("-q --force --cache " + Tree() + " " + Out("r.csv"), home);
    EXPECT_EQ(byDefault.status, 0) << byDefault.err;
    EXPECT_EQ(byDefault.err, "");
    EXPECT_TRUE(testfiles::Exists(Out("cachehome/twinlode/digests.sqlite3")));
}

// On a terminal the progress is one line, redrawn in place; while hashing it tells the
// bytes read of the bytes to read, the rate and the time left.
TEST_F(CliTest, TerminalShowsHashingRateAndTimeLeft)
{
    testfiles::TempDir big;
    ASSERT_NO_FATAL_FAILURE(MakeLargePair(big));
    const std::string size = "[0-9][0-9,]*(\\.[0-9])? [kMGT]?B";
    const std::string hashing = " *[0-9]+% Step 4/6: Calculating file hashes \\.\\.\\. " + size + " of " + size + ", " + size +
                                "/s, [0-9]+:[0-5][0-9](:[0-5][0-9])? left";
    int status = -1;
    const std::string out = testfiles::RunCommand("python3 " TWINLODE_TEST_DIR "/progress_pty.py " TWINLODE_CLI " " +
                                                      big.Path() + " " + Out("r.csv") + " '" + hashing + "'",
                                                  &status);
    ASSERT_EQ(status, 0) << out;
    const std::vector<std::string> lines = testfiles::Lines(out);
    ASSERT_EQ(lines.size(), 4u) << out;
    EXPECT_EQ(lines[0], "130");
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("frame: " + hashing))) << lines[1];
    EXPECT_EQ(lines[2], "newlines: 0");
    EXPECT_EQ(lines[3], "Search Cancelled.");
}

TEST_F(CliTest, QuietPrintsNothingOnTheTerminal)
{
    for (const std::string option : {"-q", "--quiet"})
    {
        int status = -1;
        const std::string out = testfiles::RunCommand("python3 " TWINLODE_TEST_DIR "/progress_pty.py " TWINLODE_CLI " " +
                                                          Tree() + " " + Out("r.csv") + " - --force " + option,
                                                      &status);
        ASSERT_EQ(status, 0) << out;
        EXPECT_EQ(out, "0\nframe: \nnewlines: 0\nSearched 2 Files.\nFound 2 duplicates.\n") << option;
    }
}

// The completion offers the options of --help, a folder first and then any file.
TEST_F(CliTest, BashCompletionKnowsTheOptionsAndOperands)
{
    const Streams help = Run2("--help");
    std::set<std::string> helpOptions;
    const std::regex option("--[a-z-]+");
    for (std::sregex_iterator i(help.out.begin(), help.out.end(), option), end; i != end; ++i)
        helpOptions.insert(i->str());

    testfiles::MakeDirs(Out("place/folder"));
    WriteFile(Out("place/file"), "");
    // The line as typed, and its words as bash splits them: at the cursor, and at '='
    // (COMP_WORDBREAKS).
    const auto complete = [&](const std::string& line, const std::string& words) {
        const std::string script = "source " TWINLODE_CLI_COMPLETION " && cd " + Out("place") +
                                   " && COMP_LINE=\"" + line + "\" && COMP_POINT=${#COMP_LINE} && COMP_WORDS=(" +
                                   words + ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && "
                                   "_twinlode_cli && printf \"%s\\n\" \"${COMPREPLY[@]}\" | sort";
        return testfiles::RunCommand("bash -c '" + script + "'");
    };
    std::string options;
    for (const std::string& o : helpOptions)
        options += o + "\n";
    std::set<std::string> ruleNames;
    for (const KeepRuleName& name : kKeepRuleNames)
        ruleNames.insert(name.option);
    std::string rules;
    for (const std::string& name : ruleNames)
        rules += name + "\n";
    struct Case
    {
        std::string line, words, expected;
    };
    const std::vector<Case> cases = {
        {"twinlode-cli --", "twinlode-cli --", options},
        {"twinlode-cli --min-size 1K ", "twinlode-cli --min-size 1K \"\"", "folder\n"},
        {"twinlode-cli --exclude x folder ", "twinlode-cli --exclude x folder \"\"", "file\nfolder\n"},
        {"twinlode-cli --cache-file ", "twinlode-cli --cache-file \"\"", "file\nfolder\n"},
        {"twinlode-cli --min-size ", "twinlode-cli --min-size \"\"", "\n"},
        // options given as --opt=value
        {"twinlode-cli --cache-file=", "twinlode-cli --cache-file =", "file\nfolder\n"},
        {"twinlode-cli --cache-file=fi", "twinlode-cli --cache-file = fi", "file\n"},
        {"twinlode-cli --min-size=", "twinlode-cli --min-size =", "\n"},
        {"twinlode-cli --exclude=x ", "twinlode-cli --exclude = x \"\"", "folder\n"},
        {"twinlode-cli --exclude=*.o --min-size=1K ", "twinlode-cli --exclude = *.o --min-size = 1K \"\"", "folder\n"},
        {"twinlode-cli --exclude=x folder ", "twinlode-cli --exclude = x folder \"\"", "file\nfolder\n"},
        // a blank after '=': the value is empty, and the next word an operand
        {"twinlode-cli --exclude= x ", "twinlode-cli --exclude = x \"\"", "file\nfolder\n"},
        // the rules of --keep, a value and no operand
        {"twinlode-cli --trash r.json --keep ", "twinlode-cli --trash r.json --keep \"\"", rules},
        {"twinlode-cli --keep=ne", "twinlode-cli --keep = ne", "newest\n"},
        {"twinlode-cli --keep newest ", "twinlode-cli --keep newest \"\"", "folder\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(complete(c.line, c.words), c.expected) << c.line;
}

// The manual page is built from --help and renders with man.
TEST_F(CliTest, ManualPageDescribesEveryOption)
{
    int status = -1;
    const std::string page = testfiles::RunCommand("LC_ALL=C MANWIDTH=200 man -l " TWINLODE_CLI_MAN " 2>&1", &status);
    EXPECT_EQ(status, 0) << page;
    EXPECT_NE(page.find("twinlode-cli - find files with identical content"), std::string::npos) << page;
    EXPECT_NE(page.find("twinlode-cli [OPTION]... FOLDER... OUTPUT_FILE"), std::string::npos) << page;
    const std::string help = Run2("--help").out;
    const std::regex option("--[a-z-]+");
    for (std::sregex_iterator i(help.begin(), help.end(), option), end; i != end; ++i)
        EXPECT_NE(page.find(i->str()), std::string::npos) << i->str();
    EXPECT_NE(page.find("some files or folders could not be read"), std::string::npos) << page;
    // What the cache trusts, and what it cannot see (man justifies lines with spaces).
    const std::string flowed = std::regex_replace(page, std::regex(R"(\s+)"), " ");
    for (const char* part : {"device, inode, size, modification time and change time are all as stored",
                             "It cannot see a change that leaves all five as they were",
                             "a file that differs is read whole"})
        EXPECT_NE(flowed.find(part), std::string::npos) << part << "\n" << page;
}
