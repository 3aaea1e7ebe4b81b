#include "engine/clean/CheckedCopy.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/os/OpenBelow.h"

const char* const kChangedSinceReport = "changed since the report";

namespace
{
const char* const kKeptChanged = "the kept file changed since the report";

// The folder of the absolute path `path`, opened name by name from the root.
FileDescriptor OpenFolderOf(const std::string& path, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    name = path.substr(slash + 1);
    FileDescriptor root(open("/", (slash == 0 ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC));
    if (slash == 0 || !root.valid())
        return root;
    return OpenBelow(root.get(), std::string_view(path).substr(1, slash - 1));
}

bool Matches(const struct stat& st, const FileKey& key) { return S_ISREG(st.st_mode) && FileKey::FromStat(st) == key; }

// Opens `file` and checks it against its key.
bool Hold(const ReportedFile& file, HeldFile& held)
{
    held.folder = OpenFolderOf(file.path, held.name);
    if (!held.folder.valid())
        return false;
    held.file = FileDescriptor(OpenToRead(held.folder.get(), held.name.c_str()));
    return held.file.valid() && fstat(held.file.get(), &held.st) == 0 && Matches(held.st, file.key);
}

bool StillMatches(const HeldFile& held, const FileKey& key)
{
    struct stat st;
    return fstat(held.file.get(), &st) == 0 && Matches(st, key);
}

// Whether the two open files hold the same bytes, up to `size`; errno set on a failed read.
bool SameBytes(int a, int b, std::uint64_t size, bool& failed)
{
    std::vector<char> one(1 << 20), two(1 << 20);
    for (std::uint64_t at = 0; at < size;)
    {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(one.size(), size - at));
        const ssize_t n = pread(a, one.data(), want, static_cast<off_t>(at));
        const ssize_t m = n > 0 ? pread(b, two.data(), static_cast<std::size_t>(n), static_cast<off_t>(at)) : -1;
        if (n <= 0 || m != n)
        {
            failed = n < 0 || m < 0;
            return false;
        }
        if (std::memcmp(one.data(), two.data(), static_cast<std::size_t>(n)) != 0)
            return false;
        at += static_cast<std::uint64_t>(n);
    }
    return true;
}
} // namespace

std::string CheckCopy(const PlannedCopy& planned, CheckedCopy& checked)
{
    if (!Hold(planned.copy, checked.copy))
        return kChangedSinceReport;
    if (!Hold(planned.kept, checked.kept))
        return kKeptChanged;
    if (checked.copy.st.st_dev == checked.kept.st.st_dev && checked.copy.st.st_ino == checked.kept.st.st_ino)
        return "is the same file as the kept one";
    bool failed = false;
    if (!SameBytes(checked.copy.file.get(), checked.kept.file.get(), planned.copy.key.size, failed))
        return failed ? std::string("cannot be compared: ") + std::strerror(errno) : "differs from the kept file";
    if (!StillMatches(checked.copy, planned.copy.key))
        return kChangedSinceReport;
    if (!StillMatches(checked.kept, planned.kept.key))
        return kKeptChanged;
    return {};
}

bool StillNamed(const HeldFile& held)
{
    struct stat st;
    return fstatat(held.folder.get(), held.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           st.st_dev == held.st.st_dev && st.st_ino == held.st.st_ino;
}
