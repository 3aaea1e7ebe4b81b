// SPDX-License-Identifier: MIT
// A fresh file system of one kind, mounted for one test: a loop-mounted image made by
// mkfs (ext4, btrfs, XFS), a tmpfs, an overlay of two folders, or a FUSE view of a
// folder (bindfs). The test's process gets a mount namespace of its own first, so
// whatever it mounts goes with it; the destructor unmounts all the same.
#pragma once

#include <string>
#include <vector>

namespace testfiles
{
class MountedFileSystem
{
public:
    enum class Kind { Ext4, Btrfs, Xfs, Tmpfs, Overlay, Fuse };
    static const std::vector<Kind> kEvery;
    static const char* Name(Kind kind);

    // Mounts one at `folder` (made), keeping its image or layers in `scratch` (made).
    MountedFileSystem(Kind kind, const std::string& folder, const std::string& scratch);
    ~MountedFileSystem();
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;

    // Why it could not be mounted (not root, no loop device, no mkfs, no FUSE); empty
    // when it is mounted.
    const std::string& Unavailable() const { return m_unavailable; }

private:
    std::string m_folder;
    std::string m_unavailable;
};
} // namespace testfiles
