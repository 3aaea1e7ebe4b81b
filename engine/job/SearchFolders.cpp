#include "engine/job/SearchFolders.h"

#include <algorithm>
#include <vector>

#include <sys/stat.h>

#include "Common/FileNameBytes.h"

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
