#include "engine/clean/HardLink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// A name made in a folder for a while; removed again unless kept.
class TemporaryName
{
public:
    explicit TemporaryName(int folder) : m_folder(folder) {}
    ~TemporaryName()
    {
        if (!m_name.empty() && !m_kept)
            unlinkat(m_folder, m_name.c_str(), 0);
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    // Links the open file `file` to a new name in the folder; false with errno set.
    bool Link(int file)
    {
        const std::string source = "/proc/self/fd/" + std::to_string(file);
        for (unsigned n = 0;; ++n)
        {
            const std::string name = ".twinlode-link-" + std::to_string(getpid()) + "-" + std::to_string(n);
            if (linkat(AT_FDCWD, source.c_str(), m_folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            {
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
    }
    const std::string& Name() const { return m_name; }
    void Keep() { m_kept = true; }

private:
    int m_folder;
    std::string m_name;
    bool m_kept = false;
};
} // namespace

std::string HardLinkAllowed(const CheckedCopy& checked)
{
    const struct stat& copy = checked.copy.st;
    const struct stat& kept = checked.kept.st;
    if (copy.st_dev != kept.st_dev)
        return "on another file system than the kept file";
    if (copy.st_uid != kept.st_uid || copy.st_gid != kept.st_gid || copy.st_mode != kept.st_mode)
        return "owner, group or mode differ from the kept file's";
    return {};
}

std::string ReplaceByHardLink(const CheckedCopy& checked)
{
    const std::string allowed = HardLinkAllowed(checked);
    if (!allowed.empty())
        return allowed;
    const int folder = checked.copy.folder.get();
    TemporaryName link(folder);
    if (!link.Link(checked.kept.file.get()))
        return std::string("cannot link: ") + std::strerror(errno);
    if (!StillNamed(checked.copy))
        return kChangedSinceReport;
    if (renameat(folder, link.Name().c_str(), folder, checked.copy.name.c_str()) != 0)
        return std::string("cannot link: ") + std::strerror(errno);
    link.Keep();
    return {};
}
