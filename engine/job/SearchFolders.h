// The identity of the folders a job searches: two spellings of one folder (links,
// "..", a bind mount) are one folder.
#pragma once

#include <optional>

#include <wx/string.h>

#include "engine/job/SearchJob.h"
#include "engine/model/FileId.h"

// The folder's device and inode, following links; none when it cannot be examined.
std::optional<FileId> FolderId(const wxString& path);

// The first folder of the job that is the same folder as one given before it, as
// given; none when every folder is given once.
std::optional<wxString> FolderGivenTwice(const SearchJob& job);
