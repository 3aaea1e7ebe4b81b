// SPDX-License-Identifier: MIT
// The identity of the folders a job searches: two spellings of one folder (links,
// "..", a bind mount) are one folder.
#pragma once

#include <optional>
#include <vector>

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

// Gives the job the folders of a search, in the order given with their roles, as every
// face does: each a folder to search (FolderToSearch), one folder searched for copies
// alone as the start folder, several as a list. First checks that each opens as a
// folder; then that none is given twice. The refusal, in one line, names the folder
// as given: "cannot access 'F': WHY" or "folder 'F' given twice"; the job is then
// left as it was.
std::optional<wxString> SetSearchFolders(SearchJob& job, const std::vector<SearchFolder>& given);

// `job` with its folders without trailing separators, as a run searches them: "T",
// "T/" and "T//" give one result.
SearchJob WithWholeFolders(SearchJob job);
