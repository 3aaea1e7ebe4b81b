// The JSON result: one object with the run's facts, its groups and its totals.
//
// Every path-valued key K holds the path's shown form (zsFileCommon::DisplayName,
// plain), which is the exact name for nearly every name. Whenever it is not (a name
// that is not valid UTF-8, or one whose backslash shows doubled), a sibling key K_bytes
// holds the exact bytes in base64. So a script reads `path` and never needs a type
// check, and the rule "K_bytes if present, else K" always reaches the file.
//
//   {"version": "...", "start_folder": "/x", "options": {...}, "files_searched": 12,
//    "groups": [{"sha256": "ABC...", "size": 10,
//                "files": [{"path": "/x/a"}, {"path": "/x/b\\xFF", "path_bytes": "L3gvYv8="}]}],
//    "duplicates": 2, "redundant_copies": 1, "reclaimable_bytes": 10,
//    "skipped": [{"path": "/x/locked", "reason": "Permission denied"}]}
//
// Files are written one by one, so memory stays flat however large the result is.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <wx/string.h>

#include "engine/model/SkippedItem.h"

class FileEntries;

struct JsonRunFacts
{
    std::string startFolder;  // the bytes of the path
    // Every option of the job, in the order to show; texts as JsonText gives them.
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    std::uint64_t filesSearched = 0;
    std::vector<SkippedItem> skipped;
};

// A text for the document (a typed pattern, a message): the shown form, in UTF-8.
std::string JsonText(const wxString& text);

// Writes the document for the result model `entries` to `writePath`. A write that
// fails is logged against `outputFile` (the name the user chose) and gives false;
// when `cancelled` says so, stops and gives false without a message.
bool WriteResultJson(const wxString& writePath, const wxString& outputFile, const FileEntries& entries,
                     const JsonRunFacts& facts, const std::function<bool()>& cancelled);
