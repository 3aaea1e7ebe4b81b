// SPDX-License-Identifier: MIT
// What the search window asks for, as a value: the folders with their roles and every
// option, remembered in the preference file between sessions, and turned into the job
// a run takes with the command line's rules for folders and the digest cache.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "engine/job/SearchJob.h"

class wxFileConfig;

// A size bound as typed: a number and a unit.
struct SizeBound
{
    bool use = false;
    unsigned number = 0;
    unsigned unit = 0;  // index into kSizeUnits

    std::uint64_t Bytes() const;
};

// The units a size bound is typed in, powers of 1024 as on the command line.
inline const wxString kSizeUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};

struct SearchSettings
{
    std::vector<SearchFolder> folders;  // in the order added
    bool subFolders = true;
    bool hidden = true;
    bool useFilespec = false;
    wxString filespec;               // patterns separated by ';'
    std::vector<wxString> excludes;  // globs, as --exclude takes them
    SizeBound atLeast, atMost;
    bool oneFileSystem = false;
    bool searchTrash = false;  // a file thrown away is no copy to report
    bool digestCache = true;   // the command line's default cache file

    // Read from `config`; what is missing keeps its default.
    static SearchSettings Load(wxFileConfig& config);
    void Save(wxFileConfig& config) const;

    // The job for these settings, with no output file: its groups are kept for review.
    // The refusal in one line, when the folders cannot be searched or the options
    // contradict each other.
    std::optional<wxString> MakeJob(SearchJob& job) const;
};
