// SPDX-License-Identifier: MIT
// The run's working list of files and, after the last grouping step, the result model.
//
// Paths are kept as the bytes the file system gave us (folder table plus a name
// arena), sizes and digests as numbers: a million entries then cost tens of
// megabytes instead of the ~700 MB that one wide string per entry would take.
// The writers read entries through the accessors below, which render exactly the
// texts of the textual form "DIGEST,SIZE,PATH" (digest in upper-case hex, size
// zero-padded to ten digits, the path as collected).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "engine/model/FileId.h"
#include "engine/model/FileKey.h"

using Sha256Digest = std::array<std::uint8_t, 32>;

class FileEntries
{
public:
    struct Entry
    {
        std::uint64_t nameOffset = 0;
        std::uint32_t folder = 0;
        std::uint32_t nameLength = 0;
        std::uint64_t size = 0;
        // From step 2 until step 4 gives the entry its digest, the rest of the file's
        // key as step 2 measured it (with `size`, a FileKey): kept in the digest's
        // bytes, so that it moves with the entry through steps 2 and 3 at no cost.
        struct Measured
        {
            FileId id;
            std::int64_t mtimeNs, ctimeNs;
        };
        union
        {
            Sha256Digest digest{};
            Measured measured;
        };

        // As the walk measured the file, until step 2 keeps or drops the entry: anything
        // but a regular file has size 0 and no id; one that could not be measured has
        // size 0, no id and the errno in place of its times.
        void SetMeasured(const FileKey& key, bool regular)
        {
            size = regular ? key.size : 0;
            measured = regular ? Measured{key.id, key.mtimeNs, key.ctimeNs} : Measured{};
        }
        void SetUnmeasured(int error)
        {
            size = 0;
            measured = {FileId{}, error, 0};
        }
        bool MeasuredRegular() const { return measured.id != FileId{}; }
        int MeasureError() const { return MeasuredRegular() ? 0 : static_cast<int>(measured.mtimeNs); }
    };
    static_assert(sizeof(Entry::Measured) <= sizeof(Sha256Digest));

    // A folder with no parent in the table: the start folder of a walk.
    static constexpr std::uint32_t kNoParent = UINT32_MAX;

    // --- building (file collection) ---
    // Folder paths are stored without a trailing separator, except the root. A folder
    // below `parent` has the path of its parent, a separator and its own name, so that
    // it can be opened by its name relative to its parent.
    std::uint32_t AddFolder(std::string_view path, std::uint32_t parent = kNoParent);
    void AddFile(std::uint32_t folder, std::string_view name);
    void Clear();
    // Room for this many files, with names of this many bytes in all.
    void Reserve(std::size_t files, std::size_t nameBytes);
    std::uint32_t FolderCount() const { return static_cast<std::uint32_t>(m_folderEnds.size()); }
    // The folders from `first` on (those one walk added) hold reference files, the
    // copies to keep.
    void MarkReferencesFrom(std::uint32_t first);
    // The folders from now on are those of the next start folder, in the order the
    // folders are searched: a group lists the files of an earlier one first.
    void BeginStartFolder() { m_startFolders.push_back(FolderCount()); }
    // Once the entries' digests take the place of their measurements, the keys the run
    // last checked them by are kept here, for a result that tells whether a file has
    // changed since: each entry's name offset with its key, in any order.
    using KeptKey = std::pair<std::uint64_t, Entry::Measured>;
    void KeepKeys(std::vector<KeptKey> keys);
    // A file reached by several paths keeps its first; for a result that lists its
    // other names, each is kept here: the entry kept's name offset with the entry of
    // another name. The kept entries may come in any order; the names of each are
    // listed in the order given.
    using OtherName = std::pair<std::uint64_t, Entry>;
    void KeepOtherNames(std::vector<OtherName> names);
    // The bytes of a copy that already lie where the bytes of the file its group keeps
    // lie (a reflink copy, a snapshot): freeing the copy would not free them. Each
    // entry's name offset with its bytes, in any order; only entries with some.
    using SharedBytes = std::pair<std::uint64_t, std::uint64_t>;
    void KeepSharedBytes(std::vector<SharedBytes> shared);

