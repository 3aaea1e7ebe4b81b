// SPDX-License-Identifier: MIT
#include "app/search/SearchSettings.h"

#include <iterator>

#include <wx/fileconf.h>

#include "Common/FileNameBytes.h"
#include "engine/job/DigestCacheFile.h"
#include "engine/job/SearchFolders.h"

namespace
{
// Names are stored as typed: "$HOME" in a folder's name is part of the name.
class LiteralValues
{
public:
    // wxFileConfig expands environment variables on reading by default. This guard notes the
    // config's present setting, turns expansion off, and puts the setting back when it goes out of
    // scope, so the caller's config is left as it was.
    explicit LiteralValues(wxFileConfig& config) : m_config(config), m_expanded(config.IsExpandingEnvVars())
    {
        m_config.SetExpandEnvVars(false);
    }
    ~LiteralValues() { m_config.SetExpandEnvVars(m_expanded); }
    LiteralValues(const LiteralValues&) = delete;
    LiteralValues& operator=(const LiteralValues&) = delete;

private:
    // Held by reference, so the config must outlive the guard; Load keeps the guard as a local for
    // that reason.
    wxFileConfig& m_config;
    const bool m_expanded;
};

// A bound takes three entries: the key itself for the number, and the key with _USE and _UNIT
// added. Values edited by hand are brought into range: a negative number becomes 0, and a unit
// outside kSizeUnits, such as 7 of five units, becomes 0 (bytes), so it can serve as an index.
SizeBound ReadBound(wxFileConfig& config, const wxString& key)
{
    SizeBound bound;
    bound.use = config.ReadBool(key + "_USE", false);
    bound.number = static_cast<unsigned>(std::max(0L, config.ReadLong(key, 0)));
    const long unit = config.ReadLong(key + "_UNIT", 0);
    bound.unit = unit >= 0 && unit < static_cast<long>(std::size(kSizeUnits)) ? static_cast<unsigned>(unit) : 0;
    return bound;
}

// The number and unit are written even when the bound is switched off, so they come back when it
// is switched on again. The key names must match those in ReadBound.
void WriteBound(wxFileConfig& config, const wxString& key, const SizeBound& bound)
{
    config.Write(key + "_USE", bound.use);
    config.Write(key, static_cast<long>(bound.number));
    config.Write(key + "_UNIT", static_cast<long>(bound.unit));
}
} // namespace

std::uint64_t SizeBound::Bytes() const
{
    // Widened to 64 bits before multiplying: 4 GiB is 4 times 1024 three times over, 4294967296,
    // one more than a 32-bit unsigned can hold. For 20 MiB, unit 2 gives two rounds and 20971520.
    std::uint64_t bytes = number;
    for (unsigned k = 0; k < unit; ++k)
        bytes *= 1024;
    return bytes;
}

SearchSettings SearchSettings::Load(wxFileConfig& config)
{
    LiteralValues literal(config);
    SearchSettings settings;
    // Entries are numbered from 1 up to the stored count, and one that is missing or empty is
    // skipped: a count of 3 without FOLDER_2 gives two folders. A count of zero or less gives
    // none.
    const long folders = config.ReadLong("SEARCH/FOLDER_COUNT", 0);
    for (long k = 1; k <= folders; ++k)
    {
        const wxString path = config.Read(wxString::Format("SEARCH/FOLDER_%ld", k), "");
        if (!path.empty())
            settings.folders.push_back({path, config.ReadBool(wxString::Format("SEARCH/REFERENCE_%ld", k), false)});
    }
    // The freshly made settings supply the fallback values, so the defaults are stated only once,
    // in the struct.
    settings.subFolders = config.ReadBool("SEARCH/SUB_FOLDERS", settings.subFolders);
    settings.hidden = config.ReadBool("SEARCH/HIDDEN", settings.hidden);
    settings.useFilespec = config.ReadBool("SEARCH/USE_FILESPEC", settings.useFilespec);
    settings.filespec = config.Read("SEARCH/FILESPEC", settings.filespec);
    const long excludes = config.ReadLong("SEARCH/EXCLUDE_COUNT", 0);
    for (long k = 1; k <= excludes; ++k)
    {
        const wxString glob = config.Read(wxString::Format("SEARCH/EXCLUDE_%ld", k), "");
        if (!glob.empty())
            settings.excludes.push_back(glob);
    }
    settings.atLeast = ReadBound(config, "SEARCH/MIN_SIZE");
    settings.atMost = ReadBound(config, "SEARCH/MAX_SIZE");
    settings.oneFileSystem = config.ReadBool("SEARCH/ONE_FILE_SYSTEM", settings.oneFileSystem);
    settings.searchTrash = config.ReadBool("SEARCH/SEARCH_TRASH", settings.searchTrash);
    settings.digestCache = config.ReadBool("SEARCH/DIGEST_CACHE", settings.digestCache);
    return settings;
}

