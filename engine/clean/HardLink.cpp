// SPDX-License-Identifier: MIT
#include "engine/clean/HardLink.h"

#include <unistd.h>

#include <cerrno>

#include "engine/clean/FileSystemLacks.h"
#include "engine/clean/WhatFoldersAllow.h"
#include "engine/model/BytePath.h"
#include "engine/os/MountId.h"

namespace
{
using Kind = Problem::Kind;

Problem Failed(const std::string& what) { return Problem::FromErrno(errno, what); }

bool Leads(int folder, const std::string& name, const struct stat& to)
{
    struct stat st;
    return fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == to.st_dev &&
           st.st_ino == to.st_ino;
}

// The temporary name of the kept file beside one copy. It is named after the copy's
// inode, so that a clean-up of that copy (which holds the copy's lock) meets what an
// interrupted one left behind, and two clean-ups never share it.
std::string TemporaryNameFor(std::uint64_t inode) { return ".twinlode-link-" + std::to_string(inode); }
} // namespace

Trouble HardLinkRefused(const CheckedCopy& checked)
{
    const struct stat& copy = checked.copy.st;
    const struct stat& kept = checked.kept.st;
    if (copy.st_dev != kept.st_dev)
        return Problem{Kind::NotAllowed, "on another file system than the kept file"};
    if (MountIdOf(checked.copy.folder.get()) != MountIdOf(checked.kept.file.get()))
        return Problem{Kind::NotAllowed, "on another mount than the kept file"};
    if (copy.st_uid != kept.st_uid || copy.st_gid != kept.st_gid || copy.st_mode != kept.st_mode)
        return Problem{Kind::NotAllowed, "owner, group or mode differ from the kept file's"};
    // An append-only folder would keep the temporary name made there for good.
    if (Trouble problem = FolderRefusesNames(checked.copy.folder.get(), "cannot link"))
        return problem;
    if (AppendOnlyOrImmutable(checked.kept.file.get()))
        return Problem{Kind::NotAllowed, "the kept file is append-only or immutable"};
    if (!TakesAnotherLink(checked.kept.file.get(), checked.kept.st.st_nlink))
        return Problem::FromErrno(EMLINK, "cannot link");
    return std::nullopt;
}

bool FinishInterruptedLink(const ReportedFile& copy, const ReportedFile& kept, bool dryRun,
                           const std::function<bool()>& stop, CompareBlocks& blocks, Trouble& problem)
{
    const std::string temporary = TemporaryNameFor(copy.key.id.inode);
    ReportedFile left{BytePath::Join(std::string(BytePath::Parent(copy.path)), temporary), false, copy.key, {}};
    struct stat st, named;
    // The rename that gave it this name moved its change time; all else is as reported.
    if (lstat(left.path.c_str(), &st) != 0 || FileKey::FromStat(st).id != copy.key.id ||
        lstat(copy.path.c_str(), &named) != 0 || FileKey::FromStat(named).id != kept.key.id)
        return false;
    left.key.ctimeNs = FileKey::FromStat(st).ctimeNs;
    CheckedCopy checked;
    problem = CheckCopy(left, kept, stop, blocks, checked);
    if (!problem && !Leads(checked.copy.folder.get(), std::string(BytePath::Name(copy.path)), checked.kept.st))
        problem = Problem{Kind::Changed, "changed since the report"};
    if (!problem && !dryRun && unlinkat(checked.copy.folder.get(), temporary.c_str(), 0) != 0)
        problem = Failed("linked, but the copy's old name " + temporary + " could not be removed");
    if (problem && problem->kind != Kind::Stopped)
        problem->text = "an earlier clean-up left its old file as " + temporary + ", which " + problem->text;
    return true;
}

Trouble ReplaceByHardLink(const CheckedCopy& checked, const FileKey& keptKey)
{
    Trouble problem = HardLinkRefused(checked);
    if (problem)
        return problem;
    const int folder = checked.copy.folder.get();
    const std::string& name = checked.copy.name;
    const std::string temporary = TemporaryNameFor(checked.copy.st.st_ino);
    // Only this clean-up may hold the copy's lock now: a temporary name that leads to the
    // kept file is an interrupted clean-up's extra name of it.
    if (Leads(folder, temporary, checked.kept.st) && unlinkat(folder, temporary.c_str(), 0) != 0)
        return Failed("cannot remove an earlier temporary name");
    const std::string source = "/proc/self/fd/" + std::to_string(checked.kept.file.get());
    if (linkat(AT_FDCWD, source.c_str(), folder, temporary.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno == EEXIST
                   ? Problem{Kind::Changed, "an earlier clean-up left the name " + temporary + " in its folder"}
                   : Failed("cannot link");
    problem = StillAsChecked(checked, keptKey);
    if (!problem && renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0)
        problem = LacksTheCall(errno) ? FileSystemLacks(folder, "exchange two names", "linked") : Failed("cannot link");
    else if (!problem)
    {
        // Both names lead to the kept file now: a writer that opened either since waits
        // for the lease and writes where it leads. Undone, one that came by the copy's
        // name would write into the kept file under a name that leads elsewhere.
        problem = ActProven(checked, folder, temporary, keptKey, KeptWriters::Wait);
        if (!problem)
        {
            if (unlinkat(folder, temporary.c_str(), 0) != 0)
                return Failed("linked, but the copy's old name " + temporary + " could not be removed");
            return std::nullopt;
        }
        // Undo, but only while the copy's name still holds our link: a file someone put
        // there since is theirs, and the name taken off keeps what it held.
        if (!Leads(folder, name, checked.kept.st) ||
            renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) != 0)
        {
            problem->text += "; what its name held is kept as " + temporary;
            return problem;
        }
    }
    // The temporary name is the kept file's again: an extra name of it, nothing more.
    if (Leads(folder, temporary, checked.kept.st))
        unlinkat(folder, temporary.c_str(), 0);
    return problem;
}
