// SPDX-License-Identifier: MIT
// A JSON result read back whole: a member the reader does not know is skipped wherever
// it stands and however large it is, a document made to cost memory is refused, and
// each member a result lists is checked. The refusals of a clean-up's report are in
// CleanUpTest, through the command line.
#include <utility>

#include "engine/report/ReadResult.h"
#include "tests/engine/CleanUpFixture.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
class ReadResultTest : public CleanUpTest
{
protected:
    // A result as read, or why it was refused.
    std::pair<SearchResult, std::string> Read(const std::string& path)
    {
        SearchResult result;
        // What was read is returned even after a refusal, so callers look at the text first and
        // use the result only when it is empty.
        const Trouble why = ReadResult(path, result);
        return {result, why ? why->text : ""};
    }
};

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string repeated;
    // The final length is known, and reserving it spares the text from being regrown and copied
    // while millions of pieces are added.
    repeated.reserve(text.size() * times);
    for (std::size_t k = 0; k < times; ++k)
        repeated += text;
    return repeated;
}

// A member of the report, before "version", nested `depth` lists deep.
std::string Nested(std::size_t depth) { return "\"unknown\": " + Repeated("[", depth) + Repeated("]", depth) + ", "; }
} // namespace

TEST_F(ReadResultTest, MembersItDoesNotKnowAreSkippedAndThoseItListsAreChecked)
{
    const std::string tree = Out("t");
    // The rows below search for text that follows from these files: three files give
    // "files_searched": 3, and the four bytes of "same" give "size": 4. Changing their number or
    // content means changing those rows too.
    WriteFile(tree + "/ref/k", "same");
    WriteFile(tree + "/copies/c", "same");
    WriteFile(tree + "/copies/d", "same");
    const std::string report = Report(tree);
    const auto [original, problem] = Read(report);
    ASSERT_EQ(problem, "");
    // With a single group, the edits of a group or file land in the one that the messages call
    // group 1.
    ASSERT_EQ(original.groups->size(), 1u);
    const std::string text = testfiles::ReadFile(report);
    const std::string version = "\"version\"";

    struct Row
    {
        const char* name;
        // Applied in order, each to the text the earlier ones left. The row that moves a group's
        // size first takes it out before the files and then puts the same value back behind them.
        std::vector<std::pair<std::string, std::string>> edits;  // each replaces the first match
        std::string why;  // empty: read as the report itself
    };
    // The limits are tested from both sides. Fifteen nested lists are read and sixteen refused,
    // and ten million must get the same refusal without exhausting the stack. Three million short
    // texts make about 18 MB and are accepted, as each text ends the stretch before it; five
    // million empty lists make about 20 MB with no text between them and are refused. A
    // "shared_bytes" of 5 is one more than the file's 4 bytes.
    const std::vector<Row> rows = {
        {"members it does not know, at every level",
         {{version, "\"x\": {\"y\": [1, {\"z\": null}]}, " + version},
          {"{\"path\"", "{\"x\": [[[]]], \"path\""},
          {"\"options\": {", "\"options\": {\"x\": \"y\", "},
          {"{\"sha256\"", "{\"x\": {}, \"sha256\""},
          {"\"files\": [{", "\"files\": [{\"x\": [\"y\"], "},
          {"\"key\": {", "\"key\": {\"x\": 0, "}}},
        {"a group's size after its files",
         {{"\"size\": 4, \"files\"", "\"files\""}, {"}]}\n  ]", "}], \"size\": 4}\n  ]"}}},
        {"a member of 3 million texts it does not know",
         {{version, "\"unknown\": [" + Repeated("\"ab\", ", 3000000) + "0], " + version}}},
        {"nested 15 deep", {{version, Nested(15) + version}}},
        {"nested 16 deep", {{version, Nested(16) + version}}, "nested too deeply"},
        {"nested 10 million deep", {{version, Nested(10000000) + version}}, "nested too deeply"},
        {"a text of 2 MiB",
         {{version, "\"unknown\": \"" + std::string(2 << 20, 'x') + "\", " + version}},
         "a text, or a stretch between texts, longer than 1 MiB"},
        {"5 million empty lists",
         {{version, "\"unknown\": [" + Repeated("[], ", 5000000) + "[]], " + version}},
         "a text, or a stretch between texts, longer than 1 MiB"},
        {"a group that is no object", {{"\"groups\": [", "\"groups\": [7, "}}, "a group is not an object"},
        {"a file that is no object", {{"\"files\": [{", "\"files\": [[], {"}}, "group 1, file 1 is not an object"},
        {"a start folder that is no object", {{"\"start_folders\": [", "\"start_folders\": [\"/\", "}},
         "start folder 1 is not an object"},
        {"a digest that is not hexadecimal", {{"\"sha256\": \"", "\"sha256\": \"G"}},
         "group 1 has no valid \"sha256\""},
        {"an option of another type", {{"\"hidden\":true", "\"hidden\":1"}},
         "the report's \"options\" has no valid \"hidden\""},
        {"an exclusion that is no text", {{"\"excludes\":[]", "\"excludes\":[7]"}},
         "the report's \"options\" has no valid \"excludes\""},
        {"a size bound that is no number", {{"\"max_size\":null", "\"max_size\":\"none\""}},
         "the report's \"options\" has no valid \"max_size\""},
        {"a negative count", {{"\"files_searched\": 3", "\"files_searched\": -3"}},
         "the report has no valid \"files_searched\""},
        {"a skipped item without its reason", {{"\"skipped\": []", "\"skipped\": [{\"path\": \"/x\"}]"}},
         "skipped item 1 has no valid \"reason\""},
        {"a skipped item that is no object", {{"\"skipped\": []", "\"skipped\": [5]"}},
         "skipped item 1 is not an object"},
        {"a start folder without its role", {{"\"reference\": true}", "\"reference\": \"yes\"}"}},
         "start folder 1 has no valid \"reference\""},
        {"bytes shared with the kept file that are no number", {{"\"files\": [{", "\"files\": [{\"shared_bytes\": \"4\", "}},
         "group 1, file 1 has no valid \"shared_bytes\""},
        {"more bytes shared with the kept file than the file has", {{"\"files\": [{", "\"files\": [{\"shared_bytes\": 5, "}},
         "group 1, file 1 has a \"shared_bytes\" above its size"},
        // The faults of the groups come first, as they did when only the groups were read.
        {"a fault of a group and one of the options",
         {{"\"hidden\":true", "\"hidden\":1"}, {"\"ctime_ns\"", "\"ctime\""}},
         "group 1, file 1's key has no valid \"ctime_ns\""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row starts again from the untouched report, so no edit carries over into the next.
        std::string edited = text;
        for (const auto& [from, to] : row.edits)
            Replace(edited, from, to);
        WriteFile(Out("edited.json"), edited);
        // The path is the same for every row, so what is read here is the file just overwritten.
        const auto [read, why] = Read(Out("edited.json"));
        EXPECT_EQ(why, row.why);
        // An accepted edit must not change anything that was read, so the result has to equal the
        // one from the unedited report. After a refusal only the message is compared.
        if (row.why.empty())
            ExpectSameResult(original, read);
    }
}
