// A result written beside its target and put in place by one rename: no reader ever
// sees a half-written result, and a run that fails, is cancelled or is killed leaves
// what was there before instead of a partial file. The draft sits in a private
// folder of its own next to the target and carries the target's name, so a writer
// that shows its file's name shows the right one; it is created like any new file
// (permissions from the umask).
#pragma once

#include <string>

#include <wx/string.h>

class StagedFile
{
public:
    // Makes the private folder; logs and leaves IsOk() false when it cannot.
    explicit StagedFile(const wxString& target);
    // Removes the draft and its folder unless the draft was committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool IsOk() const { return !m_folder.empty(); }
    // Where the writer writes.
    const wxString& Path() const { return m_draft; }
    // Renames the complete draft over the target; logs and returns false when that fails.
    bool Commit();

private:
    wxString m_target;
    std::string m_folder;  // bytes; empty when none was made
    std::string m_draftBytes;
    wxString m_draft;
};
