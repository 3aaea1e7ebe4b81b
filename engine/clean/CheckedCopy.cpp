// SPDX-License-Identifier: MIT
#include "engine/clean/CheckedCopy.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "engine/os/OpenBelow.h"

namespace
{
using Kind = Problem::Kind;

// The problems that more than one step finds, in the words for the copy or the kept file.
Problem Changed(bool isKept)
{
    return {Kind::Changed, isKept ? "the kept file changed since the report" : "changed since the report"};
}
Problem BeingWritten(bool isKept)
{
    return {Kind::BeingWritten,
            isKept ? "the kept file is being written by another program" : "is being written by another program"};
}
Problem Gone(bool isKept) { return {Kind::Gone, isKept ? "the kept file no longer exists" : "no longer exists"}; }
Problem Stopped() { return {Kind::Stopped, "stopped before it was acted on"}; }

bool Matches(const struct stat& st, const FileKey& key) { return S_ISREG(st.st_mode) && FileKey::FromStat(st) == key; }

// The kept file's change time is not asked: this clean-up's own links move it (and an
// interrupted one's did), and its bytes are compared with the copy's under the leases.
bool MatchesKept(const struct stat& st, const FileKey& key)
{
    const FileKey now = FileKey::FromStat(st);
    return S_ISREG(st.st_mode) && now.id == key.id && now.size == key.size && now.mtimeNs == key.mtimeNs;
}

// Opens `path` and measures it.
Trouble Hold(const std::string& path, HeldFile& held, bool isKept)
{
    held.path = path;
    held.folder = OpenFolderOf(path, held.name);
    if (held.folder.valid())
        held.file = FileDescriptor(OpenToRead(held.folder.get(), held.name.c_str()));
    if (held.file.valid() && fstat(held.file.get(), &held.st) == 0)
        return std::nullopt;
    if (errno == ENOENT || errno == ENOTDIR)
        return Gone(isKept);
    if (errno == ELOOP)
        return Changed(isKept);
    return Problem::FromErrno(errno, isKept ? "the kept file cannot be opened" : "cannot be opened");
}

// Takes the read lease, or says why the file cannot be held against writers.
Trouble Lease(HeldFile& held, bool isKept)
{
    const int error = held.lease.Take(held.file.get());
    if (error == 0)
        return std::nullopt;
    if (error == EAGAIN)
        return BeingWritten(isKept);
    return Problem::FromErrno(error, isKept ? "the kept file cannot be held against writers"
                                            : "cannot be held against writers");
}

// Measures the held file again now that the lease holds: it must still be what the key says.
bool StillMatches(HeldFile& held, const FileKey& key, bool (*matches)(const struct stat&, const FileKey&))
{
    return fstat(held.file.get(), &held.st) == 0 && matches(held.st, key);
}

// Whether the two open files hold the same bytes, up to `size`. A read error, a writer
// or a stop request ends the compare early.
Trouble CompareBytes(const CheckedCopy& checked, std::uint64_t size, const std::function<bool()>& stop,
                         CompareBlocks& blocks)
{
    std::vector<char>& one = blocks.one;
    std::vector<char>& two = blocks.two;
    const int a = checked.copy.file.get();
    const int b = checked.kept.file.get();
    for (std::uint64_t at = 0; at < size;)
    {
        if (stop())
            return Stopped();
        if (checked.copy.lease.Broken())
            return BeingWritten(false);
        if (checked.kept.lease.Broken())
            return BeingWritten(true);
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(one.size(), size - at));
        const ssize_t n = pread(a, one.data(), want, static_cast<off_t>(at));
        const ssize_t m = n > 0 ? pread(b, two.data(), static_cast<std::size_t>(n), static_cast<off_t>(at)) : -1;
        if (n < 0 || (n > 0 && m < 0))
            return Problem::FromErrno(errno, "cannot be compared");
        if (n == 0 || m != n || std::memcmp(one.data(), two.data(), static_cast<std::size_t>(n)) != 0)
            return Problem{Kind::Changed, "differs from the kept file"};
        at += static_cast<std::uint64_t>(n);
    }
    return stop() ? Trouble(Stopped()) : std::nullopt;
}

// Whether the name of `held` in its folder still leads to the file checked.
bool StillNamed(const HeldFile& held)
{
    struct stat st;
    return fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == held.st.st_dev && st.st_ino == held.st.st_ino;
}

// The proof that an act lost nothing of the kept file: its path still leads to it, it
// has the size and modification time of `keptKey` and no writer came (unless writers
// may wait).
Trouble KeptStillWhole(const HeldFile& kept, const FileKey& keptKey, KeptWriters writers = KeptWriters::Fail)
{
    struct stat now;
    if (writers == KeptWriters::Fail && kept.lease.Broken())
        return BeingWritten(true);
    struct stat named;
    std::string name;
    const FileDescriptor folder = OpenFolderOf(kept.path, name);
    if (!folder.valid() || fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Gone(true) : Changed(true);
    if (named.st_dev != kept.st.st_dev || named.st_ino != kept.st.st_ino || fstat(kept.file.get(), &now) != 0 ||
        !MatchesKept(now, keptKey))
        return Changed(true);
    return std::nullopt;
}
} // namespace

Trouble CheckCopy(const ReportedFile& copy, const ReportedFile& kept, const std::function<bool()>& stop,
                  CompareBlocks& blocks, CheckedCopy& checked)
{
    Trouble problem = Hold(copy.path, checked.copy, false);
    if (!problem)
        problem = Hold(kept.path, checked.kept, true);
    if (problem)
        return problem;
    // A copy linked to its kept file already (by an earlier clean-up of this report).
    if (checked.copy.st.st_dev == checked.kept.st.st_dev && checked.copy.st.st_ino == checked.kept.st.st_ino)
        return Problem{Kind::Changed, "is the same file as the kept one"};
    if (!Matches(checked.copy.st, copy.key))
        return Changed(false);
    // Another clean-up of this file (another report, or the same one twice) waits its
    // turn: both would act on the one name.
    if (flock(checked.copy.file.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Problem{Kind::BeingWritten, "is being cleaned up by another run"}
                                    : Problem::FromErrno(errno, "cannot be locked");
    if ((problem = Lease(checked.copy, false)) || (problem = Lease(checked.kept, true)))
        return problem;
    // Measured again under the leases: what matched now cannot change unseen.
    if (!StillMatches(checked.copy, copy.key, Matches))
        return Changed(false);
    if (!StillMatches(checked.kept, kept.key, MatchesKept))
        return Changed(true);
    return CompareBytes(checked, copy.key.size, stop, blocks);
}

Trouble StillAsChecked(const CheckedCopy& checked, const FileKey& keptKey)
{
    if (checked.copy.lease.Broken())
        return BeingWritten(false);
    if (!StillNamed(checked.copy))
        return Changed(false);
    return KeptStillWhole(checked.kept, keptKey);
}

Trouble NamesStillLead(const CheckedCopy& checked)
{
    if (!StillNamed(checked.copy))
        return Changed(false);
    if (StillNamed(checked.kept))
        return std::nullopt;
    struct stat st;
    return fstatat(checked.kept.folder.get(), checked.kept.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
               ? Gone(true)
               : Changed(true);
}

Trouble ActProven(const CheckedCopy& checked, int folder, const std::string& name, const FileKey& keptKey,
                  KeptWriters keptWriters)
{
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != checked.copy.st.st_dev ||
        st.st_ino != checked.copy.st.st_ino)
        return Changed(false);
    if (checked.copy.lease.Broken())
        return BeingWritten(false);
    return KeptStillWhole(checked.kept, keptKey, keptWriters);
}
