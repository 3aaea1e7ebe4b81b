// SPDX-License-Identifier: MIT
#include "engine/clean/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/clean/FileSystemLacks.h"
#include "engine/clean/WhatFoldersAllow.h"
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

// Whether the folder open as `fd` is on the copy's file system and mount.
bool WithCopy(int fd, const HeldFile& copy)
{
    struct stat st;
    return fstat(fd, &st) == 0 && st.st_dev == copy.st.st_dev && MountIdOf(fd) == MountIdOf(copy.folder.get());
}

// Opens files/ and info/ of the trash folder `folder` (open as `fd`, unless missing).
Trouble OpenInside(FileDescriptor fd, bool missing, const HeldFile& copy, bool make, TrashFolder& trash)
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
bool HomeTrash(const HeldFile& copy, bool make, TrashFolder& trash, Trouble& problem)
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
    if (deepest < 0 || fstat(deepest, &st) != 0 || st.st_dev != copy.st.st_dev)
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

// The trash at the top folder of the copy's file system: .Trash/$uid in a real, sticky
// .Trash, else .Trash-$uid; no link followed.
Trouble TopFolderTrash(const HeldFile& copy, const std::string& path, bool make, TrashFolder& trash)
{
    const std::string top = TopFolder(std::string(BytePath::Parent(path)), copy.st.st_dev);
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

std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

Problem Failed(const std::string& what) { return Problem::FromErrno(errno, what); }
} // namespace

std::string TrashInfoPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : path)
    {
        if (std::isalnum(c) && c < 0x80)
            escaped += static_cast<char>(c);
        else if (std::strchr("-_.!~*'()/", c) && c != '\0')
            escaped += static_cast<char>(c);
        else
            escaped += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return escaped;
}

Trouble FindTrash(const HeldFile& copy, const std::string& path, bool make, TrashFolder& trash)
{
    Trouble problem;
    if (HomeTrash(copy, make, trash, problem))
        return problem;
    trash = TrashFolder();
    return TopFolderTrash(copy, path, make, trash);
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
                        const TrashFolder& trash)
{
    const HeldFile& copy = checked.copy;
    // In a top folder's trash, Path= is relative to that folder.
    const std::string& top = trash.pathsBelow;
    const std::string pathLine = "Path=" + TrashInfoPath(top.empty() ? path : std::string(BytePath::PartBelow(path, top)));
    const std::string info = "[Trash Info]\n" + pathLine + "\nDeletionDate=" + Now() + "\n";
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
