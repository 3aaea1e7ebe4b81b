// Refusals both faces make on a job's output path before a run starts. Each logs
// its reason once and returns false.
#pragma once

#include <wx/string.h>

namespace OutputChecks
{
// The result must not land where the run searches, or the next run counts it. The
// folders are compared as the file system sees them (links, "." and ".." resolved,
// the same folder reached by two paths): the output's folder must be neither the
// start folder nor, when sub-folders are searched, any folder below it.
bool OutsideSearch(const wxString& startFolder, const wxString& outputFile, bool searchSubFolders);

// Whatever exists at the output path must be a regular file (a link to one counts):
// a folder cannot take a result, and a FIFO or a device would block the run or be
// replaced by it.
bool RegularOrAbsent(const wxString& outputFile);
} // namespace OutputChecks
