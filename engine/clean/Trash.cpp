// SPDX-License-Identifier: MIT
#include "engine/clean/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>

#include "engine/clean/FileSystemLacks.h"
#include "engine/clean/WhatFoldersAllow.h"
#include "engine/clean/TrashInfo.h"
#include "engine/model/BytePath.h"
#include "engine/os/MountId.h"
#include "engine/os/TrashLayout.h"

namespace
{
using Kind = Problem::Kind;

Problem NoTrash() { return {Kind::NotAllowed, "no trash on its file system"}; }
Problem TrashOnAnotherMount() { return {Kind::NotAllowed, "its trash is on another mount"}; }

bool OnDevice(const std::string& path, dev_t device)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_dev == device;
}

// The top folder of the file system holding the folder `folder` (on `device`).
std::string TopFolder(std::string folder, dev_t device)
{
    while (folder != "/" && OnDevice(std::string(BytePath::Parent(folder)), device))
        folder = BytePath::Parent(folder);
    return folder;
}

bool OwnFolder(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == getuid(); }

// One level of a trash: the folder `name` below the open folder `at`, never through a
// link unless `ownLink` allows the user's own link to the user's own folder. Missing,
// it is made (mode 0700) when `make`; else `missing` is set and nothing is opened.
FileDescriptor OpenLevel(int at, const std::string& name, bool make, bool ownLink, bool& missing)
{
    struct stat st;
    if (fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    {
        missing = errno == ENOENT;
        if (!missing || !make || (mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST))
            return FileDescriptor();
        missing = false;
    }
    else if (S_ISLNK(st.st_mode) && !(ownLink && st.st_uid == getuid()))
        return FileDescriptor();
    const int follow = ownLink ? 0 : O_NOFOLLOW;
    return FileDescriptor(openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
}

// The folder `path` opened, following the links of the user's own setup (the data home
// may live elsewhere); each missing level made when `make`, else the first missing one
// is told in `missing` and the deepest existing one is opened.
FileDescriptor OpenDataHome(const std::string& path, bool make, std::string& missing)
{
    FileDescriptor at(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t begin = 1; at.valid() && begin < path.size();)
    {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty())
            continue;
        FileDescriptor next(openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!next.valid() && errno == ENOENT && make && (mkdirat(at.get(), name.c_str(), 0700) == 0 || errno == EEXIST))
            next = FileDescriptor(openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        else if (!next.valid() && errno == ENOENT)
        {
            missing = path.substr(0, end);
            return at;
        }
        at = std::move(next);
    }
    return at;
}

// Where a file is: the open folder that holds it, and the file's device. Its trash
// must be on that file system and mount.
struct Site
{
    int folder;
    dev_t device;
};

// Whether the folder open as `fd` is on the file system and mount of `site`.
bool WithCopy(int fd, const Site& copy)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == copy.device && MountIdOf(fd) == MountIdOf(copy.folder);
}

// Opens files/ and info/ of the trash folder `folder` (open as `fd`, unless missing).
Trouble OpenInside(FileDescriptor fd, bool missing, const Site& copy, bool make, TrashFolder& trash)
{
    if (missing)
    {
        trash.toBeMade = trash.folder;
        return std::nullopt;
    }
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0 || !OwnFolder(st))
        return NoTrash();
    if (!WithCopy(fd.get(), copy))
        return TrashOnAnotherMount();
    bool filesMissing = false, infoMissing = false;
    trash.files = OpenLevel(fd.get(), std::string(TrashLayout::kFiles), make, false, filesMissing);
    trash.info = OpenLevel(fd.get(), std::string(TrashLayout::kInfo), make, false, infoMissing);
    if (filesMissing || infoMissing)
        trash.toBeMade = BytePath::Join(trash.folder, filesMissing ? TrashLayout::kFiles : TrashLayout::kInfo);
    if ((!filesMissing && !trash.files.valid()) || (!infoMissing && !trash.info.valid()))
        return NoTrash();
    if (trash.files.valid() && !WithCopy(trash.files.get(), copy))
        return TrashOnAnotherMount();
    return std::nullopt;
}

