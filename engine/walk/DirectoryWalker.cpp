// SPDX-License-Identifier: MIT
#include "engine/walk/DirectoryWalker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "engine/model/BytePath.h"
#include "engine/os/DescriptorLimit.h"
#include "engine/os/FileDescriptor.h"
#include "engine/os/OpenBelow.h"
#include "engine/walk/FilesByPattern.h"
#include "engine/walk/FolderListing.h"

namespace
{
enum class Kind { File, Folder, Other };

// What an entry is; `st` holds its measurement when telling took one.
Kind KindOf(int dirFd, const dirent64* entry, struct stat& st, bool& measured)
{
    measured = false;
    switch (entry->d_type)
    {
    case DT_REG: return Kind::File;
    case DT_DIR: return Kind::Folder;
    case DT_UNKNOWN: break;  // some file systems do not fill d_type
    default: return Kind::Other;
    }
    if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Other;
    measured = true;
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

// The handle of a folder whose subfolders are still to visit, counted while it is held.
class HeldFolder
{
public:
    HeldFolder(FileDescriptor fd, std::atomic<std::size_t>& held) : m_fd(std::move(fd)), m_held(held) { ++m_held; }
    ~HeldFolder() { --m_held; }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;
    int get() const { return m_fd.get(); }

private:
    FileDescriptor m_fd;
    std::atomic<std::size_t>& m_held;
};

// A file as its folder's listing found it, and what measuring it gave.
struct ListedFile
{
    std::uint32_t nameAt;  // in the folder's names
    std::uint32_t nameLength;
    std::uint32_t pattern;
    int error;  // the measurement failed, and why
    bool regular;
    FileKey key;
};

// The name of `file` among the names of its folder's listing.
std::string_view NameIn(const std::string& names, const ListedFile& file)
{
    return {names.data() + file.nameAt, file.nameLength};
}

struct Folder;

// What a folder needs from being queued until its files joined the entries.
struct FolderWork
{
    std::size_t nameStart;  // of the folder's own name in its path
    // Its place in the walk: the positions of the folders down to it, each among its
    // parent's subfolders. The walk's order is the byte order of these.
    std::vector<std::uint32_t> place;
    // Opened through the handle of the folder it was listed in while that is held;
    // without one, from the start folder down (see OpenBelow).
    std::shared_ptr<const HeldFolder> parentHandle;

    // What listing it found.
    std::string names;
    std::vector<ListedFile> files;    // in byte order of their names
    std::vector<Folder*> subFolders;  // in the order they are visited
};

// A folder of the walk. It is listed by whichever thread takes it, and its files join
// the entries in the walk's order, once the folders before it have joined.
struct Folder
{
    std::string path;
    Folder* parent = nullptr;  // none for the start folder
    // Once one of its files (or of the folders below) joined the entries.
    std::uint32_t table = FileEntries::kNoParent;
    int error = 0;  // it could not be opened or read
    bool listed = false;
    std::unique_ptr<FolderWork> work = std::make_unique<FolderWork>();  // until its files joined
};

std::uint32_t Register(Folder& folder, FileEntries& out)
{
    if (folder.table == FileEntries::kNoParent)
    {
        const std::uint32_t parent = folder.parent ? Register(*folder.parent, out) : FileEntries::kNoParent;
        folder.table = out.AddFolder(folder.path, parent);
    }
    return folder.table;
}

// The folder to visit next is the first in the walk's order: so one thread alone
// visits them in that order, and two keep close to it, which keeps few folders
// listed and waiting for the ones before them.
struct LaterInWalk
{
    bool operator()(const Folder* a, const Folder* b) const { return a->work->place > b->work->place; }
};

// One walk of a tree. Two threads list folders and measure their files; the calling
// thread also adds the files to the entries, folder by folder in the walk's order.
class TreeWalk
{
public:
    TreeWalk(const WalkOptions& options, const ExcludeGlobs& excludes, const NamePatterns& patterns,
             const TrashFolders* trash, const std::function<bool()>& cancelled, const std::string& start,
             FileEntries& out)
        : m_options(options), m_excludes(excludes), m_patterns(patterns), m_trash(trash), m_cancelled(cancelled),
          m_startPath(BytePath::WithoutTrailingSeparators(start)), m_out(out), m_files(out, patterns.Lists())
    {
        Folder& top = m_folders.emplace_back();
        top.path = m_startPath;
        top.work->nameStart = 0;
        m_pending.push_back(&top);
        m_toAdd.push_back(&top);
    }

    DirectoryWalker::Result Run()
    {
        std::thread helper;
        if (std::thread::hardware_concurrency() >= 2)
            helper = std::thread([this] { ListFolders(false); });
        ListFolders(true);
        if (helper.joinable())
            helper.join();
        AddListed();
        m_files.Finish();
        return std::move(m_result);
    }

private:
    // What each listing thread works with.
    struct Lane
    {
        explicit Lane(const ExcludeGlobs& excludes) : excludes(excludes) {}
        ExcludeGlobs excludes;
        FolderListing::Buffer buffer = FolderListing::NewBuffer();
        // Of the folder being visited.
        std::string names;
        std::vector<ListedFile> files;
        std::vector<std::string> subFolders;
        std::shared_ptr<const HeldFolder> handleForSubFolders;
    };

    // The folder's path from the start folder; empty for the start folder.
    std::string_view BelowStart(const Folder& folder) const { return BytePath::PartBelow(folder.path, m_startPath); }

    // Takes folders until none is left to visit and none is being listed, or the walk
    // stops. The calling thread adds what is listed in between.
    void ListFolders(bool adds)
    {
        Lane lane(m_excludes);
        for (;;)
        {
            Folder* folder = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopped || !m_pending.empty() || m_listing == 0; });
                if (m_stopped || m_pending.empty())
                    return;
                std::pop_heap(m_pending.begin(), m_pending.end(), LaterInWalk{});
                folder = m_pending.back();
                m_pending.pop_back();
                ++m_listing;
            }
            Visit(*folder, lane);
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                Descend(*folder, lane);
                folder->listed = true;
                --m_listing;
            }
            m_changed.notify_all();
            if (adds)
                AddListed();
        }
    }

    void Visit(Folder& folder, Lane& lane)
    {
        lane.names.clear();
        lane.files.clear();
        lane.subFolders.clear();
        lane.handleForSubFolders.reset();
        const bool isStart = folder.parent == nullptr;
        FileDescriptor opened = Open(folder);
        folder.work->parentHandle.reset();
        if (!opened.valid())
        {
            // A folder replaced by a link since it was listed is not an error; a start
            // folder that is a link loop is.
            if (errno != ELOOP || isStart)
                folder.error = errno;
            return;
        }
        const auto handle = std::make_shared<const HeldFolder>(std::move(opened), m_held);
        if (isStart)
        {
            m_startHandle = handle;
            if (m_options.oneFileSystem && !KeepStartDevice(folder))
                return;
        }
        List(handle->get(), folder, lane);
        // Held for the subfolders while the walk holds its share of descriptors: one per
        // folder with pending subfolders on the way down, as many as the tree is deep.
        // Past that, subfolders are opened from the start folder down.
        if (!lane.subFolders.empty() && m_held <= m_mostHeld)
            lane.handleForSubFolders = handle;
    }

    // The start folder may itself be a link (the user chose it); every folder below it
    // is opened without following one, through the handle of the folder it was listed
    // in while that is held.
    FileDescriptor Open(const Folder& folder)
    {
        const auto openFolder = [&] {
            if (folder.parent == nullptr)
                return ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder.work->parentHandle)
                return openat(folder.work->parentHandle->get(), folder.path.c_str() + folder.work->nameStart,
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            return OpenBelow(m_startHandle->get(), BelowStart(folder)).release();
        };
        FileDescriptor opened(openFolder());
        if (!opened.valid() && OutOfHandles(errno))
        {
            // No descriptor left: the folders still to visit let go of theirs, and the
            // open is tried again, waiting a moment for one.
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                for (Folder* other : m_pending)
                    other->work->parentHandle.reset();
            }
            opened = FileDescriptor(OpenWaiting(openFolder));
        }
        return opened;
    }

    // The device that oneFileSystem keeps to; false, with the folder unreadable, when
    // the start folder cannot say.
    bool KeepStartDevice(Folder& start)
    {
        struct stat st;
        if (fstat(m_startHandle->get(), &st) != 0)
        {
            start.error = errno;
            return false;
        }
        m_startDevice = st.st_dev;
        return true;
    }

    // Collects the folder's files, each measured, and notes its subfolders.
    void List(int dirFd, Folder& folder, Lane& lane)
    {
        const std::string_view relative = BelowStart(folder);
        FolderListing listing(dirFd, lane.buffer);
        for (;;)
        {
            if (m_cancelled())
            {
                Stop();
                break;
            }
            const dirent64* entry = listing.Next();
            if (!entry)
            {
                if (errno != 0)
                    folder.error = errno;
                break;
            }
            if (Skipped(lane, relative, entry->d_name))
                continue;
            const std::string_view name(entry->d_name);
            struct stat st;
            bool measured = false;
            switch (KindOf(dirFd, entry, st, measured))
            {
            case Kind::File:
                if (const auto pattern = m_patterns.FirstMatch(name))
                    AddFile(dirFd, lane, entry->d_name, static_cast<std::uint32_t>(*pattern), measured ? &st : nullptr);
                break;
            case Kind::Folder:
                if (m_options.searchSubFolders &&
                    (!m_options.oneFileSystem || OnDevice(dirFd, entry->d_name, m_startDevice)) &&
                    (m_options.walkedApart.empty() || !OneOf(dirFd, entry->d_name, m_options.walkedApart)) &&
                    (!m_trash || !m_trash->IsTrash(dirFd, entry->d_name, entry->d_ino)))
                    lane.subFolders.emplace_back(name);
                break;
            case Kind::Other:
                break;
            }
        }
        // Each folder's files are taken in byte order of their names, whatever order the
        // file system listed them in.
        std::sort(lane.files.begin(), lane.files.end(), [&lane](const ListedFile& a, const ListedFile& b) {
            return NameIn(lane.names, a) < NameIn(lane.names, b);
        });
        // Kept in storage of their exact size: grown in place, folder after folder,
        // they left free memory among the list's that the run never used again.
        folder.work->names = lane.names;
        folder.work->files = lane.files;
    }

    // Measures the file through its folder's handle, without following a link: the size
    // step needs every file's length and key, and the handle is open now.
    void AddFile(int dirFd, Lane& lane, const char* name, std::uint32_t pattern, const struct stat* known)
    {
        struct stat st;
        ListedFile file{};
        file.nameAt = static_cast<std::uint32_t>(lane.names.size());
        file.nameLength = static_cast<std::uint32_t>(std::strlen(name));
        file.pattern = pattern;
        if (known)
            st = *known;
        else if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            file.error = errno;
        if (file.error == 0)
        {
            file.regular = S_ISREG(st.st_mode);
            file.key = FileKey::FromStat(st);
        }
        lane.names.append(name, file.nameLength);
        lane.files.push_back(file);
    }

    // Whether an entry is left out by its name, whatever it is.
    bool Skipped(Lane& lane, std::string_view relativeFolder, const char* name) const
    {
        const std::string_view n(name);
        if (n == "." || n == "..")
            return true;
        if (!m_options.includeHidden && n.front() == '.')
            return true;
        return !lane.excludes.empty() && lane.excludes.Excludes(relativeFolder, name);
    }

    // Queues the subfolders just listed, in byte order of their names, after the folder
    // and before the folders that follow it. Called with the lock held.
    void Descend(Folder& folder, Lane& lane)
    {
        if (m_stopped || lane.subFolders.empty())
            return;
        std::sort(lane.subFolders.begin(), lane.subFolders.end());
        for (std::size_t k = 0; k < lane.subFolders.size(); ++k)
        {
            Folder& sub = m_folders.emplace_back();
            sub.path = BytePath::Join(folder.path, lane.subFolders[k]);
            sub.work->nameStart = sub.path.size() - lane.subFolders[k].size();
            sub.parent = &folder;
            sub.work->place = folder.work->place;
            sub.work->place.push_back(static_cast<std::uint32_t>(k));
            sub.work->parentHandle = lane.handleForSubFolders;
            folder.work->subFolders.push_back(&sub);
            m_pending.push_back(&sub);
            std::push_heap(m_pending.begin(), m_pending.end(), LaterInWalk{});
        }
        lane.handleForSubFolders.reset();
        std::vector<std::uint32_t>().swap(folder.work->place);  // its subfolders have theirs
    }

    // Adds the files of the listed folders that come next in the walk's order.
    void AddListed()
    {
        while (!m_toAdd.empty())
        {
            Folder* folder = m_toAdd.back();
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                if (!folder->listed)
                    return;
            }
            m_toAdd.pop_back();
            if (folder->error != 0)
                m_result.folderErrors.push_back({folder->path, folder->error});
            const FolderWork& work = *folder->work;
            for (const ListedFile& file : work.files)
            {
                m_files.Add(Register(*folder, m_out), NameIn(work.names, file), file.pattern, [&](FileEntries::Entry& e) {
                    if (file.error != 0)
                        e.SetUnmeasured(file.error);
                    else
                        e.SetMeasured(file.key, file.regular);
                });
                ++m_result.found;
            }
            m_toAdd.insert(m_toAdd.end(), work.subFolders.rbegin(), work.subFolders.rend());
            folder->work.reset();
        }
    }

    void Stop()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }

    const WalkOptions& m_options;
    const ExcludeGlobs& m_excludes;
    const NamePatterns& m_patterns;
    const TrashFolders* m_trash;  // none: the trash is walked like any folder
    const std::function<bool()>& m_cancelled;
    const std::string m_startPath;  // without trailing separators
    FileEntries& m_out;
    FilesByPattern m_files;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under the lock: the folders met (a deque keeps their places), those waiting to be
    // listed (a heap, first in the walk's order on top), how many are being listed.
    std::deque<Folder> m_folders;
    std::vector<Folder*> m_pending;
    std::size_t m_listing = 0;
    bool m_stopped = false;  // cancelled

    std::shared_ptr<const HeldFolder> m_startHandle;  // set before any other folder is listed
    dev_t m_startDevice = 0;
    std::atomic<std::size_t> m_held{0};
    const std::size_t m_mostHeld = DescriptorsPerThread(1);

    // The calling thread's own: the listed folders to add next, the next on top.
    std::vector<Folder*> m_toAdd;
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
