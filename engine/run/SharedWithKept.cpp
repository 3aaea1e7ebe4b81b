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
// The file at `path`, open to read, when it is still the file measured as `id`.
FileDescriptor OpenMeasured(const std::string& path, const FileId& id)
{
    FileDescriptor fd(open(path.c_str(), kReadFlags | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != id.device ||
        st.st_ino != id.inode)
        return FileDescriptor();
    return fd;
}
} // namespace

void KeepSharedWithKept(FileEntries& groups)
{
    std::unordered_map<std::uint64_t, bool> canShare;  // per device
    std::vector<FileEntries::SharedBytes> shared;
    for (std::size_t first = 0; first < groups.size();)
    {
        std::size_t end = first + 1;
        while (end < groups.size() && !groups.StartsGroup(end))
            ++end;
        const FileId kept = groups.KeyOf(groups[first]).id;
        auto known = canShare.find(kept.device);
        if (known == canShare.end())
            known = canShare.emplace(kept.device, FileSystemCanShare(groups.Path(first))).first;
        FileDescriptor keptFd;
        if (known->second && groups[first].size > 0)
            keptFd = OpenMeasured(groups.Path(first), kept);
        for (std::size_t i = first + 1; keptFd.valid() && i < end; ++i)
        {
            const FileId id = groups.KeyOf(groups[i]).id;
            if (groups.IsReference(groups[i]) || id.device != kept.device || id == kept)
                continue;
            const FileDescriptor copy = OpenMeasured(groups.Path(i), id);
            if (!copy.valid())
                continue;
            const std::uint64_t bytes = std::min(SharedBytes(keptFd.get(), copy.get()), groups[i].size);
            if (bytes > 0)
                shared.emplace_back(groups[i].nameOffset, bytes);
        }
        first = end;
    }
    groups.KeepSharedBytes(std::move(shared));
}
