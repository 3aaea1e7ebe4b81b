// SPDX-License-Identifier: MIT
// Run with TWINLODE_UPDATE_GOLDEN=1 to write the golden files under tests/engine/golden/ instead of comparing.
//
// Every result format of the real command line, byte for byte, for one tree with every
// kind of group and name: a change anywhere in the engine that alters one byte of a
// result fails here. Only the tree's own folder (and a PDF's creation time, by reading
// its text layer instead of its bytes) may differ between runs and machines.
#include <cstdlib>
#include <regex>

#include <wx/base64.h>

#include "tests/engine/EngineFixture.h"

using testfiles::MakeFileOfSize;
using testfiles::OneByteChanged;
using testfiles::RandomBytes;
using testfiles::WriteFile;

namespace
{
const std::string kTreeMark = "@TREE@";
// A PDF breaks a line where the page ends, so its text stays the same only while the
// tree's longest path fits on one line; the tree's own names are kept short for that.
const std::size_t kLongestTreeFolder = 60;

// One result of the command line and the golden file it must match.
struct Row
{
    std::string golden, output, options;
};

const std::vector<Row> kRows = {
    {"rich.csv", "result.csv", ""},
    {"rich.txt", "result.txt", ""},
    {"rich.html", "result.html", ""},
    {"rich.json", "result.json", ""},
    {"rich.pdf.txt", "result.pdf", ""},
    {"rich-landscape.pdf.txt", "result.pdf", "--landscape"},
    {"filespec.csv", "result.csv", "--filespec '*.bin;*.txt'"},
    {"nohidden.txt", "result.txt", "--no-hidden --no-subfolders"},
};

// Copies of several sizes around the 64 KiB block, files that differ from a group in
// one byte only, files of a size of their own, hidden ones, names that each format
// must escape, and one group long enough to fill more than a PDF page.
void MakeRichTree(const std::string& root)
{
    const auto put = [&root](const std::string& name, const std::string& bytes) { WriteFile(root + "/" + name, bytes); };
    for (const char* name : {"empty-a", "empty/b", "sub/empty c"})
        put(name, "");

    const std::string small = RandomBytes(1000, 1);
    for (const char* name : {"small/one.txt", "small/copy of one.txt", "sub/deep/er/one.txt"})
        put(name, small);
    put("small/almost one.txt", OneByteChanged(small, 500));

    for (const char* name : {"comma,name.bin", "quote\"d\".bin", "lt<amp&gt>.txt", "space   run.txt"})
        put(name, RandomBytes(20, 2));

    for (const char* name : {"café.bin", "日本語の名前.txt", "a\xff.bin", "a\\xFF.bin", "sub/\xff\xfe.dat"})
        put(name, RandomBytes(5000, 3));

    for (const char* name : {"tab\there.txt", "line\nfeed.bin", "sub/cr\rret.bin"})
        put(name, RandomBytes(7777, 4));

    const std::string large = RandomBytes(100000, 10);
    for (const char* name : {"large/a.bin", "large/b.bin", ".hidden-copy.bin", ".hid/inside.bin"})
        put(name, large);
    put("large/second block differs.bin", OneByteChanged(large, 70000));

    const std::string big = RandomBytes(300000, 11);
    for (const char* name : {"big one.dat", "sub/deep/big two.dat", ".hid/big three.dat"})
        put(name, big);
    put("first byte.dat", OneByteChanged(big, 0));
    put("middle byte.dat", OneByteChanged(big, 150000));
    put("last byte.dat", OneByteChanged(big, big.size() - 1));

    MakeFileOfSize(root + "/unique/123 bytes.txt", 123, 5);
    MakeFileOfSize(root + "/unique/70000 bytes.bin", 70000, 6);
    MakeFileOfSize(root + "/unique/200001 bytes.dat", 200001, 7);

    for (int k = 1; k <= 90; ++k)
        put("many/copy " + std::to_string(100 + k).substr(1) + ".txt", RandomBytes(64, 20));
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A JSON result gives the bytes of a name that is not UTF-8 in base64: decoded, given
// the tree's mark, and encoded again, so that the golden file stays a JSON result.
void MarkTreeInBase64(std::string& json, const std::string& tree)
{
    const std::string key = "_bytes\": \"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at))
    {
        at += key.size();
        const std::size_t end = json.find('"', at);
        const wxMemoryBuffer decoded = wxBase64Decode(json.substr(at, end - at).c_str());
        std::string bytes(static_cast<const char*>(decoded.GetData()), decoded.GetDataLen());
        ReplaceAll(bytes, tree, kTreeMark);
        const std::string encoded = wxBase64Encode(bytes.data(), bytes.size()).utf8_string();
        json.replace(at, end - at, encoded);
        at += encoded.size();
    }
}

std::string LineOrEnd(const std::vector<std::string>& lines, std::size_t k)
{
    return k < lines.size() ? "\"" + lines[k] + "\"" : "(end of file)";
}

// Says where two texts first differ rather than showing them whole.
void ExpectSameText(const std::string& golden, const std::string& actual, const std::string& name)
{
    if (golden == actual)
        return;
    const auto want = testfiles::Lines(golden);
    const auto got = testfiles::Lines(actual);
    std::size_t k = 0;
    while (k < want.size() && k < got.size() && want[k] == got[k])
        ++k;
    if (k == want.size() && k == got.size())
        ADD_FAILURE() << name << ": same lines, but the final line feed differs";
    else
        ADD_FAILURE() << name << " differs first at line " << k + 1 << "\n  golden: " << LineOrEnd(want, k)
                      << "\n  result: " << LineOrEnd(got, k);
}

class GoldenResultsTest : public testing::Test
{
protected:
    testfiles::TempDir tree, out;

    // The result of one run, with the tree's folder replaced by its mark; a PDF by its text.
    std::string Result(const Row& row)
    {
        const std::string output = out / row.output;
        int status = -1;
        const std::string said = testfiles::RunCommand(TWINLODE_CLI " -q --force " + row.options + " '" +
                                                           tree.Path() + "' '" + output + "' 2>&1",
                                                       &status);
        EXPECT_EQ(status, 0) << said;
        std::string result = testfiles::ReadFile(output);
        if (row.output.size() > 4 && row.output.compare(row.output.size() - 4, 4, ".pdf") == 0)
            result = testfiles::RunCommand("pdftotext -layout -enc UTF-8 '" + output + "' -", &status);
        EXPECT_EQ(status, 0) << row.golden;
        MarkTreeInBase64(result, tree.Path());
        // A file's key holds what each machine and run gives anew; its size stays.
        result = std::regex_replace(result, std::regex(R"re(("(device|inode|mtime_ns|ctime_ns)": )[0-9]+)re"), "$1@N@");
        ReplaceAll(result, tree.Path(), kTreeMark);
        return result;
    }
};
} // namespace

TEST_F(GoldenResultsTest, EveryFormatKeepsItsBytes)
{
    ASSERT_LE(tree.Path().size(), kLongestTreeFolder) << tree.Path() << ": a shorter TMPDIR is needed";
    MakeRichTree(tree.Path());
    const char* update = std::getenv("TWINLODE_UPDATE_GOLDEN");
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.golden);
        const std::string golden = TWINLODE_TEST_DIR "/golden/" + row.golden;
        const std::string result = Result(row);
        if (update && std::string(update) == "1")
            WriteFile(golden, result);
        else
        {
            ASSERT_TRUE(testfiles::Exists(golden)) << golden;
            ExpectSameText(testfiles::ReadFile(golden), result, row.golden);
        }
    }
}
