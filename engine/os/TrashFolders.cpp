// SPDX-License-Identifier: MIT
#include "engine/os/TrashFolders.h"

#include <fcntl.h>

#include <string_view>

#include "engine/model/BytePath.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/TrashLayout.h"

namespace
{
// Whether the open folder `fd` is the top folder of its file system: its parent is on
// another device, or it is its own parent (/).
bool TopOfFileSystem(int fd)
{
    struct stat self, parent;
    if (fstat(fd, &self) != 0 || fstatat(fd, "..", &parent, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}
} // namespace

TrashFolders::TrashFolders()
{
    const std::string home = TrashLayout::HomeTrash();
    struct stat st;
    // The data home may lie behind a link of the user's: the trash is the folder it leads to.
    m_hasHome = !home.empty() && stat(home.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (m_hasHome)
    {
        m_homeDevice = st.st_dev;
        m_homeInode = st.st_ino;
    }
}

bool TrashFolders::IsTrash(int parentFd, const char* name, ino_t listedInode) const
{
    const bool topFolderName = TrashLayout::IsTopFolderName(name);
    // A home trash that is itself a mount point is listed with the inode of the folder
    // below the mount, so its name is looked at too.
    const bool mayBeHome = m_hasHome && (listedInode == m_homeInode || name == TrashLayout::kHomeName);
    if (!topFolderName && !mayBeHome)
        return false;
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (m_hasHome && st.st_dev == m_homeDevice && st.st_ino == m_homeInode)
        return true;
    return topFolderName && TopOfFileSystem(parentFd);
}

bool TrashFolders::Holds(const std::string& absolutePath) const
{
    if (absolutePath.empty() || absolutePath[0] != '/')
        return false;
    FileDescriptor at(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at.valid())
        return false;
    // The last name is the path's own: only the folders above it are asked about.
    for (const std::string_view part : BytePath::Names(BytePath::Parent(absolutePath)))
    {
        if (part.empty())
            continue;
        const std::string name(part);
        FileDescriptor next(openat(at.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!next.valid() || fstat(next.get(), &st) != 0)
            return false;
        if (IsTrash(at.get(), name.c_str(), st.st_ino))
            return true;
        at = std::move(next);
    }
    return false;
}

bool InTrashByFolder::operator()(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/')
        return false;
    return Look(std::string(BytePath::Parent(absolutePath))) == Folder::InTrash;
}

InTrashByFolder::Folder InTrashByFolder::Look(const std::string& folder)
{
    if (folder == "/")
        return Folder::Reached;
    const auto known = m_folders.find(folder);
    if (known != m_folders.end())
        return known->second;
    const std::string parent(BytePath::Parent(folder));
    const std::string name(BytePath::Name(folder));
    Folder state = Look(parent);
    if (state == Folder::Reached)
    {
        // The parent was reached without a link: its path leads where the walk would.
        FileDescriptor at(open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!at.valid() || fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            state = Folder::Unreached;
        else if (m_trashFolders.IsTrash(at.get(), name.c_str(), st.st_ino))
            state = Folder::InTrash;
    }
    return m_folders[folder] = state;
}
