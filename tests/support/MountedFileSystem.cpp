// SPDX-License-Identifier: MIT
#include "tests/support/MountedFileSystem.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/TestFiles.h"

namespace testfiles
{
namespace
{
// A mount namespace for this process, its mounts private to it, once. A process with
// threads cannot have one: its mounts are then the machine's, until unmounted.
void OwnMountNamespace()
{
    // The static runs this once per process, so later mounts share the same namespace.
    static const bool once = [] {
        // Without MS_PRIVATE, mounts could spread back to the namespace this one was copied from.
        // The && matters: if unshare fails, "/" is still the machine's own and must not be
        // changed.
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    (void)once;
}

// Runs `command`; its output when it fails, empty when it succeeds.
std::string Failure(const std::string& command)
{
    int status = -1;
    // The parentheses make 2>&1 cover a whole chain of commands joined by &&.
    const std::string out = RunCommand("(" + command + ") 2>&1", &status);
    // A failure without output still gets a text, since an empty one means mounted.
    return status == 0 ? std::string() : out.empty() ? "failed: " + command : out;
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

// A loop-mounted image of 320 MiB (XFS takes no less than 300), sparse.
std::string LoopImage(const std::string& mkfs, const std::string& folder, const std::string& scratch)
{
    const std::string image = Quote(scratch + "/image");
    // Looks up the program without its options: "mkfs.ext4 -q -F" is cut at the first space to
    // "mkfs.ext4".
    if (RunCommand("command -v " + mkfs.substr(0, mkfs.find(' '))).empty())
        return mkfs.substr(0, mkfs.find(' ')) + " is not installed";
    // Only the standard output of mkfs is dropped; its errors still reach the reason given.
    return Failure("truncate -s 320M " + image + " && " + mkfs + " " + image + " >/dev/null && mount -o loop " + image +
                   " " + Quote(folder));
}
} // namespace

// A kind added to the enum needs an entry here and a case in both switches.
const std::vector<MountedFileSystem::Kind> MountedFileSystem::kEvery = {Kind::Ext4,  Kind::Btrfs,   Kind::Xfs,
                                                                        Kind::Tmpfs, Kind::Overlay, Kind::Fuse};

const char* MountedFileSystem::Name(Kind kind)
{
    switch (kind)
    {
    case Kind::Ext4: return "ext4";
    case Kind::Btrfs: return "btrfs";
    case Kind::Xfs: return "xfs";
    case Kind::Tmpfs: return "tmpfs";
    case Kind::Overlay: return "overlay";
    case Kind::Fuse: return "fuse";
    }
    return "";
}

// Does not report a failed mount by itself: the reason is kept in m_unavailable, which the test
// must look at before using the folder.
MountedFileSystem::MountedFileSystem(Kind kind, const std::string& folder, const std::string& scratch)
    : m_folder(folder)
{
    MakeDirs(folder);
    MakeDirs(scratch);
    if (geteuid() != 0)
    {
        m_unavailable = "needs root to mount a file system";
        return;
    }
    // Has to come before the mounts below, or they would land in the namespace the process started
    // in.
    OwnMountNamespace();
    const std::string at = Quote(folder);
    switch (kind)
    {
    case Kind::Ext4: m_unavailable = LoopImage("mkfs.ext4 -q -F", folder, scratch); break;
    case Kind::Btrfs: m_unavailable = LoopImage("mkfs.btrfs -q -f", folder, scratch); break;
    case Kind::Xfs: m_unavailable = LoopImage("mkfs.xfs -q -f", folder, scratch); break;
    case Kind::Tmpfs: m_unavailable = Failure("mount -t tmpfs none " + at); break;
    case Kind::Overlay:
        // The upper and work folders must lie on one file system, so both are made in scratch.
        m_unavailable = Failure("mkdir -p " + Quote(scratch + "/lower") + " " + Quote(scratch + "/upper") + " " +
                                Quote(scratch + "/work") + " && mount -t overlay overlay -o lowerdir=" + scratch +
                                "/lower,upperdir=" + scratch + "/upper,workdir=" + scratch + "/work " + at);
        break;
    case Kind::Fuse:
        // bindfs shows the folder "source" of scratch at the mount point.
        m_unavailable = RunCommand("command -v bindfs").empty()
                            ? "bindfs is not installed"
                            : Failure("mkdir -p " + Quote(scratch + "/source") + " && bindfs " +
                                      Quote(scratch + "/source") + " " + at);
        break;
    }
}

MountedFileSystem::~MountedFileSystem()
{
    // Only what was mounted here is unmounted. MNT_DETACH takes it out of the tree at once, even
    // while files on it are open.
    if (m_unavailable.empty())
        umount2(m_folder.c_str(), MNT_DETACH);
}
} // namespace testfiles
