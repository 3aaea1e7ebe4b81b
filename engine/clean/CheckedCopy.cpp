// SPDX-License-Identifier: MIT
#include "engine/clean/CheckedCopy.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "engine/os/OpenBelow.h"

const char* const kChangedSinceReport = "changed since the report";
const char* const kKeptChanged = "the kept file changed since the report";
const char* const kBeingWritten = "is being written by another program";
const char* const kKeptBeingWritten = "the kept file is being written by another program";
const char* const kKeptGone = "the kept file no longer exists";
const char* const kStopRequested = "stopped before it was acted on";

namespace
{
const char* const kGone = "no longer exists";

// The folder of the absolute path `path`, opened name by name from the root; the last
// folder opened to read, so that its flags can be asked.
FileDescriptor OpenFolderOf(const std::string& path, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    name = path.substr(slash + 1);
    FileDescriptor root(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (slash == 0 || !root.valid())
        return root;
    return OpenBelow(root.get(), std::string_view(path).substr(1, slash - 1));
}

bool Matches(const struct stat& st, const FileKey& key) { return S_ISREG(st.st_mode) && FileKey::FromStat(st) == key; }

// The kept file's change time is not asked: this clean-up's own links move it (and an
// interrupted one's did), and its bytes are compared with the copy's under the leases.
bool MatchesKept(const struct stat& st, const FileKey& key)
{
    const FileKey now = FileKey::FromStat(st);
    return S_ISREG(st.st_mode) && now.id == key.id && now.size == key.size && now.mtimeNs == key.mtimeNs;
}

// Opens `path` and measures it: empty, or why not, in the words for the copy or the kept file.
std::string Hold(const std::string& path, HeldFile& held, bool isKept)
{
    held.folder = OpenFolderOf(path, held.name);
    if (held.folder.valid())
        held.file = FileDescriptor(OpenToRead(held.folder.get(), held.name.c_str()));
    if (held.file.valid() && fstat(held.file.get(), &held.st) == 0)
        return {};
    if (errno == ENOENT || errno == ENOTDIR)
        return isKept ? kKeptGone : kGone;
    if (errno == ELOOP)
        return isKept ? kKeptChanged : kChangedSinceReport;
    return std::string(isKept ? "the kept file cannot be opened: " : "cannot be opened: ") + std::strerror(errno);
}

// Takes the read lease, or says why the file cannot be held against writers.
std::string Lease(HeldFile& held, bool isKept)
{
    const int error = held.lease.Take(held.file.get());
    if (error == 0)
        return {};
    if (error == EAGAIN)
        return isKept ? kKeptBeingWritten : kBeingWritten;
    return std::string(isKept ? "the kept file cannot be held against writers: " : "cannot be held against writers: ") +
           std::strerror(error);
}

// Measures the held file again now that the lease holds: it must still be what the key says.
bool StillMatches(HeldFile& held, const FileKey& key, bool (*matches)(const struct stat&, const FileKey&))
{
    return fstat(held.file.get(), &held.st) == 0 && matches(held.st, key);
}

// Whether the two open files hold the same bytes, up to `size`. A read error gives its
// reason, a writer or a stop request ends the compare early.
std::string CompareBytes(const CheckedCopy& checked, std::uint64_t size, const std::function<bool()>& stop,
                         CompareBlocks& blocks)
{
    std::vector<char>& one = blocks.one;
    std::vector<char>& two = blocks.two;
    const int a = checked.copy.file.get();
    const int b = checked.kept.file.get();
    for (std::uint64_t at = 0; at < size;)
    {
        if (stop())
            return kStopRequested;
        if (checked.copy.lease.Broken())
            return kBeingWritten;
        if (checked.kept.lease.Broken())
            return kKeptBeingWritten;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(one.size(), size - at));
        const ssize_t n = pread(a, one.data(), want, static_cast<off_t>(at));
        const ssize_t m = n > 0 ? pread(b, two.data(), static_cast<std::size_t>(n), static_cast<off_t>(at)) : -1;
        if (n < 0 || (n > 0 && m < 0))
            return std::string("cannot be compared: ") + std::strerror(errno);
        if (n == 0 || m != n || std::memcmp(one.data(), two.data(), static_cast<std::size_t>(n)) != 0)
            return "differs from the kept file";
        at += static_cast<std::uint64_t>(n);
    }
    return stop() ? kStopRequested : std::string();
}
} // namespace

std::string CheckCopy(const PlannedCopy& planned, const std::function<bool()>& stop, CompareBlocks& blocks,
                      CheckedCopy& checked)
{
    std::string reason = Hold(planned.copy->path, checked.copy, false);
    if (reason.empty())
        reason = Hold(planned.kept->path, checked.kept, true);
    if (!reason.empty())
        return reason;
    // A copy linked to its kept file already (by an earlier clean-up of this report).
    if (checked.copy.st.st_dev == checked.kept.st.st_dev && checked.copy.st.st_ino == checked.kept.st.st_ino)
        return "is the same file as the kept one";
    if (!Matches(checked.copy.st, planned.copy->key))
        return kChangedSinceReport;
    // Another clean-up of this file (another report, or the same one twice) waits its
    // turn: both would act on the one name.
    if (flock(checked.copy.file.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? "is being cleaned up by another run"
                                    : std::string("cannot be locked: ") + std::strerror(errno);
    if (!(reason = Lease(checked.copy, false)).empty() || !(reason = Lease(checked.kept, true)).empty())
        return reason;
    // Measured again under the leases: what matched now cannot change unseen.
    if (!StillMatches(checked.copy, planned.copy->key, Matches))
        return kChangedSinceReport;
    if (!StillMatches(checked.kept, planned.kept->key, MatchesKept))
        return kKeptChanged;
    return CompareBytes(checked, planned.copy->key.size, stop, blocks);
}

bool StillNamed(const HeldFile& held)
{
    struct stat st;
    return fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == held.st.st_dev && st.st_ino == held.st.st_ino;
}

std::string KeptStillWhole(const HeldFile& kept, const FileKey& keptKey)
{
    struct stat now;
    if (kept.lease.Broken())
        return kKeptBeingWritten;
    struct stat named;
    if (fstatat(kept.folder.get(), kept.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? kKeptGone : kKeptChanged;
    if (named.st_dev != kept.st.st_dev || named.st_ino != kept.st.st_ino || fstat(kept.file.get(), &now) != 0 ||
        !MatchesKept(now, keptKey))
        return kKeptChanged;
    return {};
}

std::string StillAsChecked(const CheckedCopy& checked, const FileKey& keptKey)
{
    if (checked.copy.lease.Broken())
        return kBeingWritten;
    if (!StillNamed(checked.copy))
        return kChangedSinceReport;
    return KeptStillWhole(checked.kept, keptKey);
}
