// SPDX-License-Identifier: MIT
#include "engine/read/FileHasher.h"

#include <algorithm>
#include <cerrno>

namespace
{
// Hashes a file block by block and writes the digest only when exactly file.size bytes were read.
// The buffer and hash state are reused from call to call, so one object hashes one file at a time.
constexpr std::size_t kBlockSize = 256 << 10;
}

FileHasher::FileHasher(std::function<bool()> cancelled)
    : m_cancelled(std::move(cancelled)), m_buffer(new unsigned char[kBlockSize])
{
}

FileHasher::Result FileHasher::Hash(const OpenFile& file, Sha256Digest& digest, int& error)
{
    if (file.size > kBlockSize)
        posix_fadvise(file.fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // An earlier call that was cancelled or failed leaves a half-fed hash behind.
    m_sha.Restart();
    // The extra byte reveals growth: for size 10 the first read asks for 11, where 10 is a short
    // read and 11 reaches the bound.
    const std::uint64_t bound = file.size + 1;
    std::uint64_t offset = 0;
    for (;;)
    {
        if (m_cancelled())
            return Result::Cancelled;
        const std::size_t asked = static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, bound - offset));
        const long n = ReadFully(file, m_buffer.get(), asked, static_cast<off_t>(offset));
        if (n < 0)
        {
            error = errno;
            return Result::ReadError;
        }
        m_sha.Update(m_buffer.get(), static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
        // A read shorter than asked met the end of the file.
        if (static_cast<std::size_t>(n) < asked)
            break;
        if (offset == bound)
            return Result::Changed;
    }
    if (offset != file.size)
        return Result::Changed;
    m_sha.Final(digest.data());
    return Result::Ok;
}
