// SPDX-License-Identifier: MIT
#include "engine/job/OutputChecks.h"

#include <cerrno>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/job/OperandPaths.h"
#include "engine/model/BytePath.h"
#include "engine/model/FileEntries.h"

namespace
{
// Decides whether a job's output path may be used, and clears it for the run. PrepareOutput calls
// the other checks in turn and deletes an existing file only as its last step, so a refusal before
// that leaves the file in place. Folders are compared by device and inode through SameFolder, not
// by their spelling.
bool SameFolder(const struct stat& a, const std::string& path)
{
    struct stat b;
    return stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
} // namespace

namespace OutputChecks
{
bool OutsideSearch(const wxString& startFolder, const wxString& outputFile, bool searchSubFolders,
                   const InsideSearchRefusal& refuse)
{
    const std::string output = FileNameToBytes(outputFile);
    // The parent is resolved, not the output itself, since the file need not exist yet. The
    // resolved path is absolute, which the climb below needs: the parent of a relative "." is "."
    // again, so "/" would not be reached.
    const std::string folder = ResolvedPath(std::string(BytePath::Parent(output)));
    struct stat start;
    // A folder that does not exist holds nothing to search, and no result can be written into it.
    if (folder.empty() || stat(FileNameToBytes(startFolder).c_str(), &start) != 0)
        return true;

    // Identity rather than text: a bind mount of the start folder has a path of its own.
    bool inside = SameFolder(start, folder);
    for (std::string_view above = folder; searchSubFolders && !inside && above != "/";)
    {
        // For an output in "/a/b/c" this tests "/a/b", "/a" and then "/", and stops early once the
        // start folder is met.
        above = BytePath::Parent(above);
        inside = SameFolder(start, std::string(above));
    }
    if (inside && refuse)
        refuse(startFolder);
    else if (inside)
        wxLogError("Error: Cannot write into the folders we are searching.\nPlease choose another Output Folder.\n");
    return !inside;
}

bool RegularOrAbsent(const wxString& outputFile)
{
    struct stat st;
    // stat follows links, so a link whose target is gone counts as absent here.
    if (stat(FileNameToBytes(outputFile).c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return true;
    if (S_ISDIR(st.st_mode))
        wxLogError("Error - the output file is a folder:\n%s\n", zsFileCommon::DisplayName(outputFile, zsFileCommon::NameForm::Visible));
    else
        wxLogError("Error - the output file is not a regular file:\n%s\n", zsFileCommon::DisplayName(outputFile, zsFileCommon::NameForm::Visible));
    return false;
}

bool OutsideEverySearch(const SearchJob& job, const InsideSearchRefusal& refuseInside)
{
    // Stops at the first folder that refuses, so one output gives one message even when several
    // searched folders contain it.
    for (const SearchFolder& folder : job.FoldersSearched())
        if (!OutsideSearch(folder.path, job.outputFile, job.searchSubFolders, refuseInside))
            return false;
    return true;
}

bool PrepareOutput(const SearchJob& job, const std::function<bool()>& mayReplace,
                   const InsideSearchRefusal& refuseInside)
{
    const wxString& outputFile = job.outputFile;
    if (!OutsideEverySearch(job, refuseInside))
        return false;
    if (!RegularOrAbsent(outputFile) ||
        !zsFileCommon::CanWriteFile(wxFileName(outputFile)))
        return false;
    struct stat st;
    const std::string output = FileNameToBytes(outputFile);
    // With nothing found at the path there is nothing to replace, and mayReplace is not asked.
    if (stat(output.c_str(), &st) != 0)
        return true;
    // Asked after the other checks, so that nobody agrees to replace a file for a run that is then
    // refused. For a link, unlink below removes the link and not its target.
    if (!mayReplace())
        return false;
    // Gone already is as good: another run may have taken it first.
    if (unlink(output.c_str()) != 0 && errno != ENOENT)
    {
        wxLogSysError("Cannot delete the existing output file '%s'",
                      zsFileCommon::DisplayName(outputFile, zsFileCommon::NameForm::Visible));
        return false;
    }
    return true;
}
} // namespace OutputChecks
