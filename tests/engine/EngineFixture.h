// SPDX-License-Identifier: MIT
// Shared pieces of the engine tests: a temp folder per test and expected texts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "engine/model/FileEntries.h"
#include "engine/report/SearchResult.h"
#include "tests/support/RunWorker.h"
#include "tests/support/TestFiles.h"

namespace enginetest
{
using testfiles::kBom;
using testfiles::RandomBytes;
using testfiles::Sha256Hex;
std::string Utf8(const wxString& text);
// Lower-case hexadecimal of some bytes, as read_json_result.py prints paths.
std::string Hex(const std::string& bytes);
// Upper-case hexadecimal of a digest, as Sha256Hex and the results write it.
std::string DigestHex(const Sha256Digest& digest);
// The lines read_json_result.py prints for the JSON result `json` (compared with the
// CSV result `csv` when given); fails the test when the parser rejects the document.
std::vector<std::string> ReadJsonResult(const std::string& json, const std::string& csv = "");
// The lines of `lines` (as ReadJsonResult gives them) that start with `kind` and a blank.
std::vector<std::string> JsonLinesOf(const std::vector<std::string>& lines, const std::string& kind);
// The files a CSV result (its text) lists, as folder/name; relative to `root` when given.
std::set<std::string> CsvResultFiles(const std::string& csv, const std::string& root = "");

// Whether two results hold the same search: the folders searched with their roles, the
// options a JSON result lists, the count, the skipped items and the groups whole.
void ExpectSameResult(const SearchResult& expected, const SearchResult& actual);

// Entries a walk of `tree` must neither follow nor collect, beside its file a.txt and
// its folder sub: a link to the file, a link to the folder, a link in sub back to sub,
// a broken link and a FIFO. The names of those that are not folders end in `suffix`
// (link-to-a, broken, fifo), so that a pattern can match them.
void MakeLinksAndFifo(const std::string& tree, const std::string& suffix = "");

class EngineTest : public testing::Test
{
protected:
    testfiles::TempDir tmp;
    std::string Tree() const { return tmp / "tree"; }
    std::string Out(const std::string& name) const { return tmp / name; }
    testfiles::RunResult Run(const std::string& output, bool useFilespec = false, const std::string& filespec = "");
};
} // namespace enginetest
