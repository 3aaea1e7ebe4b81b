// SPDX-License-Identifier: MIT
#include "engine/clean/ShareStorage.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "engine/clean/FileSystemLacks.h"
#include "engine/clean/WhatFoldersAllow.h"
#include "engine/job/HumanUnits.h"
#include "engine/os/FileSystemKind.h"
#include "engine/os/MountId.h"
#include "engine/os/SharedExtents.h"

namespace
{
using Kind = Problem::Kind;

// btrfs shares at most 16 MiB per call and says so only by sharing less; XFS takes more,
// but holds both files locked while it compares, so the same pieces keep that short.
constexpr std::uint64_t kPiece = 16 << 20;

const char* const kNothingShared = "shared";

// One call of FIDEDUPERANGE: `length` bytes at `at` of the kept file against the same
// range of the copy. The kernel's status (FILE_DEDUPE_RANGE_SAME or _DIFFERS, or a
// negative errno), with `shared` the bytes it shared; -errno when the call failed whole.
int SharePiece(int kept, int copy, std::uint64_t at, std::uint64_t length, std::uint64_t& shared)
{
    // The range, then the one destination it ends in.
    alignas(file_dedupe_range) unsigned char call[sizeof(file_dedupe_range) + sizeof(file_dedupe_range_info)] = {};
    auto* range = reinterpret_cast<file_dedupe_range*>(call);
    range->src_offset = at;
    range->src_length = length;
    range->dest_count = 1;
    range->info[0].dest_fd = copy;
    range->info[0].dest_offset = at;
    shared = 0;
    if (ioctl(kept, FIDEDUPERANGE, range) != 0)
        return -errno;
    shared = range->info[0].bytes_deduped;
    return range->info[0].status;
}

// A failed call in the words for the file system that cannot, else the system's.
Problem ShareFailed(int error, int fd)
{
    if (LacksTheCall(error))
        return FileSystemLacks(fd, "share storage between files", kNothingShared);
    return Problem::FromErrno(error, "cannot share storage");
}

bool SameTimes(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
} // namespace

Trouble SharingRefused(const CheckedCopy& checked)
{
    const int copy = checked.copy.file.get();
    const int kept = checked.kept.file.get();
    if (checked.copy.st.st_dev != checked.kept.st.st_dev)
        return Problem{Kind::NotAllowed, "on another file system than the kept file"};
    if (MountIdOf(checked.copy.folder.get()) != MountIdOf(kept))
        return Problem{Kind::NotAllowed, "on another mount than the kept file"};
    if (SharingOf(copy) == Sharing::Unable)
        return ShareFailed(EOPNOTSUPP, copy);
    // The kernel refuses to share an immutable file's storage, but says so only when
    // asked to share some of it.
    if (Immutable(copy))
        return Problem{Kind::NotAllowed, "cannot share storage: the file is immutable"};
    // Nothing at all asked to be shared: the file system answers whether it can.
    std::uint64_t shared = 0;
    const int status = SharePiece(kept, copy, 0, 0, shared);
    if (status < 0)
        return ShareFailed(-status, copy);
    if (SharesAllExtents(copy, kept))
        return Problem{Kind::AlreadyShared, "already shares its storage with the kept file"};
    return std::nullopt;
}

Trouble ShareStorage(const CheckedCopy& checked, const FileKey& keptKey)
{
    if (Trouble problem = SharingRefused(checked))
        return problem;
    if (Trouble problem = StillAsChecked(checked, keptKey))
        return problem;
    const int copy = checked.copy.file.get();
    const std::uint64_t size = static_cast<std::uint64_t>(checked.copy.st.st_size);
    std::uint64_t done = 0;
    while (done < size)
    {
        std::uint64_t shared = 0;
        const int status = SharePiece(checked.kept.file.get(), copy, done, std::min(kPiece, size - done), shared);
        if (status < 0)
            return ShareFailed(-status, copy);
        if (status == FILE_DEDUPE_RANGE_DIFFERS)
            return Problem{Kind::Changed, done == 0 ? std::string("changed since the search")
                                                    : "changed since the search; " + ByteSizeText(done) +
                                                          " of it shares storage with the kept file"};
        if (shared == 0)
            return Problem{Kind::IoError, "the file system shared nothing of it"};
        done += shared;
    }
    // A name that leads elsewhere now is another program's new file: the file shared is
    // not the one it names.
    if (Trouble problem = NamesStillLead(checked))
        return problem;
    struct stat after;
    const struct stat& before = checked.copy.st;
    if (fstat(copy, &after) != 0)
        return Problem::FromErrno(errno, "shares storage, but cannot be measured again");
    if (after.st_ino != before.st_ino || after.st_uid != before.st_uid || after.st_gid != before.st_gid ||
        after.st_mode != before.st_mode || !SameTimes(after.st_mtim, before.st_mtim) ||
        !SameTimes(after.st_ctim, before.st_ctim))
        return Problem{Kind::Changed, "shares storage, but its owner, mode or times changed"};
    return std::nullopt;
}
