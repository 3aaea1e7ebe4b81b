// SPDX-License-Identifier: MIT
// Refusals both faces make on a job's output path before a run starts. Each logs
// its reason once and returns false.
#pragma once

#include <functional>

#include <wx/string.h>

#include "engine/job/SearchJob.h"

namespace OutputChecks
{
// Logs the refusal of an output inside `folder`, a searched folder as the job names
// it, in the words of a face; none: the window's words.
using InsideSearchRefusal = std::function<void(const wxString& folder)>;

// The result must not land where the run searches, or the next run counts it. The
// folders are compared as the file system sees them (links, "." and ".." resolved,
// the same folder reached by two paths): the output's folder must be neither the
// start folder nor, when sub-folders are searched, any folder below it.
bool OutsideSearch(const wxString& startFolder, const wxString& outputFile, bool searchSubFolders,
                   const InsideSearchRefusal& refuse = {});

// OutsideSearch for each folder the job searches, with the job's output file.
bool OutsideEverySearch(const SearchJob& job, const InsideSearchRefusal& refuseInside = {});

// Whatever exists at the output path must be a regular file (a link to one counts):
// a folder cannot take a result, and a FIFO or a device would block the run or be
// replaced by it.
bool RegularOrAbsent(const wxString& outputFile);

// Everything a face checks before it starts a run, in one order: the output outside
// each searched folder, nothing but a regular file at its path, a folder that takes
// the file. When a file stands at the path, `mayReplace` decides (the window asks the
// user, the command line answers with --force; it logs its own refusal) and the file
// goes before the run, so that a run that writes nothing leaves no older result behind.
bool PrepareOutput(const SearchJob& job, const std::function<bool()>& mayReplace,
                   const InsideSearchRefusal& refuseInside = {});
} // namespace OutputChecks
