// SPDX-License-Identifier: MIT
// JSON: one object with the run's facts, its groups and its totals.
//
// Every path-valued key K holds the path's shown form (zsFileCommon::DisplayName,
// plain), which is the exact name for nearly every name. Whenever it is not (a name
// that is not valid UTF-8, or one whose backslash shows doubled), a sibling key K_bytes
// holds the exact bytes in base64. So a script reads `path` and never needs a type
// check, and the rule "K_bytes if present, else K" always reaches the file.
//
//   {"version": "...", "start_folder": "/x",
//    "start_folders": [{"path": "/x", "reference": false}], "options": {...}, "files_searched": 12,
//    "groups": [{"sha256": "ABC...", "size": 10,
//                "files": [{"path": "/x/a", "reference": false, "key": {...}},
//                          {"path": "/x/b\\xFF", "path_bytes": "L3gvYv8=", "reference": false, "key": {...}}]}],
//    "duplicates": 2, "redundant_copies": 1, "reclaimable_bytes": 10,
//    "skipped": [{"path": "/x/locked", "reason": "Permission denied"}]}
//
// start_folder is the first of start_folders, the folders in the order searched. A
// file's key ({"device", "inode", "size", "mtime_ns", "ctime_ns"}) is how the run last
// found it, so that a later step can tell whether the file changed since. A file reached
// by other paths in the searched folders (hard links) lists them after its key, as
// "other_names": [{"path": ...}, ...], in the order a group lists files; a file with
// none has no such key. A copy whose bytes already lie, in part or whole, where those
// of the file its group keeps lie (a reflink copy, a snapshot) says how many as
// "shared_bytes" last; the totals do not count them as reclaimable.
//
// Files are written one by one, so memory stays flat however large the result is.
// The PDF page orientation is no option of a search and stays out of it.
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/base64.h>

#include "Common/AppTexts.h"
#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "engine/model/ResultTotals.h"
#include "engine/report/ResultWriter.h"
#include "engine/report/StagedFile.h"

