// SPDX-License-Identifier: MIT
#include "engine/os/FileSystemKind.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdint>
#include <cstdio>

namespace
{
// Answers questions about a file system by finding its statfs type number in one table. TypeOf
// reads the number, Known returns the matching row or null, and each public function decides for
// itself what a missing row means. A failed fstatfs gives 0, which no row has, so it is answered
// like an unlisted type.
struct KnownFileSystem
{
    std::uint32_t type;
    const char* name;
    bool local;       // a read lease sees every writer
    bool canShare;    // FIDEDUPERANGE is there
    std::uint64_t linkLimit = 0;  // 0: not known
};

// Types that older headers lack. A type not listed is taken as a local file system
// that cannot share: ZFS, JFS and the like.
constexpr std::uint32_t kCifs = 0xFF534D42, kSmb2 = 0xFE534D42, kV9fs = 0x01021997, kGfs2 = 0x01161970,
                        kBcachefs = 0xCA451A4E;

// Rows that stop after canShare get linkLimit 0.
const KnownFileSystem kKnown[] = {
    {EXT4_SUPER_MAGIC, "ext4", true, false, 65000},
    {BTRFS_SUPER_MAGIC, "btrfs", true, true, 65535},
    {XFS_SUPER_MAGIC, "xfs", true, true, 0x7FFFFFFF},
    {kBcachefs, "bcachefs", true, true},
    {TMPFS_MAGIC, "tmpfs", true, false},
    {OVERLAYFS_SUPER_MAGIC, "overlay", true, false},
    {F2FS_SUPER_MAGIC, "f2fs", true, false},
    {MSDOS_SUPER_MAGIC, "vfat", true, false},
    {EXFAT_SUPER_MAGIC, "exfat", true, false},
    {FUSE_SUPER_MAGIC, "fuse", false, false},
    {NFS_SUPER_MAGIC, "nfs", false, false},
    {kCifs, "cifs", false, false},
    {kSmb2, "smb", false, false},
    {kV9fs, "9p", false, false},
    {CEPH_SUPER_MAGIC, "ceph", false, false},
    {AFS_SUPER_MAGIC, "afs", false, false},
    {CODA_SUPER_MAGIC, "coda", false, false},
    {kGfs2, "gfs2", false, false},
    {OCFS2_SUPER_MAGIC, "ocfs2", false, true},
};

const KnownFileSystem* Known(std::uint32_t type)
{
    for (const KnownFileSystem& known : kKnown)
        if (known.type == type)
            return &known;
    return nullptr;
}

// The file system's type number; 0 where the kernel does not say.
std::uint32_t TypeOf(int fd)
{
    struct statfs st;
    // f_type is signed and its width differs by platform; the cast to 32 bits lets values with the
    // top bit set, such as kCifs, match the table.
    return fstatfs(fd, &st) == 0 ? static_cast<std::uint32_t>(st.f_type) : 0;
}
} // namespace

std::string FileSystemName(int fd)
{
    const std::uint32_t type = TypeOf(fd);
    if (const KnownFileSystem* known = Known(type))
        return known->name;
    // "0x", at most eight digits and the ending null take 11 bytes; a failed fstatfs reads "0x0".
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", static_cast<unsigned>(type));
    return hex;
}

bool LeasesSeeEveryWriter(int fd)
{
    const KnownFileSystem* known = Known(TypeOf(fd));
    return !known || known->local;
}

std::uint64_t LinkLimit(int fd)
{
    const KnownFileSystem* known = Known(TypeOf(fd));
    // 0 comes from a missing row and also from a row without a limit, such as tmpfs.
    return known ? known->linkLimit : 0;
}

Sharing SharingOf(int fd)
{
    const KnownFileSystem* known = Known(TypeOf(fd));
    // btrfs gives Able, ext4 Unable, an unlisted type Unknown.
    return !known ? Sharing::Unknown : known->canShare ? Sharing::Able : Sharing::Unable;
}

bool FileSystemCanShare(const std::string& path)
{
    struct statfs st;
    if (statfs(path.c_str(), &st) != 0)
        return false;
    const KnownFileSystem* known = Known(static_cast<std::uint32_t>(st.f_type));
    // Unlike SharingOf, this folds an unlisted type into the plain no.
    return known && known->canShare;
}
