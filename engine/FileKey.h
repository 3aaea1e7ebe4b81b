// What a file is and how it stood when measured: device and inode, length, and the
// modification and change times in nanoseconds. Two measurements that give the same
// key saw the same bytes (the change time moves with every write, even one that sets
// the modification time back).
#pragma once

#include <sys/stat.h>

#include <cstdint>

struct FileKey
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;

    static FileKey FromStat(const struct stat& st)
    {
        const auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
        return FileKey{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                       static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
    }
    bool operator==(const FileKey& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs &&
               ctimeNs == o.ctimeNs;
    }
};
