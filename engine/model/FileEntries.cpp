// SPDX-License-Identifier: MIT
#include "engine/model/FileEntries.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <wx/strconv.h>

#include "Common/zwxFileCommon.h"
#include "engine/model/BytePath.h"

// Stores the folders and files of a search compactly: paths and names lie end to end in two long
// strings, and folders and entries refer to them by position. A folder is known by its number,
// which indexes several lists that grow together, so a parent must be added before its children. A
// file's nameOffset also serves as its key in the side tables for other names, keys and shared
// bytes. Each Keep method sorts its table by that key, and the matching lookup relies on the
// order.
std::uint32_t FileEntries::AddFolder(std::string_view path, std::uint32_t parent)
{
    m_folderPaths.append(BytePath::WithoutTrailingSeparators(path));
    // Only the end is stored, as each path begins where the one before it ends.
    m_folderEnds.push_back(m_folderPaths.size());
    m_parents.push_back(parent);
    // A new folder takes its parent's mark as it stands now; marking the parent later does not
    // reach it through this line.
    m_reference.push_back(parent != kNoParent && m_reference[parent]);
    return static_cast<std::uint32_t>(m_folderEnds.size() - 1);
}

// The offset is taken before the name is appended, so it points at the name's first byte. Names
// must not be empty, or two files would share an offset and so a key in the side tables.
void FileEntries::AddFile(std::uint32_t folder, std::string_view name)
{
    Entry e;
    e.folder = folder;
    e.nameOffset = m_names.size();
    e.nameLength = static_cast<std::uint32_t>(name.size());
    m_names.append(name);
    m_entries.push_back(e);
}

// Marks the folder numbered `first` and all those added after it so far, so it must be called
// before folders of a non-reference walk are added. Folders added later below a marked one inherit
// the mark in AddFolder.
void FileEntries::MarkReferencesFrom(std::uint32_t first)
{
    std::fill(m_reference.begin() + first, m_reference.end(), true);
}

// The lists are emptied together because they refer to each other by folder number and name
// offset; keeping one would leave it pointing into data that is gone.
void FileEntries::Clear()
{
    m_folderPaths.clear();
    m_folderEnds.clear();
    m_parents.clear();
    m_reference.clear();
    m_startFolders.clear();
    m_keys.clear();
    m_sharedBytes.clear();
    m_otherNames.clear();
    m_names.clear();
    m_entries.clear();
}

void FileEntries::Reserve(std::size_t files, std::size_t nameBytes)
{
    m_entries.reserve(files);
    m_names.reserve(nameBytes);
}

namespace
{
bool IsRoot(std::string_view folder) { return folder == "/"; }
} // namespace

// A folder without a parent has no shorter name, so its whole path is given.
std::string_view FileEntries::FolderName(std::uint32_t folder) const
{
    const std::uint32_t parent = m_parents[folder];
    return parent == kNoParent ? FolderPath(folder) : FolderPathBelow(folder, parent);
}

std::string_view FileEntries::FolderPathBelow(std::uint32_t folder, std::uint32_t above) const
{
    return BytePath::PartBelow(FolderPath(folder), FolderPath(above));
}

std::string FileEntries::Path(std::size_t i) const { return PathOf(m_entries[i]); }

std::string FileEntries::PathOf(const Entry& e) const { return BytePath::Join(FolderBytes(e), NameBytes(e)); }

void FileEntries::KeepOtherNames(std::vector<OtherName> names)
{
    // The sort is stable so that the other names of one file stay in the order they were handed
    // over.
    std::stable_sort(names.begin(), names.end(),
                     [](const OtherName& a, const OtherName& b) { return a.first < b.first; });
    m_otherNames = std::move(names);
}

std::vector<std::string> FileEntries::OtherNamesOf(const Entry& e) const
{
    std::vector<std::string> names;
    auto it = std::lower_bound(m_otherNames.begin(), m_otherNames.end(), e.nameOffset,
                               [](const OtherName& name, std::uint64_t offset) { return name.first < offset; });
    // The search lands on the first name with this offset, and sorting has put the rest directly
    // behind it. A file without other names gives an empty list.
    for (; it != m_otherNames.end() && it->first == e.nameOffset; ++it)
        names.push_back(PathOf(it->second));
    return names;
}

int FileEntries::CompareListed(const Entry& a, const Entry& b) const
{
    // Files in one folder share a start folder, and a single start folder cannot tell files apart;
    // both cases go straight to the path comparison.
    if (a.folder != b.folder && m_startFolders.size() > 1)
    {
        // Folders are added walk by walk, so a folder's start folder is the last one
        // that began at or before it.
        const auto startOf = [this](std::uint32_t folder) {
            // With start folders at 0, 5 and 9, folder 4 gives 1, while folders 5 and 7 both give
            // 2. Only the order of these numbers matters, so counting from 1 does no harm.
            return std::upper_bound(m_startFolders.begin(), m_startFolders.end(), folder) - m_startFolders.begin();
        };
        const auto sa = startOf(a.folder), sb = startOf(b.folder);
        if (sa != sb)
            return sa < sb ? -1 : 1;
    }
    return ComparePaths(a, b);
}

