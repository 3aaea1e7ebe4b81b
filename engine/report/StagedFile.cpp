// SPDX-License-Identifier: MIT
#include "engine/report/StagedFile.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <wx/ffile.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/model/BytePath.h"
#include "engine/model/FileEntries.h"
#include "engine/report/DraftFolders.h"

namespace
{
// The output's name as messages show it.
wxString Shown(const wxString& target) { return zsFileCommon::DisplayName(target, zsFileCommon::NameForm::Visible); }

// The name the draft is linked under until it is renamed over the target.
std::string HiddenName()
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string name(kDraftFolderPrefix);
    for (int k = 0; k < 6; ++k)
        name += kChars[device() % (sizeof kChars - 1)];
    return name + ".part";
}
} // namespace

StagedFile::StagedFile(const wxString& target) : m_target(target)
{
    const std::string bytes = FileNameToBytes(target);
    const std::string folder(BytePath::Parent(bytes));
    m_name = BytePath::Name(bytes);

    m_folder = FileDescriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!m_folder.valid())
    {
        CannotCreate();
        return;
    }
    // Runs into one folder take turns to remove the drafts of killed writers and to
    // make their own, so that none is taken for stale before its writer has locked it.
    // A folder that cannot be read has no drafts anyone could find.
    const FileDescriptor turn(openat(m_folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (turn.valid() && flock(turn.get(), LOCK_EX) == 0)
        RemoveStaleDraftFolders(turn.get());
    if (!MakeUnnamed() && !MakePrivateFolder(folder))
    {
        CannotCreate();
        return;
    }
    m_draft = FileNameFromBytes(m_draftBytes);
}

bool StagedFile::MakeUnnamed()
{
    m_unnamed = FileDescriptor(openat(m_folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!m_unnamed.valid())
        return false;
    // Writers reach it, and Commit() links it, through /proc; without /proc (or the
    // right to write the file once it is made) the private folder serves instead.
    m_draftBytes = "/proc/self/fd/" + std::to_string(m_unnamed.get());
    if (FileDescriptor(open(m_draftBytes.c_str(), O_WRONLY | O_CLOEXEC)).valid())
        return true;
    m_unnamed = FileDescriptor();
    m_draftBytes.clear();
    return false;
}

bool StagedFile::MakePrivateFolder(const std::string& folderPath)
{
    std::string pattern = BytePath::Join(folderPath, std::string(kDraftFolderPrefix) + "XXXXXX");
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        return false;
    m_privatePath = buffer.data();
    m_private = FileDescriptor(open(m_privatePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_private.valid() || flock(m_private.get(), LOCK_EX) != 0)
    {
        const int error = errno;
        rmdir(m_privatePath.c_str());
        m_privatePath.clear();
        errno = error;
        return false;
    }
    m_draftBytes = BytePath::Join(m_privatePath, m_name);
    return true;
}

void StagedFile::CannotCreate() const
{
    // Worded as a writer's own failure to open its file, which this stands in for.
    wxLogSysError("Cannot create a file beside '%s'", Shown(m_target));
    zsFileCommon::OpenFailedMessage(m_target);
    wxLogError("Error on output file: %s\n", Shown(m_target));
}

StagedFile::~StagedFile()
{
    if (m_privatePath.empty())
        return;
    if (!m_draftBytes.empty())
        unlink(m_draftBytes.c_str());
    rmdir(m_privatePath.c_str());
}

bool StagedFile::Open(wxFFile& file) const
{
    std::FILE* stream = std::fopen(m_draftBytes.c_str(), "we");
    if (!stream)
    {
        wxLogSysError("Cannot create a file beside '%s'", Shown(m_target));
        return false;
    }
    // A result runs to megabytes: stdio's buffer of one block made a write call for
    // every 4 KiB of it.
    m_buffer.resize(kBufferBytes);
    std::setvbuf(stream, m_buffer.data(), _IOFBF, m_buffer.size());
    file.Attach(stream, m_target);
    return true;
}

bool StagedFile::Commit()
{
    if (m_unnamed.valid())
    {
        // linkat() cannot replace the target: the draft gets a name of its own first.
        std::string hidden = HiddenName();
        int linked;
        while ((linked = linkat(AT_FDCWD, m_draftBytes.c_str(), m_folder.get(), hidden.c_str(), AT_SYMLINK_FOLLOW)) != 0 &&
               errno == EEXIST)
            hidden = HiddenName();
        if (linked != 0 || renameat(m_folder.get(), hidden.c_str(), m_folder.get(), m_name.c_str()) != 0)
        {
            const int error = errno;
            if (linked == 0)
                unlinkat(m_folder.get(), hidden.c_str(), 0);
            errno = error;
            wxLogSysError("Cannot put the result in place: '%s'", Shown(m_target));
            return false;
        }
    }
    else if (rename(m_draftBytes.c_str(), FileNameToBytes(m_target).c_str()) != 0)
    {
        wxLogSysError("Cannot put the result in place: '%s'", Shown(m_target));
        return false;
    }
    m_draftBytes.clear();
    return true;
}
