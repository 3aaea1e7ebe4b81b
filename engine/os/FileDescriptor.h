// SPDX-License-Identifier: MIT
// RAII for a POSIX file descriptor, and the one way the engine opens a file to read.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/os/DescriptorLimit.h"

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Hands the descriptor over to the caller, who closes it.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

struct OpenFile
{
    FileDescriptor fd;
    std::uint64_t size = 0;  // the length step 2 measured
    // When set, ReadFully adds the bytes it reads: lets a test see what each stage read,
    // and a run count its progress in bytes while two threads read.
    std::atomic<std::uint64_t>* bytesRead = nullptr;
};

// The flags every file to read is opened with: no link is followed, and a FIFO put in
// a file's place does not block the open.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;

// Opens a file to read, relative to the open folder `folder`: a descriptor, or -1.
inline int OpenToRead(int folder, const char* name) { return openat(folder, name, kReadFlags | O_CLOEXEC); }

// Opens a file measured at `size` bytes, relative to the open folder `folder`, waiting
// a moment when no descriptor is left. It is not measured again (one system call
// fewer per file, and the size is known): a file that is no longer regular is told by
// its first read failing (see NotRegular).
inline OpenFile OpenFileAt(int folder, const char* name, std::uint64_t size)
{
    return OpenFile{FileDescriptor(OpenWaiting([=] { return OpenToRead(folder, name); })), size};
}

// Whether a read failed with this error because the file opened is no longer a
// regular file (a FIFO or a folder put in its place).
inline bool NotRegular(int error) { return error == ESPIPE || error == EISDIR; }

// pread until `size` bytes or the end of `file`; returns the count, or -1 with errno set.
// A short read that reaches the measured length is taken as the end: asking
// again only to be told 0 would double the reads of small files.
inline long ReadFully(const OpenFile& file, unsigned char* buffer, std::size_t size, off_t offset)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t n = pread(file.fd.get(), buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n > 0 && static_cast<std::size_t>(n) < size - done &&
            static_cast<std::uint64_t>(offset) + done + static_cast<std::size_t>(n) >= file.size)
        {
            done += static_cast<std::size_t>(n);
            break;
        }
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    if (file.bytesRead)
        file.bytesRead->fetch_add(done, std::memory_order_relaxed);
    return static_cast<long>(done);
}
