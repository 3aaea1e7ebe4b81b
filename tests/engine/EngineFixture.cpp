// SPDX-License-Identifier: MIT
#include "tests/engine/EngineFixture.h"

#include <cctype>
#include <regex>

#include <sys/stat.h>
#include <unistd.h>

namespace enginetest
{
std::string Utf8(const wxString& text) { return text.utf8_string(); }

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

std::string DigestHex(const Sha256Digest& digest)
{
    std::string hex = Hex(std::string(digest.begin(), digest.end()));
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::vector<std::string> ReadJsonResult(const std::string& json, const std::string& csv)
{
    int status = -1;
    const std::string out = testfiles::RunCommand(
        "python3 " TWINLODE_TEST_DIR "/read_json_result.py '" + json + "'" + (csv.empty() ? "" : " '" + csv + "'"),
        &status);
    EXPECT_EQ(status, 0) << testfiles::ReadFile(json);
    return testfiles::Lines(out);
}

std::vector<std::string> JsonLinesOf(const std::vector<std::string>& lines, const std::string& kind)
{
    std::vector<std::string> found;
    for (const auto& line : lines)
        if (line.rfind(kind + " ", 0) == 0)
            found.push_back(line);
    return found;
}

std::set<std::string> CsvResultFiles(const std::string& csv, const std::string& root)
{
    // After the two header lines: digest,size,"folder","name"; a quote inside a field is doubled.
    static const std::regex row(R"re(^[0-9A-F]{64},[0-9]+,"((?:[^"]|"")*)","((?:[^"]|"")*)"$)re");
    std::set<std::string> files;
    for (const auto& line : testfiles::Lines(csv))
    {
        std::smatch m;
        if (!std::regex_match(line, m, row))
            continue;
        const std::string path = std::regex_replace(m[1].str() + "/" + m[2].str(), std::regex("\"\""), "\"");
        files.insert(root.empty() ? path : path.substr(root.size() + 1));
    }
    return files;
}

void MakeLinksAndFifo(const std::string& tree, const std::string& suffix)
{
    ASSERT_EQ(symlink((tree + "/a.txt").c_str(), (tree + "/link-to-a" + suffix).c_str()), 0);
    ASSERT_EQ(symlink("sub", (tree + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(".", (tree + "/sub/loop").c_str()), 0);  // like /usr/bin/X11
    ASSERT_EQ(symlink("nowhere", (tree + "/broken" + suffix).c_str()), 0);
    ASSERT_EQ(mkfifo((tree + "/fifo" + suffix).c_str(), 0644), 0);
}

testfiles::RunResult EngineTest::Run(const std::string& output, bool useFilespec, const std::string& filespec)
{
    SearchJob job = testfiles::JobFor(Tree(), output);
    job.useFilespec = useFilespec;
    job.filespec = wxString::FromUTF8(filespec);
    return testfiles::RunJob(job);
}
} // namespace enginetest