void SearchSettings::Save(wxFileConfig& config) const
{
    // The lists are written whole: entries of a longer list before would linger.
    config.DeleteGroup("SEARCH");
    config.Write("SEARCH/FOLDER_COUNT", static_cast<long>(folders.size()));
    for (std::size_t k = 0; k < folders.size(); ++k)
    {
        // Counting from k + 1 matches the numbering Load reads; the folder and its reference flag
        // share the number.
        config.Write(wxString::Format("SEARCH/FOLDER_%zu", k + 1), folders[k].path);
        config.Write(wxString::Format("SEARCH/REFERENCE_%zu", k + 1), folders[k].reference);
    }
    config.Write("SEARCH/SUB_FOLDERS", subFolders);
    config.Write("SEARCH/HIDDEN", hidden);
    config.Write("SEARCH/USE_FILESPEC", useFilespec);
    config.Write("SEARCH/FILESPEC", filespec);
    config.Write("SEARCH/EXCLUDE_COUNT", static_cast<long>(excludes.size()));
    for (std::size_t k = 0; k < excludes.size(); ++k)
        config.Write(wxString::Format("SEARCH/EXCLUDE_%zu", k + 1), excludes[k]);
    WriteBound(config, "SEARCH/MIN_SIZE", atLeast);
    WriteBound(config, "SEARCH/MAX_SIZE", atMost);
    config.Write("SEARCH/ONE_FILE_SYSTEM", oneFileSystem);
    config.Write("SEARCH/SEARCH_TRASH", searchTrash);
    config.Write("SEARCH/DIGEST_CACHE", digestCache);
}

// The job is built in a local and moved into `job` only at the very end, so a refusal leaves the
// caller's job untouched. No value returned means success.
std::optional<wxString> SearchSettings::MakeJob(SearchJob& job) const
{
    SearchJob made;
    made.searchSubFolders = subFolders;
    made.includeHidden = hidden;
    // A ticked box with no pattern counts as no filter, and the pattern of an unticked box is not
    // passed on.
    made.useFilespec = useFilespec && !filespec.empty();
    made.filespec = made.useFilespec ? filespec : wxString();
    made.excludes = excludes;
    // A bound that is not in use leaves the job's own default limit, which then takes part in the
    // comparison below. At least 2 MiB with at most 1 MiB is refused (2097152 > 1048576); equal
    // limits pass.
    if (atLeast.use)
        made.sizeRange.min = atLeast.Bytes();
    if (atMost.use)
        made.sizeRange.max = atMost.Bytes();
    if (made.sizeRange.min > made.sizeRange.max)
        return "The smallest size is larger than the largest: no file would be searched.";
    made.oneFileSystem = oneFileSystem;
    made.searchTrash = searchTrash;
    if (digestCache)
    {
        made.digestCacheFile = FileNameFromBytes(DefaultDigestCacheFile());
        if (made.digestCacheFile.empty())
            return "No place for the digest cache: HOME is not set.";
    }
    // Nothing is written: the groups go to the review window, and a search that finds
    // none says how many files it searched.
    made.keepGroups = true;
    made.writeEmptyResult = true;
    if (folders.empty())
        return "Add a folder to search.";
    // One folder that is not a reference is enough. The empty list is refused before this, so that
    // it gets its own message.
    bool copiesSought = false;
    for (const SearchFolder& folder : folders)
        copiesSought = copiesSought || !folder.reference;
    if (!copiesSought)
        return "Only reference folders given: no folder to search for copies.";
    // Not only a check: this call also puts the folders into the job, which is why it works on
    // `made` itself.
    if (const std::optional<wxString> refused = SetSearchFolders(made, folders))
        return *refused;
    job = std::move(made);
    return std::nullopt;
}
