// SPDX-License-Identifier: MIT
#include "engine/walk/DirectoryWalker.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/os/DescriptorLimit.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/OpenBelow.h"
#include "engine/walk/FilesByPattern.h"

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

// True when `name` in `dirFd` is one of `folders`.
bool OneOf(int dirFd, const char* name, const std::vector<FileId>& folders)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0)
        return false;
    const FileId id{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return std::find(folders.begin(), folders.end(), id) != folders.end();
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

// One walk of a tree: the folders still to visit, and what was found so far.
class TreeWalk
{
public:
    TreeWalk(const WalkOptions& options, ExcludeGlobs& excludes, const NamePatterns& patterns,
             const TrashFolders* trash, const std::function<bool()>& cancelled, const std::string& start,
             FileEntries& out)
        : m_options(options), m_excludes(excludes), m_patterns(patterns), m_trash(trash), m_cancelled(cancelled),
          m_relativeStart(RelativeStart(start)), m_out(out), m_files(out, patterns.Lists()),
          m_pending{{std::string(WithoutTrailingSeparators(start)), 0, kNone, nullptr}}
    {
    }

    DirectoryWalker::Result Run()
    {
        while (!m_pending.empty() && !m_stopped)
        {
            Pending folder = std::move(m_pending.back());
            m_pending.pop_back();
            Visit(folder);
        }
        m_files.Finish();
        return std::move(m_result);
    }

private:
    // Where a path below the start folder begins, past the start folder and its separator.
    static std::size_t RelativeStart(const std::string& start)
    {
        const std::string_view top = WithoutTrailingSeparators(start);
        return top == "/" ? 1 : top.size() + 1;
    }

    void Visit(Pending& folder)
    {
        const bool isStart = folder.parent == kNone;
        FileDescriptor opened = Open(folder);
        folder.parentHandle.reset();
        if (!opened.valid())
        {
            // A folder replaced by a link since it was listed is not an error; a start
            // folder that is a link loop is.
            if (errno != ELOOP || isStart)
                Unreadable(errno, folder.path);
            return;
        }
        const auto handle = std::make_shared<const HeldFolder>(std::move(opened), m_held);
        if (isStart)
        {
            m_startHandle = handle;
            if (m_options.oneFileSystem && !KeepStartDevice(handle->get(), folder.path))
                return;
        }
        const std::size_t self = m_visited.size();
        m_visited.push_back(Visited{std::move(folder.path), folder.parent});
        m_files.BeginFolder();
        m_subFolders.clear();
        List(handle->get(), self);
        m_files.EndFolder();
        if (!m_stopped)
            Descend(self, handle);
    }

    // The start folder may itself be a link (the user chose it); every folder below it
    // is opened without following one, through the handle of the folder it was listed
    // in while that is held.
    FileDescriptor Open(const Pending& folder)
    {
        const auto openFolder = [&] {
            if (folder.parent == kNone)
                return ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder.parentHandle)
                return openat(folder.parentHandle->get(), folder.path.c_str() + folder.nameStart,
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            return OpenBelow(m_startHandle->get(), std::string_view(folder.path).substr(m_relativeStart)).release();
        };
        FileDescriptor opened(openFolder());
        if (!opened.valid() && OutOfHandles(errno))
        {
            // No descriptor left: the folders still to visit let go of theirs, and the
            // open is tried again, waiting a moment for one.
            for (Pending& other : m_pending)
                other.parentHandle.reset();
            opened = FileDescriptor(OpenWaiting(openFolder));
        }
        return opened;
    }

    // The device that oneFileSystem keeps to; false, with the folder unreadable, when
    // the start folder cannot say.
    bool KeepStartDevice(int dirFd, const std::string& path)
    {
        struct stat st;
        if (fstat(dirFd, &st) != 0)
        {
            Unreadable(errno, path);
            return false;
        }
        m_startDevice = st.st_dev;
        return true;
    }

    // Collects the folder's files and notes its subfolders.
    void List(int dirFd, std::size_t self)
    {
        const std::string& path = m_visited[self].path;
        const std::string_view relative =
            path.size() > m_relativeStart ? std::string_view(path).substr(m_relativeStart) : std::string_view();
        FolderListing listing(dirFd, m_listingBuffer);
        for (;;)
        {
            if (m_cancelled())
            {
                m_stopped = true;
                return;
            }
            const dirent64* entry = listing.Next();
            if (!entry)
            {
                if (errno != 0)
                    Unreadable(errno, path);
                return;
            }
            if (Skipped(relative, entry->d_name))
                continue;
            const std::string_view name(entry->d_name);
            switch (KindOf(dirFd, entry))
            {
            case Kind::File:
                if (const auto pattern = m_patterns.FirstMatch(name))
                {
                    m_files.Add(Register(m_visited, self, m_out), name, *pattern);
                    ++m_result.found;
                }
                break;
            case Kind::Folder:
                if (m_options.searchSubFolders &&
                    (!m_options.oneFileSystem || OnDevice(dirFd, entry->d_name, m_startDevice)) &&
                    (m_options.walkedApart.empty() || !OneOf(dirFd, entry->d_name, m_options.walkedApart)) &&
                    (!m_trash || !m_trash->IsTrash(dirFd, entry->d_name, entry->d_ino)))
                    m_subFolders.emplace_back(name);
                break;
            case Kind::Other:
                break;
            }
        }
    }

    // Whether an entry is left out by its name, whatever it is.
    bool Skipped(std::string_view relativeFolder, const char* name)
    {
        const std::string_view n(name);
        if (n == "." || n == "..")
            return true;
        if (!m_options.includeHidden && n.front() == '.')
            return true;
        return !m_excludes.empty() && m_excludes.Excludes(relativeFolder, name);
    }

    // Queues the subfolders just listed, to be visited in byte order of their names
    // before the folders queued earlier.
    void Descend(std::size_t self, const std::shared_ptr<const HeldFolder>& handle)
    {
        if (m_subFolders.empty())
            return;
        const std::string& path = m_visited[self].path;
        const std::string prefix = path == "/" ? path : path + "/";
        std::sort(m_subFolders.begin(), m_subFolders.end(), std::greater<>());  // the last pushed is visited first
        // Folder handles held for the folders still to visit: one per folder with
        // pending subfolders on the way down, as many as the tree is deep. Past the
        // walk's share of descriptors, subfolders are opened from the start folder down.
        const auto through = m_held <= m_mostHeld ? handle : nullptr;
        for (const std::string& name : m_subFolders)
            m_pending.push_back(Pending{prefix + name, prefix.size(), self, through});
    }

    void Unreadable(int error, const std::string& path) { m_result.folderErrors.push_back({path, error}); }

    const WalkOptions& m_options;
    ExcludeGlobs& m_excludes;
    const NamePatterns& m_patterns;
    const TrashFolders* m_trash;  // none: the trash is walked like any folder
    const std::function<bool()>& m_cancelled;
    const std::size_t m_relativeStart;
    FileEntries& m_out;
    FilesByPattern m_files;

    std::vector<Pending> m_pending;
    std::vector<Visited> m_visited;
    std::shared_ptr<const HeldFolder> m_startHandle;
    dev_t m_startDevice = 0;
    std::size_t m_held = 0;
    const std::size_t m_mostHeld = DescriptorsPerThread(1);
    std::vector<std::string> m_subFolders;
    FolderListing::Buffer m_listingBuffer = FolderListing::NewBuffer();
    bool m_stopped = false;  // cancelled
    DirectoryWalker::Result m_result;
};
} // namespace

DirectoryWalker::DirectoryWalker(WalkOptions options, std::function<bool()> cancelled)
    : m_options(std::move(options)), m_excludes(m_options.excludes), m_patterns(m_options.patterns),
      m_cancelled(std::move(cancelled))
{
    if (m_options.skipTrash)
        m_trash.emplace();
}

DirectoryWalker::Result DirectoryWalker::Walk(const std::string& start, FileEntries& out)
{
    return TreeWalk(m_options, m_excludes, m_patterns, m_trash ? &*m_trash : nullptr, m_cancelled, start, out).Run();
}
