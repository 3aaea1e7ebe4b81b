#include "engine/DirectoryWalker.h"

#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"

namespace
{
// Owns an open directory stream.
class DirStream
{
public:
    explicit DirStream(int fd) : m_dir(fd >= 0 ? fdopendir(fd) : nullptr)
    {
        if (fd >= 0 && !m_dir)
        {
            const int error = errno;  // the caller reports why fdopendir failed
            close(fd);
            errno = error;
        }
    }
    ~DirStream()
    {
        if (m_dir)
            closedir(m_dir);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;

    DIR* get() const { return m_dir; }

private:
    DIR* m_dir;
};

void LogFolderError(int error, const std::string& path)
{
    wxLogSysError(error, "Cannot enumerate files in directory '%s'",
                  zsFileCommon::DisplayName(FileNameFromBytes(path)));
}

enum class Kind { File, Folder, Other };

Kind KindOf(int dirFd, const dirent* entry)
{
    switch (entry->d_type)
    {
    case DT_REG: return Kind::File;
    case DT_DIR: return Kind::Folder;
    case DT_UNKNOWN: break;  // some file systems do not fill d_type
    default: return Kind::Other;
    }
    struct stat st;
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Other;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    return S_ISDIR(st.st_mode) ? Kind::Folder : Kind::Other;
}
} // namespace

DirectoryWalker::DirectoryWalker(WalkOptions options, std::function<bool(std::string_view)> accept,
                                 std::function<bool()> cancelled)
    : m_options(options), m_accept(std::move(accept)), m_cancelled(std::move(cancelled))
{
}

std::uint64_t DirectoryWalker::Walk(const std::string& start, FileEntries& out)
{
    std::uint64_t found = 0;
    // Folders still to visit. The start folder may itself be a link (the user chose
    // it); every folder below it is opened with O_NOFOLLOW.
    std::vector<std::pair<std::string, bool>> pending{{start, true}};
    while (!pending.empty())
    {
        auto [folder, isStart] = std::move(pending.back());
        pending.pop_back();

        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isStart ? 0 : O_NOFOLLOW);
        DirStream dir(open(folder.c_str(), flags));
        if (!dir.get())
        {
            // A folder replaced by a link since it was listed is not an error.
            if (errno != ELOOP)
                LogFolderError(errno, folder);
            continue;
        }
        const int fd = dirfd(dir.get());
        std::uint32_t folderIndex = 0;
        bool folderAdded = false;
        const std::string prefix = folder == "/" ? folder : folder + "/";

        for (;;)
        {
            if (m_cancelled())
                return found;
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (!entry)
            {
                if (errno != 0)
                    LogFolderError(errno, folder);
                break;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (!m_options.includeHidden && name.front() == '.')
                continue;
            switch (KindOf(fd, entry))
            {
            case Kind::File:
                if (!m_accept(name))
                    break;
                if (!folderAdded)
                {
                    folderIndex = out.AddFolder(folder);
                    folderAdded = true;
                }
                out.AddFile(folderIndex, name);
                ++found;
                break;
            case Kind::Folder:
                if (m_options.searchSubFolders)
                    pending.emplace_back(prefix + std::string(name), false);
                break;
            case Kind::Other:
                break;
            }
        }
    }
    return found;
}
