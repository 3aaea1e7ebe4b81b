/*
 * Feeds an open file block by block into SHA-256; one buffer and one hash object serve every call,
 * so an instance must not be used by two threads at once.
 */
#include "engine/FileHasher.h"

#include <cerrno>

namespace
{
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

    m_sha.Restart();
    for (off_t offset = 0;;)
    {
        if (m_cancelled())
            return Result::Cancelled;
        const long n = ReadFully(file, m_buffer.get(), kBlockSize, offset);
        if (n < 0)
        {
            error = errno;
            return Result::ReadError;
        }
        if (n == 0)
            break;
        m_sha.Update(m_buffer.get(), static_cast<std::size_t>(n));
        offset += n;
        // A 300000-byte file ends here after its second read of 37856 bytes, while one of exactly
        // 262144 needs another read that returns 0.
        if (static_cast<std::size_t>(n) < kBlockSize && static_cast<std::uint64_t>(offset) >= file.size)
            break;
    }
    m_sha.Final(digest.data());
    return Result::Ok;
}
