// SPDX-License-Identifier: MIT
// Paths as a user types them (relative to the working folder, with "." or ".." in
// them) as the absolute paths a job holds, so that the checks before a run and the
// run itself see one file whatever the working folder.
#pragma once

#include <string>

#include <wx/string.h>

// The path as the file system resolves it (links, ".", ".." and empty names followed);
// empty when it cannot be resolved, as when it does not exist.
std::string ResolvedPath(const std::string& path);

// `path` made absolute: an absolute one as given, a relative one below the working
// folder without its "." and empty names. ".." stays: a link before it changes what it
// means, so it is the file system's to follow.
wxString AbsolutePath(const wxString& path);

// A folder to search as given. One of plain names is kept as spelled, made absolute, so
// that a link in it stays in every path of the result (trailing separators are the
// job's to drop). One with a ".", ".." or empty name inside is taken as the file system
// resolves it, so that no path of the result climbs out of a folder: a clean-up acts
// on no path that does. One that cannot be resolved is made absolute alone, for its
// search to say why.
wxString FolderToSearch(const wxString& folder);
