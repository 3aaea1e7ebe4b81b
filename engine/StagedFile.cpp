/*
 * Creates a uniquely named folder beside the target, offers a draft path in it for a writer to
 * fill, and renames that draft over the target on Commit. Whether the two byte strings are empty
 * records what the destructor still has to remove.
 */
#include "engine/StagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/FileEntries.h"

StagedFile::StagedFile(const wxString& target) : m_target(target)
{
    const std::string bytes = FileNameToBytes(target);
    const std::size_t slash = bytes.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : bytes.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? bytes : bytes.substr(slash + 1);

    // For /out/list.csv the draft is list.csv inside /out/.twinlode-XXXXXX, with the X's replaced
    // by mkdtemp; a bare file name puts the folder in the current directory.
    std::string pattern = folder + ".twinlode-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
    {
        // Worded as a writer's own failure to open its file, which this stands in for.
        wxLogSysError("Cannot create a file beside '%s'", zsFileCommon::DisplayName(target));
        zsFileCommon::OpenFailedMessage(target);
        wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(target));
        return;
    }
    m_folder = buffer.data();
    m_draftBytes = m_folder + "/" + name;
    m_draft = FileNameFromBytes(m_draftBytes);
}

StagedFile::~StagedFile()
{
    if (m_folder.empty())
        return;
    if (!m_draftBytes.empty())
        unlink(m_draftBytes.c_str());
    // rmdir removes just an empty folder, so the draft has to be unlinked first.
    rmdir(m_folder.c_str());
}

bool StagedFile::Commit()
{
    if (rename(m_draftBytes.c_str(), FileNameToBytes(m_target).c_str()) != 0)
    {
        wxLogSysError("Cannot put the result in place: '%s'", zsFileCommon::DisplayName(m_target));
        return false;
    }
    // The draft has moved away, so the destructor now has just the folder to remove.
    m_draftBytes.clear();
    return true;
}