// The home trash, when on the copy's file system: its link, if it is one, followed only
// when it is the user's own link to the user's own folder.
bool HomeTrash(const Site& copy, bool make, TrashFolder& trash, Trouble& problem)
{
    const std::string homeTrash = TrashLayout::HomeTrash();
    if (homeTrash.empty())
        return false;
    const std::string dataHome(BytePath::Parent(homeTrash));
    std::string missing;
    // Where the trash is or would be made decides whether it is on the copy's file system.
    FileDescriptor above = OpenDataHome(dataHome, false, missing);
    bool trashMissing = !missing.empty();
    FileDescriptor folder;
    if (above.valid() && missing.empty())
        folder = OpenLevel(above.get(), std::string(TrashLayout::kHomeName), false, true, trashMissing);
    const int deepest = folder.valid() ? folder.get() : above.get();
    struct stat st;
    if (deepest < 0 || fstat(deepest, &st) != 0 || st.st_dev != copy.device)
        return false;
    trash.folder = homeTrash;
    if (trashMissing && !WithCopy(deepest, copy))
    {
        problem = TrashOnAnotherMount();
        return true;
    }
    if (trashMissing && make)
    {
        missing.clear();
        above = OpenDataHome(dataHome, true, missing);
        folder = above.valid() ? OpenLevel(above.get(), std::string(TrashLayout::kHomeName), true, true, trashMissing)
                               : FileDescriptor();
    }
    problem = OpenInside(std::move(folder), trashMissing, copy, make, trash);
    return true;
}

// The trash at the top folder of the copy's file system, above `folder`: .Trash/$uid in
// a real, sticky .Trash, else .Trash-$uid; no link followed.
Trouble TopFolderTrash(const Site& copy, const std::string& folder, bool make, TrashFolder& trash)
{
    const std::string top = TopFolder(folder, copy.device);
    FileDescriptor topFd(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFd.valid())
        return NoTrash();
    const std::string uid = std::to_string(getuid());
    trash.pathsBelow = top;
    struct stat shared;
    const std::string sharedName(TrashLayout::kSharedName);
    if (fstatat(topFd.get(), sharedName.c_str(), &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX))
    {
        bool missingShared = false, missing = false;
        FileDescriptor sharedFd = OpenLevel(topFd.get(), sharedName, false, false, missingShared);
        if (sharedFd.valid())
        {
            FileDescriptor own = OpenLevel(sharedFd.get(), uid, make, false, missing);
            struct stat st;
            if (missing || (own.valid() && fstat(own.get(), &st) == 0 && OwnFolder(st)))
            {
                trash.folder = BytePath::Join(BytePath::Join(top, sharedName), uid);
                return OpenInside(std::move(own), missing, copy, make, trash);
            }
        }
    }
    bool missing = false;
    const std::string ownName = TrashLayout::OwnTopFolderName(getuid());
    FileDescriptor own = OpenLevel(topFd.get(), ownName, make, false, missing);
    trash.folder = BytePath::Join(top, ownName);
    return OpenInside(std::move(own), missing, copy, make, trash);
}

// An information file written for a name in the trash; removed again unless kept.
class InfoFile
{
public:
    InfoFile(int folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}
    ~InfoFile()
    {
        if (m_made && !m_kept)
            unlinkat(m_folder, m_name.c_str(), 0);
    }
    InfoFile(const InfoFile&) = delete;
    InfoFile& operator=(const InfoFile&) = delete;

