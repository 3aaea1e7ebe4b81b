// SPDX-License-Identifier: MIT
// The desktop's trash folders recognised where TrashLayout puts them: the home trash
// and, at the top folder of a file system, the shared .Trash and each user's
// .Trash-$uid. A file in one of them is one a person has thrown away, no copy worth
// reporting.
#pragma once

#include <string>
#include <unordered_map>

#include <sys/stat.h>
#include <sys/types.h>

class TrashFolders
{
public:
    // Notes the home trash as it is now (its device and inode), once per run: a home
    // trash made later is not recognised.
    TrashFolders();

    // Whether the folder `name` in the open folder `parentFd` is a trash folder.
    // `listedInode` is its inode as its parent lists it: a folder that is neither the
    // home trash's inode nor named Trash, .Trash or .Trash-<digits> is told apart
    // without a system call, so that a walk pays for the names that could be a trash.
    bool IsTrash(int parentFd, const char* name, ino_t listedInode) const;

    // Whether the absolute path `absolutePath` (bytes, '/' between plain names) lies in
    // a trash folder: whether any folder above it is one. It is followed from / name by
    // name without following a link: a path through a link, or through a name that
    // does not lead to a folder, is not taken to be in a trash past that name.
    bool Holds(const std::string& absolutePath) const;

private:
    bool m_hasHome = false;
    dev_t m_homeDevice = 0;
    ino_t m_homeInode = 0;
};

// TrashFolders::Holds for the many files of a result, which share few folders: what
// is known of a folder is kept, and a folder below it costs one look at its own name.
class InTrashByFolder
{
public:
    bool operator()(const std::string& absolutePath);

private:
    enum class Folder
    {
        Reached,    // reached from / name by name, no link on the way: not in a trash
        InTrash,    // it, or a folder above it, is a trash folder
        Unreached,  // a link, or no folder, on the way: not taken to be in a trash
    };
    // `folder` without a trailing separator, as BytePath::Parent gives it.
    Folder Look(const std::string& folder);

    TrashFolders m_trashFolders;
    std::unordered_map<std::string, Folder> m_folders;
};
