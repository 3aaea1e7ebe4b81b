// SPDX-License-Identifier: MIT
// What a file is and how it stood when measured: device and inode, length, and the
// modification and change times in nanoseconds. The change time moves with a write
// through a system call, even one that sets the modification time back; it does not
// move with every write through a shared mapping (only the first to a clean page), nor
// tell apart read-only images made with fixed times and mounted in turn at one place.
// So two measurements with the same key very likely, not surely, saw the same bytes.
#pragma once

#include <sys/stat.h>

#include <cstdint>

#include "engine/model/FileId.h"

struct FileKey
{
    FileId id{};
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;

    static FileKey FromStat(const struct stat& st)
    {
        const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
        return FileKey{{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                       static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
    }
    bool operator==(const FileKey& o) const
    {
        return id == o.id && size == o.size && mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
    }
};