int FileEntries::ComparePaths(const Entry& a, const Entry& b) const
{
    // With the same folder in front, the names alone decide.
    if (a.folder == b.folder)
        return NameBytes(a).compare(NameBytes(b));
    // Compare folder + "/" + name as one byte string, piece by piece.
    auto byteAt = [this](const Entry& e, std::size_t k) -> int {
        // Reads the joined path without building it, which spares an allocation for each
        // comparison. For the folder "/a" and the name "b", positions 0 to 3 give "/a/b" and
        // position 4 gives -1, which is below any byte, so a path sorts before its own extensions.
        const std::string_view folder = FolderBytes(e);
        if (k < folder.size())
            return static_cast<unsigned char>(folder[k]);
        k -= folder.size();
        // The root already ends in the separator, so no second one is put before the name, as in
        // BytePath::Join.
        if (!IsRoot(folder))
        {
            if (k == 0)
                return '/';
            --k;
        }
        const std::string_view name = NameBytes(e);
        return k < name.size() ? static_cast<unsigned char>(name[k]) : -1;
    };
    // Skip the common folder prefix quickly, then go byte by byte.
    const std::string_view fa = FolderBytes(a), fb = FolderBytes(b);
    std::size_t k = 0;
    const std::size_t common = std::min(fa.size(), fb.size());
    while (k < common && fa[k] == fb[k])
        ++k;
    // The separator must take part in the comparison: "/a-b/x" sorts before "/a/x" because "-" is
    // a lower byte than "/". Comparing the folders first and the names second would reverse them.
    for (;; ++k)
    {
        const int ca = byteAt(a, k), cb = byteAt(b, k);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both paths ended at the same position without a difference, so they are equal; this also
        // ends the loop.
        if (ca < 0)
            return 0;
    }
}

void FileEntries::AppendDigestText(std::size_t i, std::string& to) const
{
    static const char hex[] = "0123456789ABCDEF";
    for (const std::uint8_t byte : m_entries[i].digest)
    {
        // High half first, so the byte 0xA7 is written as "A7".
        to += hex[byte >> 4];
        to += hex[byte & 0x0f];
    }
}

void FileEntries::AppendSizeField(std::size_t i, std::string& to) const
{
    // At least ten digits, zero-padded.
    char digits[20];
    // Twenty characters hold the largest 64-bit number, and to_chars writes no terminating zero,
    // so the length comes from the returned end.
    const char* end = std::to_chars(digits, digits + sizeof digits, m_entries[i].size).ptr;
    const auto n = static_cast<std::size_t>(end - digits);
    // A size of 1234 becomes "0000001234", while one of eleven digits is written whole. Sizes
    // below ten digits therefore line up and sort as text.
    if (n < 10)
        to.append(10 - n, '0');
    to.append(digits, n);
}

wxString FileEntries::DigestText(std::size_t i) const
{
    std::string text;
    AppendDigestText(i, text);
    return wxString::FromAscii(text.data(), text.size());
}

wxString FileEntries::SizeField(std::size_t i) const
{
    std::string text;
    AppendSizeField(i, text);
    return wxString::FromAscii(text.data(), text.size());
}

wxString FileEntries::PathText(std::size_t i, zsFileCommon::NameForm form) const
{
    return zsFileCommon::DisplayNameFromBytes(Path(i), form);
}

// KeyOf finds a key by binary search, so the order made here must hold. Give at most one key for
// an offset: with two, the sort does not settle which one is found.
void FileEntries::KeepKeys(std::vector<KeptKey> keys)
{
    std::sort(keys.begin(), keys.end(), [](const KeptKey& a, const KeptKey& b) { return a.first < b.first; });
    m_keys = std::move(keys);
}

FileEntries::Entry::Measured FileEntries::KeyOf(const Entry& e) const
{
    const auto kept = std::lower_bound(m_keys.begin(), m_keys.end(), e.nameOffset,
                                       [](const KeptKey& k, std::uint64_t offset) { return k.first < offset; });
    // The search stops at the first offset not below the wanted one, which may belong to another
    // file, hence the test for equality. A file without a kept key gets a default Measured.
    return kept != m_keys.end() && kept->first == e.nameOffset ? kept->second : Entry::Measured{};
}

void FileEntries::KeepSharedBytes(std::vector<SharedBytes> shared)
{
    // Puts the offsets in the ascending order that the binary search in SharedBytesOf needs.
    std::sort(shared.begin(), shared.end());
    m_sharedBytes = std::move(shared);
}

std::uint64_t FileEntries::SharedBytesOf(const Entry& e) const
{
    const auto kept = std::lower_bound(m_sharedBytes.begin(), m_sharedBytes.end(), e.nameOffset,
                                       [](const SharedBytes& s, std::uint64_t offset) { return s.first < offset; });
    // A file with nothing recorded counts as sharing 0 bytes.
    return kept != m_sharedBytes.end() && kept->first == e.nameOffset ? kept->second : 0;
}

bool FileEntries::StartsGroup(std::size_t i) const
{
    // Looks only at the entry before, so equal digests must already stand next to each other. For
    // the digests A, A, B, entries 0 and 2 start a group. The index must be that of an existing
    // entry.
    return i == 0 || m_entries[i].digest != m_entries[i - 1].digest;
}
