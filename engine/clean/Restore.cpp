// SPDX-License-Identifier: MIT
#include "engine/clean/Restore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <string>

#include "engine/clean/FileSystemLacks.h"
#include "engine/clean/TrashInfo.h"
#include "engine/clean/WhatFoldersAllow.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/MountId.h"
#include "engine/os/OpenBelow.h"
#include "engine/os/TrashLayout.h"

namespace
{
using Kind = Problem::Kind;

Problem NotInTrash() { return {Kind::Gone, "it is no longer in the trash"}; }
Problem NotMoved() { return {Kind::Changed, "it is no longer the file Twinlode moved"}; }
Problem NotTwinlodes() { return {Kind::NotAllowed, "its trash information is not Twinlode's"}; }
Problem FolderGone() { return {Kind::Gone, "the folder it came from is gone"}; }
Problem NameTaken() { return {Kind::NotAllowed, "its name is taken by another file"}; }

// A file in the trash, held for its way back: the trash's folders, the file and its
// information file, both measured, and the folder it came from.
struct HeldTrashed
{
    FileDescriptor files, info;
    FileDescriptor file;
    struct stat st = {};
    struct stat infoSt = {};
    FileDescriptor folder;
    std::string name;  // in `folder`
};

bool IsMoved(const struct stat& st, const FileKey& key)
{
    const FileKey now = FileKey::FromStat(st);
    return S_ISREG(st.st_mode) && now.id == key.id && now.size == key.size && now.mtimeNs == key.mtimeNs;
}

Trouble Hold(const TrashedAs& trashed, HeldTrashed& held)
{
    // The trash folder may be reached through the user's own links, as the clean-up found
    // it; files/ and info/ never through one.
    const FileDescriptor trash(open(trashed.trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int inside = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (trash.valid())
    {
        held.files = FileDescriptor(openat(trash.get(), std::string(TrashLayout::kFiles).c_str(), inside));
        held.info = FileDescriptor(openat(trash.get(), std::string(TrashLayout::kInfo).c_str(), inside));
    }
    if (!held.files.valid() || !held.info.valid())
        return NotInTrash();
    // Held open, the file keeps its inode for the proof; O_PATH, for it is never read.
    held.file = FileDescriptor(openat(held.files.get(), trashed.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!held.file.valid())
        return errno == ENOENT ? NotInTrash() : Problem::FromErrno(errno, "cannot be opened in the trash");
    if (fstat(held.file.get(), &held.st) != 0)
        return Problem::FromErrno(errno, "cannot be measured in the trash");
    const std::optional<TrashInfo> info = ReadTrashInfo(held.info.get(), trashed.name, held.infoSt);
    const std::string infoName = trashed.name + std::string(TrashLayout::kInfoSuffix);
    struct stat st;
    if (!info && fstatat(held.info.get(), infoName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return Problem{Kind::Gone, "its trash information is gone"};
    if (!info || !info->moved || !NamesPath(*info, trashed.trash, trashed.path))
        return NotTwinlodes();
    if (*info->moved != trashed.key.id || !IsMoved(held.st, trashed.key))
        return NotMoved();
    held.folder = OpenFolderOf(trashed.path, held.name);
    if (!held.folder.valid())
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP
                   ? FolderGone()
                   : Problem::FromErrno(errno, "the folder it came from cannot be opened");
    struct stat folder;
    if (fstat(held.folder.get(), &folder) != 0 || folder.st_dev != held.st.st_dev ||
        MountIdOf(held.folder.get()) != MountIdOf(held.files.get()))
        return Problem{Kind::NotAllowed, "the folder it came from is on another file system or mount now"};
    if (fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return NameTaken();
    if (errno != ENOENT)
        return Problem::FromErrno(errno, "its name cannot be looked up");
    // Asked without changing anything, so that a dry run meets a read-only mount (the
    // folder it came from is on the same one) or a trash that lets no name go.
    return FolderRefusesNames(held.files.get(), "cannot be moved back");
}

// Why the rename back failed, in the words of the checks it raced with.
Problem RenameFailed(const HeldTrashed& held, const TrashedAs& trashed, int error)
{
    struct stat st;
    if (error == EEXIST)
        return NameTaken();
    if (error == ENOENT && fstatat(held.files.get(), trashed.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return NotInTrash();
    if (error == ENOENT)
        return FolderGone();
    if (LacksTheCall(error))
        return FileSystemLacks(held.folder.get(), "move a file without replacing", "put back");
    return Problem::FromErrno(error, "cannot be moved back");
}
} // namespace

Trouble CheckRestore(const TrashedAs& trashed)
{
    HeldTrashed held;
    return Hold(trashed, held);
}

Trouble Restore(const TrashedAs& trashed)
{
    HeldTrashed held;
    if (Trouble problem = Hold(trashed, held))
        return problem;
    if (renameat2(held.files.get(), trashed.name.c_str(), held.folder.get(), held.name.c_str(), RENAME_NOREPLACE) != 0)
        return RenameFailed(held, trashed, errno);
    // The proof: the name leads to the file held. Else another program put a file at the
    // name right after the rename; the information file stays, for a person to judge.
    struct stat st;
    if (fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        st.st_dev != held.st.st_dev || st.st_ino != held.st.st_ino)
        return Problem{Kind::Changed, "was put back, but another program took its name right after"};
    // Only the information file read is removed: one that another program put in its
    // place meanwhile is that program's.
    const std::string infoName = trashed.name + std::string(TrashLayout::kInfoSuffix);
    const bool same = fstatat(held.info.get(), infoName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                      st.st_dev == held.infoSt.st_dev && st.st_ino == held.infoSt.st_ino;
    if (same && unlinkat(held.info.get(), infoName.c_str(), 0) != 0)
        return Problem::FromErrno(errno, "was put back, but its trash information cannot be removed");
    return std::nullopt;
}