namespace
{
using Json = nlohmann::ordered_json;

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

std::string Dump(const Json& value)
{
    // Every text was made valid UTF-8 on its way in; "replace" keeps a stray byte in
    // an option given by a caller from throwing halfway through the file.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Member(const std::string& key, const Json& value) { return Dump(key) + ": " + Dump(value); }

// `key` with the shown form of `bytes`, and `key`_bytes when that is not the name itself.
// Members as text rather than a JSON object: this runs once per file.
std::string PathMembers(const std::string& key, const std::string& bytes)
{
    const std::string shown = Utf8(zsFileCommon::DisplayNameFromBytes(bytes));
    std::string members = Member(key, shown);
    if (shown != bytes)
        members += ", " + Member(key + "_bytes", Utf8(wxBase64Encode(bytes.data(), bytes.size())));
    return members;
}

// Checks every write; after the first failure the rest are skipped. Plain stdio rather
// than wxFFile, which logs each failure itself: a write error is reported once.
class Output
{
public:
    Output() = default;
    ~Output()
    {
        if (m_file)
            std::fclose(m_file);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool Open(const wxString& path)
    {
        m_file = std::fopen(FileNameToBytes(path).c_str(), "we");
        m_ok = m_file;
        return m_file;
    }
    Output& operator<<(const std::string& text)
    {
        m_ok = m_ok && std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
        return *this;
    }
    // Buffered writes may fail only here (a full disk): a result cut short must not pass.
    bool Finish()
    {
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return m_ok && closed;
    }

private:
    std::FILE* m_file = nullptr;
    bool m_ok = false;
};

// A text for the document (a typed pattern, a message): the shown form, in UTF-8.
std::string JsonText(const wxString& text) { return Utf8(zsFileCommon::DisplayName(text)); }

// Every option of the job, in the order to show.
Json Options(const SearchJob& job)
{
    Json options = Json::object();
    options["sub_folders"] = job.searchSubFolders;
    options["hidden"] = job.includeHidden;
    options["use_filespec"] = job.useFilespec;
    options["filespec"] = JsonText(job.filespec);
    options["excludes"] = Json::array();
    for (const wxString& glob : job.excludes)
        options["excludes"].push_back(JsonText(glob));
    options["min_size"] = job.sizeRange.min;
    // No upper bound is null rather than 2^64 - 1, which many JSON readers cannot hold.
    options["max_size"] = nullptr;
    if (job.sizeRange.max != SizeRange{}.max)
        options["max_size"] = job.sizeRange.max;
    options["one_file_system"] = job.oneFileSystem;
    return options;
}

// "start_folders": each folder in the order searched, with its role.
std::string StartFolders(const SearchJob& job)
{
    std::string members = "\"start_folders\": [";
    const std::vector<SearchFolder> folders = job.FoldersSearched();
    for (std::size_t k = 0; k < folders.size(); ++k)
        members += (k == 0 ? "{" : ", {") + PathMembers("path", FileNameToBytes(folders[k].path)) + ", " +
                   Member("reference", folders[k].reference) + "}";
    return members + "]";
}

class JsonResult : public ResultWriter
{
public:
    using ResultWriter::ResultWriter;

    bool Open(const StagedFile& draft) override { return m_out.Open(draft.Path()); }

    bool Begin() override
    {
        m_out << "{\n  " << Member("version", Utf8(AppTexts::VersionText())) << ",\n  "
              << PathMembers("start_folder", FileNameToBytes(m_header.job.startFolder)) << ",\n  "
              << StartFolders(m_header.job) << ",\n  "
              << Member("options", Options(m_header.job)) << ",\n  "
              << Member("files_searched", m_header.filesSearched) << ",\n  \"groups\": [";
        return true;
    }

    bool Group(std::size_t first) override
    {
        m_out << (first == 0 ? "\n    {" : "]},\n    {") << Member("sha256", Utf8(m_groups.DigestText(first))) << ", "
              << Member("size", m_groups[first].size) << ", \"files\": [";
        return true;
    }

    bool File(std::size_t i) override
    {
        if (!m_groups.StartsGroup(i))
            m_out << ", ";
        const FileEntries::Entry& entry = m_groups[i];
        const FileEntries::Entry::Measured key = m_groups.KeyOf(entry);
        m_out << "{" << PathMembers("path", m_groups.Path(i)) << ", "
              << Member("reference", m_groups.IsReference(entry)) << ", \"key\": {"
              << Member("device", key.id.device) << ", " << Member("inode", key.id.inode) << ", "
              << Member("size", entry.size) << ", " << Member("mtime_ns", key.mtimeNs) << ", "
              << Member("ctime_ns", key.ctimeNs) << "}";
        // The file's other names in the searched folders, where it has some: a clean-up
        // frees its bytes only by handling every one.
        const std::vector<std::string> otherNames = m_groups.OtherNamesOf(entry);
        for (std::size_t k = 0; k < otherNames.size(); ++k)
            m_out << (k == 0 ? ", \"other_names\": [{" : ", {") << PathMembers("path", otherNames[k]) << "}";
        if (!otherNames.empty())
            m_out << "]";
        // Only a copy that already shares storage with the file its group keeps has it.
        if (const std::uint64_t shared = m_groups.SharedBytesOf(entry))
            m_out << ", " << Member("shared_bytes", shared);
        m_out << "}";
        return true;
    }

    bool End(const std::function<bool()>&) override
    {
        m_out << (m_groups.empty() ? "],\n" : "]}\n  ],\n");
        const ResultTotals totals = ComputeTotals(m_groups);
        m_out << "  " << Member("duplicates", totals.duplicates) << ",\n  "
              << Member("redundant_copies", totals.redundantCopies) << ",\n  "
              << Member("reclaimable_bytes", totals.reclaimableBytes) << ",\n  \"skipped\": [";
        const auto& skipped = m_header.skipped;
        for (std::size_t k = 0; k < skipped.size(); ++k)
        {
            m_out << (k == 0 ? "\n    {" : ",\n    {") << PathMembers("path", skipped[k].path) << ", "
                  << Member("reason", Utf8(skipped[k].reason)) << "}";
        }
        m_out << (skipped.empty() ? "]\n}\n" : "\n  ]\n}\n");
        return m_out.Finish();
    }

private:
    Output m_out;
};
} // namespace

std::unique_ptr<ResultWriter> MakeJsonResult(const ReportHeader& header, const FileEntries& groups)
{
    return std::make_unique<JsonResult>(header, groups);
}
