#include "engine/DirectoryWalker.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/FileDescriptor.h"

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

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// A folder met by the walk; it enters the entries' folder table only once it holds
// an accepted file, together with the folders above it.
struct Visited
{
    std::string path;
    std::size_t parent;  // in the walk's list of visited folders, kNone for the start
    std::uint32_t table = FileEntries::kNoParent;
};

// A folder still to visit, opened through the handle of the folder it was listed in.
struct Pending
{
    std::string path;
    std::size_t nameStart;
    std::size_t parent;
    std::shared_ptr<const FileDescriptor> parentHandle;
};

std::uint32_t Register(std::vector<Visited>& visited, std::size_t v, FileEntries& out)
{
    Visited& folder = visited[v];
    if (folder.table == FileEntries::kNoParent)
    {
        const std::uint32_t parent =
            folder.parent == kNone ? FileEntries::kNoParent : Register(visited, folder.parent, out);
        visited[v].table = out.AddFolder(visited[v].path, parent);
    }
    return visited[v].table;
}
} // namespace

DirectoryWalker::DirectoryWalker(WalkOptions options, std::function<bool()> cancelled)
    : m_options(options), m_cancelled(std::move(cancelled))
{
}

void DirectoryWalker::LogFolderError(int error, const std::string& path)
{
    if (m_reported.insert(path).second)
        wxLogSysError(error, "Cannot enumerate files in directory '%s'",
                      zsFileCommon::DisplayName(FileNameFromBytes(path)));
}

std::uint64_t DirectoryWalker::Walk(const std::string& start,
                                    const std::function<bool(std::string_view)>& accept, FileEntries& out)
{
    std::uint64_t found = 0;
    std::vector<Visited> visited;
    std::vector<Pending> pending{{std::string(WithoutTrailingSeparators(start)), 0, kNone, nullptr}};
    std::vector<std::string> subFolders;
    while (!pending.empty())
    {
        Pending folder = std::move(pending.back());
        pending.pop_back();

        // The start folder may itself be a link (the user chose it); every folder below
        // it is opened without following one.
        const bool isStart = !folder.parentHandle;
        const int fd = isStart ? open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : openat(folder.parentHandle->get(), folder.path.c_str() + folder.nameStart,
                                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        folder.parentHandle.reset();
        DirStream dir(fd);
        if (!dir.get())
        {
            // A folder replaced by a link since it was listed is not an error; a start
            // folder that is a link loop is.
            if (errno != ELOOP || isStart)
                LogFolderError(errno, folder.path);
            continue;
        }
        const std::size_t self = visited.size();
        visited.push_back(Visited{std::move(folder.path), folder.parent});
        const std::string& path = visited.back().path;
        const std::size_t firstFile = out.size();
        subFolders.clear();

        for (;;)
        {
            if (m_cancelled())
                return found;
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (!entry)
            {
                if (errno != 0)
                    LogFolderError(errno, path);
                break;
            }
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            if (!m_options.includeHidden && name.front() == '.')
                continue;
            switch (KindOf(dirfd(dir.get()), entry))
            {
            case Kind::File:
                if (!accept(name))
                    break;
                out.AddFile(Register(visited, self, out), name);
                ++found;
                break;
            case Kind::Folder:
                if (m_options.searchSubFolders)
                    subFolders.emplace_back(name);
                break;
            case Kind::Other:
                break;
            }
        }

        auto& entries = out.Entries();
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(firstFile), entries.end(),
                  [&out](const FileEntries::Entry& a, const FileEntries::Entry& b) {
                      return out.NameBytes(a) < out.NameBytes(b);
                  });
        if (subFolders.empty())
            continue;
        // The sub-folders keep a handle on this folder until they are opened; the
        // stream's own descriptor goes when the stream closes.
        auto handle = std::make_shared<const FileDescriptor>(fcntl(dirfd(dir.get()), F_DUPFD_CLOEXEC, 0));
        if (!handle->valid())
        {
            LogFolderError(errno, path);
            continue;
        }
        const std::string prefix = path == "/" ? path : path + "/";
        std::sort(subFolders.begin(), subFolders.end(), std::greater<>());  // the last pushed is visited first
        for (const std::string& name : subFolders)
            pending.push_back(Pending{prefix + name, prefix.size(), self, handle});
    }
    return found;
}
