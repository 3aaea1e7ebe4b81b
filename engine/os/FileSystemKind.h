// SPDX-License-Identifier: MIT
// What the kernel tells of the file system a file lies on (statfs), as far as a
// clean-up depends on it: its name for a message, whether a read lease there sees
// every writer, and whether it can share storage between files.
#pragma once

#include <cstdint>
#include <string>

// The file system's name as a person knows it ("btrfs", "fuse", "tmpfs"), for the file
// or folder open as `fd`; its type number in hex where it is not one of those known.
std::string FileSystemName(int fd);

// Whether a read lease on a file there sees every writer. A lease is kept by this
// machine's kernel: on FUSE and network file systems a program on another machine (or
// behind the FUSE server) writes unseen.
bool LeasesSeeEveryWriter(int fd);

// The most names a file may have on the file system of the open `fd`; 0 where not
// known (the system's pathconf says 127 for btrfs, which takes 65,535).
std::uint64_t LinkLimit(int fd);

// Whether the file system of the open `fd` is known to share storage between files,
// known not to (an overlay among them: whatever lies under it, it answers a request to
// share nothing as though it could), or not known: then only the act tells.
enum class Sharing { Able, Unable, Unknown };
Sharing SharingOf(int fd);

// Whether the file system at `path` is one that can share storage between files
// (btrfs, XFS, ...); a window asks it to offer the act. An XFS made without reflink says
// yes here and no to the act, with its reason.
bool FileSystemCanShare(const std::string& path);
