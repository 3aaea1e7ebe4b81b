// SPDX-License-Identifier: MIT
#include "engine/clean/WhatFoldersAllow.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "engine/os/FileSystemKind.h"

namespace
{
// The inode flags of `fd`; none on a file system without them.
int FlagsOf(int fd)
{
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}
} // namespace

bool AppendOnlyOrImmutable(int fd) { return FlagsOf(fd) & (FS_APPEND_FL | FS_IMMUTABLE_FL); }

bool Immutable(int fd) { return FlagsOf(fd) & FS_IMMUTABLE_FL; }

Trouble FolderRefusesNames(int folder, const std::string& what)
{
    struct statvfs st;
    if (fstatvfs(folder, &st) == 0 && (st.f_flag & ST_RDONLY))
        return Problem::FromErrno(EROFS, what);
    // Before the access asked: it would call an immutable folder's flag "not permitted".
    if (AppendOnlyOrImmutable(folder))
        return Problem{Problem::Kind::NotAllowed, what + ": the folder is append-only or immutable"};
    // Asked as the process's own user, as the act will be made; root passes, but for a
    // read-only mount, told above.
    const std::string self = "/proc/self/fd/" + std::to_string(folder);
    if (faccessat(AT_FDCWD, self.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return Problem::FromErrno(errno, what);
    return std::nullopt;
}

bool TakesAnotherLink(int fd, std::uint64_t links)
{
    const std::uint64_t limit = LinkLimit(fd);
    return limit == 0 || links < limit;
}
