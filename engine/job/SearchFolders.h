// SPDX-License-Identifier: MIT
// The identity of the folders a job searches: two spellings of one folder (links,
// "..", a bind mount) are one folder.
#pragma once

#include <optional>

#include <wx/string.h>

#include "engine/job/SearchJob.h"
#include "engine/model/FileId.h"

// 0 when `path` opens as a folder to read (following links, as a walk opens its start
// folder); else the errno that says why not.
int FolderOpenError(const wxString& path);

// The folder's device and inode, following links; none when it cannot be examined.
std::optional<FileId> FolderId(const wxString& path);

// The first folder of the job that is the same folder as one given before it, as
// given; none when every folder is given once.
std::optional<wxString> FolderGivenTwice(const SearchJob& job);

// `job` with its folders without trailing separators, as a run searches them: "T",
// "T/" and "T//" give one result.
SearchJob WithWholeFolders(SearchJob job);
