// SPDX-License-Identifier: MIT
#include "engine/job/SearchFolders.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "Common/FileNameBytes.h"
#include "engine/model/BytePath.h"

namespace
{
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
        if (!id)
            continue;
        if (std::find(seen.begin(), seen.end(), *id) != seen.end())
            return folder.path;
        seen.push_back(*id);
    }
    return std::nullopt;
}
