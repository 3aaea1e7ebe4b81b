// SPDX-License-Identifier: MIT
#include "engine/job/SearchFolders.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <wx/log.h>

#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "engine/job/OperandPaths.h"
#include "engine/model/BytePath.h"

namespace
{
// Checks the folders a job is given and brings their paths into the form a run uses.
// SetSearchFolders leads: it fills a copy of the job, opens each folder, rewrites the paths, looks
// for a folder given twice by device and inode, and only then replaces the caller's job.
// WithWholeFolders is a separate step that only trims trailing separators.
struct CloseFolder
{
    void operator()(DIR* folder) const { closedir(folder); }
};

wxString WholeFolder(const wxString& folder)
{
    return FileNameFromBytes(BytePath::WithoutTrailingSeparators(FileNameToBytes(folder)));
}
} // namespace

SearchJob WithWholeFolders(SearchJob job)
{
    job.startFolder = WholeFolder(job.startFolder);
    for (SearchFolder& folder : job.folders)
        folder.path = WholeFolder(folder.path);
    return job;
}

int FolderOpenError(const wxString& path)
{
    const std::unique_ptr<DIR, CloseFolder> folder(opendir(FileNameToBytes(path).c_str()));
    // unique_ptr calls CloseFolder only for a folder that did open, so closedir is not given a
    // null pointer.
    return folder ? 0 : errno;
}

std::optional<FileId> FolderId(const wxString& path)
{
    struct stat st;
    if (stat(FileNameToBytes(path).c_str(), &st) != 0)
        return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<wxString> FolderGivenTwice(const SearchJob& job)
{
    std::vector<FileId> seen;
    for (const SearchFolder& folder : job.folders)
    {
        const std::optional<FileId> id = FolderId(folder.path);
        // A folder that cannot be examined has no identity to compare, so it is passed over and
        // not reported as a repeat.
        if (!id)
            continue;
        if (std::find(seen.begin(), seen.end(), *id) != seen.end())
            return folder.path;
        seen.push_back(*id);
    }
    return std::nullopt;
}

std::optional<wxString> SetSearchFolders(SearchJob& job, const std::vector<SearchFolder>& given)
{
    SearchJob set = job;
    set.folders = given;
    // One folder searched for copies needs no list.
    if (given.size() == 1 && !given.front().reference)
        set.folders.clear();
    // Set before the checks because FoldersSearched falls back on startFolder when the list is
    // empty.
    set.startFolder = given.empty() ? wxString() : given.front().path;
    for (const SearchFolder& folder : set.FoldersSearched())
        if (const int error = FolderOpenError(folder.path))
            return "cannot access " + zsFileCommon::QuotedName(FileNameToBytes(folder.path)) + ": " +
                   wxSysErrorMsgStr(error);
    // Paths are rewritten only after each folder has opened, so that the message above names a
    // folder as it was given.
    set.startFolder = FolderToSearch(set.startFolder);
    for (SearchFolder& folder : set.folders)
        folder.path = FolderToSearch(folder.path);
    // Reference folders are searched first, so the start folder may not be the first one given: A
    // followed by the reference R makes it R.
    if (!set.folders.empty())
        set.startFolder = set.FoldersSearched().front().path;
    if (const std::optional<wxString> twice = FolderGivenTwice(set))
        return "folder " + zsFileCommon::QuotedName(FileNameToBytes(*twice)) + " given twice";
    // Reached only when nothing was refused; an earlier return leaves the caller's job untouched.
    job = std::move(set);
    return std::nullopt;
}
