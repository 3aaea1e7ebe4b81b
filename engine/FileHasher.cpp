#include "engine/FileHasher.h"

#include <cerrno>

#include <wx/log.h>

#include "engine/FileDescriptor.h"

namespace
{
constexpr std::size_t kBlockSize = 1 << 20;
}

FileHasher::FileHasher(std::function<bool()> cancelled)
    : m_cancelled(std::move(cancelled)), m_buffer(kBlockSize)
{
}

FileHasher::Result FileHasher::Hash(const std::string& path, Sha256Digest& digest, wxString& error)
{
    const FileDescriptor file = OpenRegularFile(path);
    if (!file.valid())
        return Result::NotReadable;
    posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    m_sha.Restart();
    for (off_t offset = 0;;)
    {
        if (m_cancelled())
            return Result::Cancelled;
        const long n = ReadFully(file.get(), m_buffer.data(), m_buffer.size(), offset);
        if (n < 0)
        {
            error = wxSysErrorMsgStr(errno);
            return Result::ReadError;
        }
        if (n == 0)
            break;
        m_sha.Update(m_buffer.data(), static_cast<std::size_t>(n));
        offset += n;
    }
    m_sha.Final(digest.data());
    return Result::Ok;
}
