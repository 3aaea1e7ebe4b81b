// SPDX-License-Identifier: MIT
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <dirent.h>
#include <unistd.h>

// Lists an open folder with getdents64 into one buffer. A directory stream would cost
// an fstat and two fcntl calls per folder more, and a copy of its descriptor to keep a
// handle for the folders below: on real trees, with a few files per folder, that was a
// third of the walk's system calls.
class FolderListing
{
public:
    // One buffer serves every folder a thread of the walk lists; 8-byte aligned, as the
    // records are.
    using Buffer = std::vector<std::uint64_t>;
    static Buffer NewBuffer() { return Buffer(32 * 1024 / sizeof(std::uint64_t)); }

    FolderListing(int fd, Buffer& buffer) : m_fd(fd), m_buffer(buffer) {}

    // The next entry; none at the end (errno 0) or on failure (errno says why).
    const dirent64* Next()
    {
        if (m_at >= m_end)
        {
            const ssize_t n = getdents64(m_fd, m_buffer.data(), m_buffer.size() * sizeof m_buffer[0]);
            if (n <= 0)
            {
                if (n == 0)
                    errno = 0;
                return nullptr;
            }
            m_at = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const auto* entry = reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(m_buffer.data()) + m_at);
        m_at += entry->d_reclen;
        return entry;
    }

private:
    int m_fd;
    Buffer& m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};
