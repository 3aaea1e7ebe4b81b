#include "engine/clean/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
const char* const kNoTrash = "no trash on its file system";

// Where a trash is, and the folder its Path= lines are relative to ("" for absolute).
struct TrashPlace
{
    std::string folder;  // the trash folder (holding files/ and info/)
    std::string pathsBelow;
};

std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.local/share" : std::string();
}

std::string Parent(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool OnDevice(const std::string& path, dev_t device)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_dev == device;
}

// Whether `path`, or the folder it would be made in when missing, is on `device`.
bool MadeOnDevice(std::string path, dev_t device)
{
    struct stat st;
    while (lstat(path.c_str(), &st) != 0 && errno == ENOENT && path != "/")
        path = Parent(path);
    return lstat(path.c_str(), &st) == 0 && st.st_dev == device;
}

// The top folder of the file system holding the folder `start` (on `device`).
std::string TopFolder(std::string folder, dev_t device)
{
    while (folder != "/" && OnDevice(Parent(folder), device))
        folder = Parent(folder);
    return folder;
}

// Whether `path` is a real folder (not a link) owned by this user, or missing.
bool UsableOrMissing(const std::string& path, bool& missing)
{
    struct stat st;
    missing = lstat(path.c_str(), &st) != 0 && errno == ENOENT;
    return missing || (S_ISDIR(st.st_mode) && st.st_uid == getuid());
}

// The trash for a file on `device` at `path`: the home trash when on its file system,
// else the top folder's .Trash/$uid (only in a real, sticky .Trash) or .Trash-$uid.
bool FindTrash(dev_t device, const std::string& path, TrashPlace& place)
{
    const std::string dataHome = DataHome();
    if (!dataHome.empty() && MadeOnDevice(dataHome + "/Trash", device))
    {
        place = {dataHome + "/Trash", ""};
        return true;
    }
    const std::string top = TopFolder(Parent(path), device);
    const std::string base = top == "/" ? "" : top;
    const std::string uid = std::to_string(getuid());
    bool missing = false;
    struct stat shared;
    if (lstat((base + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
        UsableOrMissing(base + "/.Trash/" + uid, missing))
        place = {base + "/.Trash/" + uid, top};
    else if (UsableOrMissing(base + "/.Trash-" + uid, missing))
        place = {base + "/.Trash-" + uid, top};
    else
        return false;
    return true;
}

// A folder below the open folder `at`, made 0700 when missing; never a link.
FileDescriptor OpenMade(int at, const char* name)
{
    if (mkdirat(at, name, 0700) != 0 && errno != EEXIST)
        return FileDescriptor();
    return FileDescriptor(openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The trash's files/ and info/ folders, made when missing, on `device` only.
struct OpenTrash
{
    FileDescriptor files, info;
};

bool Open(const TrashPlace& place, dev_t device, OpenTrash& trash)
{
    // The data home may be a link of the user's; a top folder's .Trash may not.
    const int noLink = place.pathsBelow.empty() ? 0 : O_NOFOLLOW;
    const std::string above = Parent(place.folder);
    FileDescriptor parent(open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noLink));
    if (!parent.valid() && errno == ENOENT && place.pathsBelow.empty())
    {
        // The data home itself may be missing on a fresh account.
        if (mkdir(above.c_str(), 0700) == 0)
            parent = FileDescriptor(open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!parent.valid())
        return false;
    const std::string name = place.folder.substr(above.size() + (above == "/" ? 0 : 1));
    FileDescriptor folder = OpenMade(parent.get(), name.c_str());
    struct stat st;
    if (!folder.valid() || fstat(folder.get(), &st) != 0 || st.st_dev != device || st.st_uid != getuid())
        return false;
    trash.files = OpenMade(folder.get(), "files");
    trash.info = OpenMade(folder.get(), "info");
    return trash.files.valid() && trash.info.valid() && fstat(trash.files.get(), &st) == 0 && st.st_dev == device;
}

// An information file written for a name in the trash; removed again unless kept.
class InfoFile
{
public:
    InfoFile(int folder, std::string name) : m_folder(folder), m_name(std::move(name)) {}
    ~InfoFile()
    {
        if (m_made && !m_kept)
            unlinkat(m_folder, m_name.c_str(), 0);
    }
    InfoFile(const InfoFile&) = delete;
    InfoFile& operator=(const InfoFile&) = delete;

    // Creates the file, never over one that exists (false with errno EEXIST), and
    // writes `text` to disk.
    bool Write(const std::string& text)
    {
        FileDescriptor fd(openat(m_folder, m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        m_made = fd.valid();
        if (!m_made)
            return false;
        return write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
               fsync(fd.get()) == 0 && fsync(m_folder) == 0;
    }
    void Keep() { m_kept = true; }

private:
    int m_folder;
    std::string m_name;
    bool m_made = false;
    bool m_kept = false;
};

std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string Failed(const char* what) { return std::string(what) + ": " + std::strerror(errno); }
} // namespace

std::string TrashInfoPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char c : path)
    {
        if (std::isalnum(c) && c < 0x80)
            escaped += static_cast<char>(c);
        else if (std::strchr("-_.!~*'()/", c) && c != '\0')
            escaped += static_cast<char>(c);
        else
            escaped += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return escaped;
}

std::string TrashFor(const HeldFile& copy, const std::string& path)
{
    TrashPlace place;
    return FindTrash(copy.st.st_dev, path, place) && MadeOnDevice(place.folder, copy.st.st_dev) ? std::string()
                                                                                                : kNoTrash;
}

std::string MoveToTrash(const HeldFile& copy, const std::string& path)
{
    TrashPlace place;
    OpenTrash trash;
    if (!FindTrash(copy.st.st_dev, path, place) || !Open(place, copy.st.st_dev, trash))
        return kNoTrash;
    // In a top folder's trash, Path= is relative to that folder.
    const std::size_t below = place.pathsBelow.empty() ? 0 : place.pathsBelow.size() + (place.pathsBelow == "/" ? 0 : 1);
    const std::string info = "[Trash Info]\nPath=" + TrashInfoPath(path.substr(below)) + "\nDeletionDate=" + Now() + "\n";
    for (unsigned n = 1;; ++n)
    {
        const std::string name = n == 1 ? copy.name : copy.name + "." + std::to_string(n);
        InfoFile written(trash.info.get(), name + ".trashinfo");
        if (!written.Write(info))
        {
            if (errno == EEXIST)
                continue;
            return Failed("cannot write the trash information");
        }
        if (!StillNamed(copy))
            return kChangedSinceReport;
        if (renameat2(copy.folder.get(), copy.name.c_str(), trash.files.get(), name.c_str(), RENAME_NOREPLACE) == 0)
        {
            written.Keep();
            return {};
        }
        if (errno != EEXIST)
            return Failed("cannot move to the trash");
    }
}
