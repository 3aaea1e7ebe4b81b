// SPDX-License-Identifier: MIT
// A read lease on an open file: the kernel refuses it while anyone holds the file open
// for writing (a shared writable mapping counts), and breaks it as soon as anyone opens
// the file for writing or truncates it. The writer then waits in open(2) until the
// lease is given up or the system's lease-break time runs out, so a file held this way
// cannot change unseen: its bytes are as read until Broken() says otherwise.
#pragma once

class ReadLease
{
public:
    ReadLease() = default;
    ~ReadLease();
    ReadLease(ReadLease&& other) noexcept;
    ReadLease& operator=(ReadLease&& other) noexcept;
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    // Takes the lease on `fd`, a file opened read-only, which must stay open while the
    // lease is held. 0, or the errno: EAGAIN while the file is open for writing, EACCES
    // on another user's file (without CAP_LEASE), EINVAL where the file system has none.
    int Take(int fd);

    // Whether a writer came since the lease was taken (or it was never taken).
    bool Broken() const;

private:
    int m_fd = -1;
};
