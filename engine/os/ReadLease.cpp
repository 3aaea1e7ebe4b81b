// SPDX-License-Identifier: MIT
#include "engine/os/ReadLease.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <utility>

namespace
{
// A lease holder is told of a writer by SIGIO, whose default action ends the process.
// The lease's state is read with F_GETLEASE instead, so the signal is only kept from
// killing us; a handler someone installed stays.
void IgnoreLeaseSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current = {};
        if (sigaction(SIGIO, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGIO, &ignore, nullptr);
        }
    });
}
} // namespace

ReadLease::~ReadLease()
{
    if (m_fd >= 0)
        fcntl(m_fd, F_SETLEASE, F_UNLCK);
}

ReadLease::ReadLease(ReadLease&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ReadLease& ReadLease::operator=(ReadLease&& other) noexcept
{
    std::swap(m_fd, other.m_fd);
    return *this;
}

int ReadLease::Take(int fd)
{
    IgnoreLeaseSignal();
    if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return errno;
    m_fd = fd;
    return 0;
}

// While a break is pending F_GETLEASE answers with the type the lease is to become
// (F_UNLCK for a read lease); once the break time ran out the lease is gone.
bool ReadLease::Broken() const { return m_fd < 0 || fcntl(m_fd, F_GETLEASE) != F_RDLCK; }
