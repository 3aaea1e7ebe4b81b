// SPDX-License-Identifier: MIT
#include "tests/engine/CleanUpFixture.h"

#include <gtest/gtest.h>

namespace enginetest
{
// The arguments reach a shell unescaped, so callers quote paths themselves and may add a
// redirection of stdout, which then leaves `out` empty.
CleanUpTest::Streams CleanUpTest::Cli(const std::string& args, const std::string& environment, const std::string& asUser)
{
    Streams s;
    const std::string errFile = Out("stderr.txt");
    // `env` follows `asUser`, so the variables are set after any change of user.
    s.out = testfiles::RunCommand(asUser + " env XDG_DATA_HOME='" + Out("data") + "' " + environment + " " TWINLODE_CLI " " +
                                      args + " 2>'" + errFile + "'",
                                  &s.status);
    s.err = testfiles::ReadFile(errFile);
    return s;
}

CleanUpTest::Streams CleanUpTest::Hostile(const std::string& args, const std::string& call, const std::string& when,
                                          const std::string& command, int skip)
{
    // Kept in a script, the command's own quotes need not survive the quoting around
    // TWINLODE_HOSTILE_DO.
    const std::string commandFile = Out("hostile.sh");
    testfiles::WriteFile(commandFile, command + "\n");
    return Cli(args, "LD_PRELOAD='" TWINLODE_HOSTILE_CALL "' TWINLODE_HOSTILE_CALL=" + call +
                         " TWINLODE_HOSTILE_WHEN=" + when + " TWINLODE_HOSTILE_SKIP=" + std::to_string(skip) +
                         " TWINLODE_HOSTILE_DO='sh " + commandFile + "'");
}

std::string CleanUpTest::Report(const std::string& tree)
{
    const std::string report = tree + ".json";
    // A failed search is recorded but does not stop the test; the path is returned regardless.
    EXPECT_EQ(Cli("-q --reference '" + tree + "/ref' '" + tree + "/copies' '" + report + "'").status, 0);
    return report;
}

struct stat Lstat(const std::string& path)
{
    // For a missing path the fields stay zero, so two missing files compare as one inode.
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

std::string Names(const std::string& folder)
{
    // -A lists dot names too, so hidden leftovers show.
    return testfiles::RunCommand("ls -A '" + folder + "' 2>/dev/null | tr '\\n' ' '");
}

std::string KeyText(const struct stat& st)
{
    // Widened before multiplying: 2 s and 5 ns give 2000000005.
    const auto ns = [](const timespec& t) { return std::to_string(std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec); };
    return "\"key\": {\"device\": " + std::to_string(st.st_dev) + ", \"inode\": " + std::to_string(st.st_ino) +
           ", \"size\": " + std::to_string(st.st_size) + ", \"mtime_ns\": " + ns(st.st_mtim) +
           ", \"ctime_ns\": " + ns(st.st_ctim) + "}";
}

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    // Ends only this function; the caller goes on with `text` unchanged.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}
} // namespace enginetest