    // --- working access ---
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    Entry& operator[](std::size_t i) { return m_entries[i]; }
    const Entry& operator[](std::size_t i) const { return m_entries[i]; }
    std::vector<Entry>& Entries() { return m_entries; }
    const std::vector<Entry>& Entries() const { return m_entries; }

    // The path bytes, for opening the file.
    std::string Path(std::size_t i) const;
    std::string PathOf(const Entry& e) const;
    // The paths of the other names of the entry's file that KeepOtherNames kept, in the
    // order given there.
    std::vector<std::string> OtherNamesOf(const Entry& e) const;
    std::string_view FolderBytes(const Entry& e) const { return FolderPath(e.folder); }
    std::string_view FolderPath(std::uint32_t folder) const
    {
        const std::size_t begin = folder == 0 ? 0 : m_folderEnds[folder - 1];
        return std::string_view(m_folderPaths).substr(begin, m_folderEnds[folder] - begin);
    }
    std::uint32_t Parent(std::uint32_t folder) const { return m_parents[folder]; }
    // The folder's last name (its whole path when it has no parent).
    std::string_view FolderName(std::uint32_t folder) const;
    // The folder's path from `above`, a folder above it: names joined by separators.
    std::string_view FolderPathBelow(std::uint32_t folder, std::uint32_t above) const;
    std::string_view NameBytes(const Entry& e) const
    {
        return std::string_view(m_names).substr(e.nameOffset, e.nameLength);
    }
    bool IsReference(const Entry& e) const { return m_reference[e.folder]; }
    // The key kept by KeepKey (with the entry's size, the whole key); zero when none was kept.
    Entry::Measured KeyOf(const Entry& e) const;
    // What KeepSharedBytes kept for the entry; 0 when nothing was.
    std::uint64_t SharedBytesOf(const Entry& e) const;
    // Byte order of the full paths, without building them.
    int ComparePaths(const Entry& a, const Entry& b) const;
    // The order a group lists its files in: by their start folders, as searched, then
    // by ComparePaths.
    int CompareListed(const Entry& a, const Entry& b) const;

    // --- result model, as text for the writers ---
    wxString DigestText(std::size_t i) const;  // 64 upper-case hexadecimal characters
    wxString SizeField(std::size_t i) const;   // "%010llu": ten digits, more for huge files
    // The same texts, appended as bytes: for a writer that writes bytes.
    void AppendDigestText(std::size_t i, std::string& to) const;
    void AppendSizeField(std::size_t i, std::string& to) const;
    // Full path in a shown form (see zsFileCommon::NameForm).
    wxString PathText(std::size_t i, zsFileCommon::NameForm form = zsFileCommon::NameForm::Plain) const;
    // True for the first entry of a group (its digest differs from the previous entry's).
    bool StartsGroup(std::size_t i) const;

private:
    // Every folder's path, one after the other, and where each ends: one block rather
    // than a string each, which left pages of the walk's freed memory held among them.
    std::string m_folderPaths;
    std::vector<std::size_t> m_folderEnds;
    std::vector<std::uint32_t> m_parents;
    std::vector<bool> m_reference;  // per folder
    std::vector<std::uint32_t> m_startFolders;  // the first folder of each start folder
    std::string m_names;
    // Sorted by the entry's name offset, which no two entries share: two thirds of what
    // a hash map took, at the end of the run, where its peak may be.
    std::vector<KeptKey> m_keys;
    std::vector<SharedBytes> m_sharedBytes;  // sorted by the entry's name offset
    std::vector<OtherName> m_otherNames;  // sorted by the kept entry's name offset, then as given
    std::vector<Entry> m_entries;
};

