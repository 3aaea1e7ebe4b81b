// RAII for a POSIX file descriptor, and the one way the engine opens a file to read.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/FileKey.h"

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

private:
    int m_fd = -1;
};

struct OpenFile
{
    FileDescriptor fd;
    std::uint64_t size = 0;  // the length when opened
    FileKey key;             // the file as opened, measured before any of it was read
    // When set, ReadFully adds the bytes it reads: lets a test see what each stage read,
    // and a run count its progress in bytes while two threads read.
    std::atomic<std::uint64_t>* bytesRead = nullptr;
};

// Opens a regular file for reading without following a link and without blocking on
// a FIFO put in its place; anything that is not a regular file gives an invalid descriptor.
// `name` is relative to the open folder `folder`.
inline OpenFile OpenRegularFileAt(int folder, const char* name)
{
    OpenFile file{FileDescriptor(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC))};
    struct stat st;
    if (!file.fd.valid() || fstat(file.fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return OpenFile{};
    file.size = static_cast<std::uint64_t>(st.st_size);
    file.key = FileKey::FromStat(st);
    return file;
}

// pread until `size` bytes or the end of `file`; returns the count, or -1 with errno set.
// A short read that reaches the length seen at opening is taken as the end: asking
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
