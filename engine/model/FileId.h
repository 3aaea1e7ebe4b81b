// SPDX-License-Identifier: MIT
// A file's identity: its device and inode. Two paths with the same FileId reach the
// same file (hard links, a folder mounted twice), so one is never the other's copy.
#pragma once

#include <cstdint>
#include <functional>
#include <tuple>

// Trivial, so that it may sit in a union (FileEntries::Entry); FileId{} is zero.
struct FileId
{
    std::uint64_t device;
    std::uint64_t inode;

    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
    bool operator!=(const FileId& o) const { return !(*this == o); }
    // By device, then inode: the order in which a table keyed by both keeps them.
    bool operator<(const FileId& o) const { return std::tie(device, inode) < std::tie(o.device, o.inode); }
};

template <>
struct std::hash<FileId>
{
    std::size_t operator()(const FileId& id) const noexcept
    {
        return std::hash<std::uint64_t>{}(id.device * 0x9E3779B97F4A7C15ULL ^ id.inode);
    }
};