    // Creates the file, never over one that exists (false with errno EEXIST), and
    // writes `text` to disk.
    bool Write(const std::string& text)
    {
        FileDescriptor fd(openat(m_folder, m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        m_made = fd.valid();
        if (!m_made)
            return false;
        return write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
               fsync(fd.get()) == 0 && fsync(m_folder) == 0;
    }
    void Keep() { m_kept = true; }

private:
    int m_folder;
    std::string m_name;
    bool m_made = false;
    bool m_kept = false;
};

// Whether the information file `name` in info/ was left by an interrupted move of the
// file at `pathLine` (a clean-up killed between its two steps, or while it wrote it):
// files/ holds nothing under its name, and it names that very file, or holds no more
// than the start of what would name it. Only the caller, who holds the file's lock,
// may then remove it.
bool LeftByInterruptedMove(const TrashFolder& trash, const std::string& name, const std::string& pathLine)
{
    struct stat st;
    if (fstatat(trash.files.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return false;
    FileDescriptor fd(openat(trash.info.get(), (name + std::string(TrashLayout::kInfoSuffix)).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    char buffer[8192];
    const ssize_t n = fd.valid() ? read(fd.get(), buffer, sizeof buffer) : -1;
    if (n < 0)
        return false;
    const std::string text(buffer, static_cast<std::size_t>(n));
    const std::string named = "[Trash Info]\n" + pathLine + "\n";
    return named.compare(0, text.size(), text) == 0 || text.rfind(named, 0) == 0;
}

Problem Failed(const std::string& what) { return Problem::FromErrno(errno, what); }
} // namespace

Trouble FindTrash(int folderFd, const std::string& folder, dev_t device, bool make, TrashFolder& trash)
{
    const Site copy{folderFd, device};
    Trouble problem;
    if (HomeTrash(copy, make, trash, problem))
        return problem;
    trash = TrashFolder();
    return TopFolderTrash(copy, folder, make, trash);
}

Trouble TrashRefusesNames(const TrashFolder& trash)
{
    if (trash.info.valid())
        if (Trouble problem = FolderRefusesNames(trash.info.get(), "cannot write the trash information"))
            return problem;
    if (trash.files.valid())
        return FolderRefusesNames(trash.files.get(), "cannot move to the trash");
    return std::nullopt;
}

Trouble MoveToTrash(const CheckedCopy& checked, const std::string& path, const FileKey& keptKey,
                    const TrashFolder& trash, TrashedAs& moved)
{
    const HeldFile& copy = checked.copy;
    // In a top folder's trash, Path= is relative to that folder.
    const std::string& top = trash.pathsBelow;
    const std::string pathLine = "Path=" + TrashInfoPath(top.empty() ? path : std::string(BytePath::PartBelow(path, top)));
    const FileKey key = FileKey::FromStat(copy.st);
    const std::string info = TrashInfoText(pathLine, key.id);
    for (unsigned n = 1;; ++n)
    {
        const std::string name = n == 1 ? copy.name : copy.name + "." + std::to_string(n);
        InfoFile written(trash.info.get(), name + std::string(TrashLayout::kInfoSuffix));
        if (!written.Write(info))
        {
            if (errno != EEXIST)
                return Failed("cannot write the trash information");
            // A name taken by an interrupted move of this very file is taken back.
            const bool freed = LeftByInterruptedMove(trash, name, pathLine) &&
                               unlinkat(trash.info.get(), (name + std::string(TrashLayout::kInfoSuffix)).c_str(), 0) == 0;
            if (!freed)
                continue;
            if (!written.Write(info))
                return Failed("cannot write the trash information");
        }
        Trouble problem = StillAsChecked(checked, keptKey);
        if (problem)
            return problem;
        if (renameat2(copy.folder.get(), copy.name.c_str(), trash.files.get(), name.c_str(), RENAME_NOREPLACE) != 0)
        {
            if (errno == EEXIST)
                continue;
            return LacksTheCall(errno) ? FileSystemLacks(copy.folder.get(), "move a file without replacing", "moved")
                                       : Failed("cannot move to the trash");
        }
        problem = ActProven(checked, trash.files.get(), name, keptKey);
        if (!problem)
        {
            written.Keep();
            moved = TrashedAs{path, trash.folder, name, key};
            return std::nullopt;
        }
        // Undo: whatever was moved goes back to its name, which nothing may have taken since.
        if (renameat2(trash.files.get(), name.c_str(), copy.folder.get(), copy.name.c_str(), RENAME_NOREPLACE) != 0)
        {
            const std::string why = std::strerror(errno);
            written.Keep();
            problem->text += "; it was moved to the trash and cannot be moved back (" + why + "), so it stays there";
            return problem;
        }
        return problem;
    }
}
