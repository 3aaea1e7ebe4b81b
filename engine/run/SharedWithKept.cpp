// SPDX-License-Identifier: MIT
#include "engine/run/SharedWithKept.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/os/FileDescriptor.h"
#include "engine/os/FileSystemKind.h"
#include "engine/os/SharedExtents.h"

namespace
{
// The file at `path`, open to read, with its device and inode in `id`: when `measured`
// holds a key (a run that keeps keys), only while it is still the file measured then.
FileDescriptor OpenMeasured(const std::string& path, const FileId& measured, FileId& id)
{
    FileDescriptor fd(open(path.c_str(), kReadFlags | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileDescriptor();
    id = FileId{st.st_dev, st.st_ino};
    if (measured != FileId{} && measured != id)
        return FileDescriptor();
    return fd;
}
} // namespace

void KeepSharedWithKept(FileEntries& groups)
{
    // Per folder: a run that keeps no keys does not know a file's device without
    // asking, and a folder's file system is asked once, never a file's.
    std::vector<std::int8_t> canShare(groups.FolderCount(), -1);
    std::vector<FileEntries::SharedBytes> shared;
    for (std::size_t first = 0; first < groups.size();)
    {
        std::size_t end = first + 1;
        while (end < groups.size() && !groups.StartsGroup(end))
            ++end;
        std::int8_t& known = canShare[groups[first].folder];
        if (known < 0)
            known = FileSystemCanShare(std::string(groups.FolderBytes(groups[first])));
        FileId kept{};
        FileDescriptor keptFd;
        if (known && groups[first].size > 0)
            keptFd = OpenMeasured(groups.Path(first), groups.KeyOf(groups[first]).id, kept);
        for (std::size_t i = first + 1; keptFd.valid() && i < end; ++i)
        {
            if (groups.IsReference(groups[i]))
                continue;
            FileId id{};
            const FileDescriptor copy = OpenMeasured(groups.Path(i), groups.KeyOf(groups[i]).id, id);
            // Places on the device compare only within one file system.
            if (!copy.valid() || id.device != kept.device || id == kept)
                continue;
            const std::uint64_t bytes = std::min(SharedBytes(keptFd.get(), copy.get()), groups[i].size);
            if (bytes > 0)
                shared.emplace_back(groups[i].nameOffset, bytes);
        }
        first = end;
    }
    groups.KeepSharedBytes(std::move(shared));
}
