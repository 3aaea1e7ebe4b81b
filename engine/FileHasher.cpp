#include "engine/FileHasher.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

namespace
{
constexpr std::size_t kBlockSize = 1 << 20;

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

FileHasher::FileHasher(std::function<bool()> cancelled)
    : m_cancelled(std::move(cancelled)), m_buffer(kBlockSize)
{
}

FileHasher::Result FileHasher::Hash(const std::string& path, Sha256Digest& digest, wxString& error)
{
    // O_NONBLOCK: a FIFO put in a file's place must not hang the run.
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Result::NotReadable;
    posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    m_sha.Restart();
    for (;;)
    {
        if (m_cancelled())
            return Result::Cancelled;
        const ssize_t n = read(file.get(), m_buffer.data(), m_buffer.size());
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            error = wxSysErrorMsgStr(errno);
            return Result::ReadError;
        }
        m_sha.Update(m_buffer.data(), static_cast<std::size_t>(n));
    }
    m_sha.Final(digest.data());
    return Result::Ok;
}
