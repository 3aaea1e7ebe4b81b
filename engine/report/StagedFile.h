// SPDX-License-Identifier: MIT
// A result written beside its target and put in place by one rename: no reader ever
// sees a half-written result, and a run that fails, is cancelled or is killed leaves
// what was there before instead of a partial file.
//
// Where the file system can, the draft is an unnamed file in the target's folder
// (O_TMPFILE, written through /proc/self/fd), linked under a hidden name and renamed
// over the target once whole: a killed run leaves nothing behind. Elsewhere it sits in
// a private folder next to the target (see DraftFolders.h), which the next run into
// that folder removes if its writer was killed. Either way it is created like any new
// file (permissions from the umask), and what is said about it names the target.
#pragma once

#include <string>
#include <vector>

#include <wx/string.h>

#include "engine/os/FileDescriptor.h"

class wxFFile;

class StagedFile
{
public:
    // Makes the draft; logs and leaves IsOk() false when it cannot.
    explicit StagedFile(const wxString& target);
    // Removes the draft (and its folder) unless the draft was committed.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    bool IsOk() const { return !m_draft.empty(); }
    // Where a writer that takes a path writes; never shown.
    const wxString& Path() const { return m_draft; }
    // Opens the draft for writing as `file` under the target's name, which its messages
    // then show; logs and returns false when that fails. The stream writes through a
    // buffer of this object's: it must be closed before this goes.
    bool Open(wxFFile& file) const;
    // Puts the complete draft in place of the target; logs and returns false when that fails.
    bool Commit();

private:
    bool MakeUnnamed();
    bool MakePrivateFolder(const std::string& folderPath);
    void CannotCreate() const;

    wxString m_target;
    std::string m_name;         // the target's name in its folder, as bytes
    FileDescriptor m_folder;    // the target's folder
    FileDescriptor m_unnamed;   // the draft, while it has no name
    FileDescriptor m_private;   // the private folder, locked while this lives
    std::string m_privatePath;  // bytes; empty when there is none
    std::string m_draftBytes;   // empty once committed
    wxString m_draft;
    static constexpr std::size_t kBufferBytes = 256 * 1024;
    mutable std::vector<char> m_buffer;  // the open stream's
};
