// SPDX-License-Identifier: MIT
#include "engine/clean/FileSystemLacks.h"

#include <cerrno>

#include "engine/os/FileSystemKind.h"

// Builds the one refusal for a missing ability from the caller's verb phrases, which WritersUnseen
// also uses when leases cannot see every writer.
Problem FileSystemLacks(int fd, const std::string& ability, const std::string& done)
{
    return {Problem::Kind::NotAllowed,
            "this file system cannot " + ability + " (" + FileSystemName(fd) + "); nothing was " + done};
}

bool LacksTheCall(int error)
{
    // EINVAL is how renameat2 refuses a flag the file system lacks, ENOTTY how ioctl answers an
    // unknown request.
    return error == EINVAL || error == EOPNOTSUPP || error == ENOTTY || error == ENOSYS;
}

Trouble WritersUnseen(int fd, const std::string& done)
{
    if (LeasesSeeEveryWriter(fd))
        return std::nullopt;
    return FileSystemLacks(fd, "tell of writes made elsewhere", done);
}
