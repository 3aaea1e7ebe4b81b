#include "engine/walk/DirectoryWalker.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/os/FileDescriptor.h"

namespace
{
// Lists an open folder with getdents64 into one buffer. A directory stream would cost
// an fstat and two fcntl calls per folder more, and a copy of its descriptor to keep a
// handle for the folders below: on real trees, with a few files per folder, that was a
// third of the walk's system calls.
class FolderListing
{
public:
    // One buffer serves every folder of a walk; 8-byte aligned, as the records are.
    using Buffer = std::vector<std::uint64_t>;
    static Buffer NewBuffer() { return Buffer(32 * 1024 / sizeof(std::uint64_t)); }

    FolderListing(int fd, Buffer& buffer) : m_fd(fd), m_buffer(buffer) {}

    // The next entry; none at the end (errno 0) or on failure (errno says why).
    const dirent64* Next()
    {
        if (m_at >= m_end)
        {
            const ssize_t n = getdents64(m_fd, m_buffer.data(), m_buffer.size() * sizeof m_buffer[0]);
            if (n <= 0)
            {
                if (n == 0)
                    errno = 0;
                return nullptr;
            }
            m_at = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const auto* entry = reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(m_buffer.data()) + m_at);
        m_at += entry->d_reclen;
        return entry;
    }

private:
    int m_fd;
    Buffer& m_buffer;
    std::size_t m_at = 0;
    std::size_t m_end = 0;
};

enum class Kind { File, Folder, Other };

Kind KindOf(int dirFd, const dirent64* entry)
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

// False when `name` in `dirFd` is a folder on another device. A folder that cannot be
// examined is let through: opening it reports why. An automount point is not mounted
// just to be left out.
bool OnDevice(int dirFd, const char* name, dev_t device)
{
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0 || st.st_dev == device;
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

// The handle of a folder whose subfolders are still to visit, counted while it is held.
class HeldFolder
{
public:
    HeldFolder(FileDescriptor fd, std::size_t& held) : m_fd(std::move(fd)), m_held(held) { ++m_held; }
    ~HeldFolder() { --m_held; }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int get() const { return m_fd.get(); }

private:
    FileDescriptor m_fd;
    std::size_t& m_held;
};

// A folder still to visit, opened through the handle of the folder it was listed in;
// without one, from the start folder down (see OpenBelow).
struct Pending
{
    std::string path;
    std::size_t nameStart;
    std::size_t parent;
    std::shared_ptr<const HeldFolder> parentHandle;
};

// Opens the folder at `relative` (names joined by '/') below the open folder `top` one
// name at a time, never following a link, as the walk went down to it: holds two
// handles at most, whatever the depth or length of the path.
FileDescriptor OpenBelow(int top, std::string_view relative)
{
    FileDescriptor at;
    for (std::size_t begin = 0;;)
    {
        const std::size_t end = std::min(relative.find('/', begin), relative.size());
        const std::string name(relative.substr(begin, end - begin));
        const bool last = end == relative.size();
        FileDescriptor next(openat(begin == 0 ? top : at.get(), name.c_str(),
                                   (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (last || !next.valid())
            return next;
        at = std::move(next);
        begin = end + 1;
    }
}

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
    : m_options(std::move(options)), m_cancelled(std::move(cancelled))
{
    for (const std::string& glob : m_options.excludes)
        (glob.find('/') == std::string::npos ? m_nameGlobs : m_pathGlobs).push_back(glob);
}

bool DirectoryWalker::Excluded(std::string_view folder, const char* name)
{
    for (const std::string& glob : m_nameGlobs)
        if (fnmatch(glob.c_str(), name, 0) == 0)
            return true;
    if (m_pathGlobs.empty())
        return false;
    m_relative.assign(folder);
    if (!m_relative.empty())
        m_relative += '/';
    m_relative += name;
    for (const std::string& glob : m_pathGlobs)
        if (fnmatch(glob.c_str(), m_relative.c_str(), FNM_PATHNAME) == 0)
            return true;
    return false;
}

void DirectoryWalker::LogFolderError(int error, const std::string& path)
{
    if (!m_reported.insert(path).second)
        return;
    wxLogSysError(error, "Cannot enumerate files in directory '%s'",
                  zsFileCommon::DisplayNameFromBytes(path, zsFileCommon::NameForm::Visible));
    m_folderErrors.push_back({path, error});
}

std::uint64_t DirectoryWalker::Walk(const std::string& start,
                                    const std::function<bool(std::string_view)>& accept, FileEntries& out)
{
    std::uint64_t found = 0;
    std::vector<Visited> visited;
    const std::string_view top = WithoutTrailingSeparators(start);
    const std::size_t relativeStart = top == "/" ? 1 : top.size() + 1;  // where a relative path begins
    const bool filtered = !m_options.excludes.empty();
    dev_t startDevice = 0;
    // Folder handles held for the folders still to visit: one per folder with pending
    // subfolders on the way down, as many as the tree is deep. Past the walk's share of
    // descriptors, subfolders are opened from the start folder down instead.
    std::size_t held = 0;
    const std::size_t mostHeld = DescriptorsPerThread(1);
    std::shared_ptr<const HeldFolder> startHandle;
    std::vector<Pending> pending{{std::string(top), 0, kNone, nullptr}};
    std::vector<std::string> subFolders;
    FolderListing::Buffer listingBuffer = FolderListing::NewBuffer();
    while (!pending.empty())
    {
        Pending folder = std::move(pending.back());
        pending.pop_back();

        // The start folder may itself be a link (the user chose it); every folder below
        // it is opened without following one. The handle stays open while folders
        // listed in it wait to be opened through it.
        const bool isStart = folder.parent == kNone;
        const auto openFolder = [&] {
            if (isStart)
                return open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder.parentHandle)
                return openat(folder.parentHandle->get(), folder.path.c_str() + folder.nameStart,
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            return OpenBelow(startHandle->get(), std::string_view(folder.path).substr(relativeStart)).release();
        };
        FileDescriptor opened(openFolder());
        if (!opened.valid() && OutOfHandles(errno))
        {
            // No descriptor left: the folders still to visit let go of theirs, and the
            // open is tried again, waiting a moment for one.
            for (Pending& other : pending)
                other.parentHandle.reset();
            opened = FileDescriptor(OpenWaiting(openFolder));
        }
        folder.parentHandle.reset();
        if (!opened.valid())
        {
            // A folder replaced by a link since it was listed is not an error; a start
            // folder that is a link loop is.
            if (errno != ELOOP || isStart)
                LogFolderError(errno, folder.path);
            continue;
        }
        const auto handle = std::make_shared<const HeldFolder>(std::move(opened), held);
        if (isStart)
            startHandle = handle;
        const int dirFd = handle->get();
        struct stat startStat;
        if (isStart && m_options.oneFileSystem)
        {
            if (fstat(dirFd, &startStat) != 0)
            {
                LogFolderError(errno, folder.path);
                continue;
            }
            startDevice = startStat.st_dev;
        }
        const std::size_t self = visited.size();
        visited.push_back(Visited{std::move(folder.path), folder.parent});
        const std::string& path = visited.back().path;
        const std::string_view relative =
            path.size() > relativeStart ? std::string_view(path).substr(relativeStart) : std::string_view();
        const std::size_t firstFile = out.size();
        subFolders.clear();

        FolderListing listing(dirFd, listingBuffer);
        for (;;)
        {
            if (m_cancelled())
                return found;
            const dirent64* entry = listing.Next();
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
            if (filtered && Excluded(relative, entry->d_name))
                continue;
            switch (KindOf(dirFd, entry))
            {
            case Kind::File:
                if (!accept(name))
                    break;
                out.AddFile(Register(visited, self, out), name);
                ++found;
                break;
            case Kind::Folder:
                if (m_options.searchSubFolders &&
                    (!m_options.oneFileSystem || OnDevice(dirFd, entry->d_name, startDevice)))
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
        const std::string prefix = path == "/" ? path : path + "/";
        std::sort(subFolders.begin(), subFolders.end(), std::greater<>());  // the last pushed is visited first
        const auto through = held <= mostHeld ? handle : nullptr;
        for (const std::string& name : subFolders)
            pending.push_back(Pending{prefix + name, prefix.size(), self, through});
    }
    return found;
}
