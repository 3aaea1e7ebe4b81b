// SPDX-License-Identifier: MIT
#include "engine/report/ReadResult.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <wx/base64.h>

#include "Common/FileNameBytes.h"
#include "engine/model/BytePath.h"
#include "engine/os/FileDescriptor.h"

namespace
{
using Json = nlohmann::json;

const char* const kNotOurs = "not a Twinlode JSON result with file keys";
const char* const kOptions = "the report's \"options\"";

// A result nests six deep (a file's other name); a document nested much deeper is none,
// and would only cost memory for each level.
constexpr std::size_t kDeepest = 16;

// A refusal carries its reason up to the one place that reports it, out of the JSON
// parser's callback, which has no other way out.
struct Refusal
{
    std::string why;
};

const Json& Member(const Json& object, const char* key, bool (Json::*is)() const, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end() || !((*found).*is)())
        throw Refusal{where + " has no valid \"" + key + "\""};
    return *found;
}

// The member when there is one: a result made by hand may leave it out.
const Json* Optional(const Json& object, const char* key, bool (Json::*is)() const, const std::string& where)
{
    return object.contains(key) ? &Member(object, key, is, where) : nullptr;
}

std::uint64_t Unsigned(const Json& object, const char* key, const std::string& where)
{
    return Member(object, key, &Json::is_number_unsigned, where).get<std::uint64_t>();
}

std::int64_t Signed(const Json& object, const char* key, const std::string& where)
{
    return Member(object, key, &Json::is_number_integer, where).get<std::int64_t>();
}

// Whether `path` is absolute and made of plain names: the path the file system will be
// asked for is the path the report shows, with nothing to climb out through.
bool IsPlainAbsolute(const std::string& path)
{
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return false;
    if (path == "/")
        return true;
    for (std::size_t begin = 1;;)
    {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view name(path.data() + begin, end - begin);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (end == path.size())
            return true;
        begin = end + 1;
    }
}

// "path_bytes" when present (the exact bytes), else "path"; plain and absolute.
std::string PathOf(const Json& item, const std::string& where)
{
    std::string path;
    if (item.contains("path_bytes"))
    {
        const std::string& text = Member(item, "path_bytes", &Json::is_string, where).get_ref<const std::string&>();
        const wxMemoryBuffer bytes = wxBase64Decode(text.data(), text.size());
        if (text.empty() || bytes.IsEmpty())
            throw Refusal{where + " has no valid \"path_bytes\""};
        path.assign(static_cast<const char*>(bytes.GetData()), bytes.GetDataLen());
    }
    else
        path = Member(item, "path", &Json::is_string, where).get<std::string>();
    if (!IsPlainAbsolute(path))
        throw Refusal{where + " has no absolute path of plain names"};
    return path;
}

// A file of a group without its other names, which are read one by one.
ReportedFile KeyedFileOf(const Json& file, const std::string& where)
{
    ReportedFile read;
    read.path = PathOf(file, where);
    if (read.path == "/")
        throw Refusal{where + " has no absolute path of plain names"};
    read.reference = Member(file, "reference", &Json::is_boolean, where).get<bool>();
    const Json& key = Member(file, "key", &Json::is_object, where);
    const std::string inKey = where + "'s key";
    read.key.id.device = Unsigned(key, "device", inKey);
    read.key.id.inode = Unsigned(key, "inode", inKey);
    read.key.size = Unsigned(key, "size", inKey);
    read.key.mtimeNs = Signed(key, "mtime_ns", inKey);
    read.key.ctimeNs = Signed(key, "ctime_ns", inKey);
    if (file.contains("shared_bytes"))
    {
        read.sharedBytes = Unsigned(file, "shared_bytes", where);
        if (read.sharedBytes > read.key.size)
            throw Refusal{where + " has a \"shared_bytes\" above its size"};
    }
    return read;
}

// The digest that "sha256" gives as 64 hexadecimal digits, as the results write it.
std::optional<Sha256Digest> DigestOf(const std::string& text)
{
    Sha256Digest digest;
    if (text.size() != 2 * digest.size())
        return std::nullopt;
    const auto nibble = [](char c) {
        const char* const digits = "0123456789ABCDEFabcdef";
        const char* const at = std::strchr(digits, c);
        return c == '\0' || !at ? -1 : at - digits < 16 ? at - digits : at - digits - 6;
    };
    for (std::size_t k = 0; k < digest.size(); ++k)
    {
        const auto high = nibble(text[2 * k]), low = nibble(text[2 * k + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[k] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
}

// Every path below a start folder, and none listed twice.
void CheckPaths(const ResultGroups& groups, const std::vector<std::string>& folders)
{
    // Each path with the group and file that list it, in the report's order.
    const auto forEachPath = [&groups](const auto& visit) {
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (std::size_t f = 0; f < groups[g].files.size(); ++f)
            {
                const ReportedFile& file = groups[g].files[f];
                for (std::size_t k = 0; k <= file.otherNames.size(); ++k)
                    visit(k == 0 ? file.path : file.otherNames[k - 1], g, f);
            }
    };
    const auto where = [](std::size_t g, std::size_t f) {
        return "group " + std::to_string(g + 1) + ", file " + std::to_string(f + 1);
    };
    // Pointers sorted rather than a set of copies: a report of millions of files is
    // checked without holding its paths twice.
    std::vector<const std::string*> listed;
    std::size_t count = 0;
    for (const ReportedGroup& group : groups)
        for (const ReportedFile& file : group.files)
            count += 1 + file.otherNames.size();
    listed.reserve(count);
    forEachPath([&](const std::string& path, std::size_t g, std::size_t f) {
        const auto below = [&path](const std::string& folder) { return BytePath::IsBelow(path, folder); };
        if (std::none_of(folders.begin(), folders.end(), below))
            throw Refusal{where(g, f) + " lies in none of the report's start folders"};
        listed.push_back(&path);
    });
    std::sort(listed.begin(), listed.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    const auto twice = std::adjacent_find(listed.begin(), listed.end(),
                                          [](const std::string* a, const std::string* b) { return *a == *b; });
    if (twice == listed.end())
        return;
    // The first path listed twice, in byte order, where it is listed the second time.
    const std::string& path = **twice;
    bool seen = false;
    forEachPath([&](const std::string& other, std::size_t g, std::size_t f) {
        if (other != path)
            return;
        if (seen)
            throw Refusal{where(g, f) + " is listed twice"};
        seen = true;
    });
}

// The report's bytes as the parser takes them, one at a time. The parser holds the
// bytes of the text it reads and those since the last one began: a stretch of more
// than kLongest bytes without a quote ends the input there, as if the file ended, so
// that no value and no run of brackets costs more memory than that.
class ReportBytes
{
public:
    explicit ReportBytes(std::FILE* file) : m_file(file) { Next(); }

    // Why the input ended early; none when it did not.
    const std::optional<std::string>& Cut() const { return m_cut; }

    class Iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        explicit Iterator(ReportBytes* bytes = nullptr) : m_bytes(bytes) {}
        char operator*() const { return static_cast<char>(m_bytes->m_byte); }
        Iterator& operator++()
        {
            m_bytes->Next();
            return *this;
        }
        bool operator==(const Iterator& other) const { return Ended() == other.Ended(); }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        bool Ended() const { return !m_bytes || m_bytes->m_byte == EOF; }
        ReportBytes* m_bytes;
    };
    Iterator begin() { return Iterator(this); }
    static Iterator end() { return Iterator(); }

private:
    void Next()
    {
        if (m_cut)
            return;
        m_byte = std::getc(m_file);
        if (m_byte == EOF)
            return;
        if (m_byte == '"' && !m_escaped)
        {
            m_inText = !m_inText;
            m_stretch = 0;
        }
        m_escaped = m_inText && m_byte == '\\' && !m_escaped;
        if (++m_stretch > kLongest)
        {
            m_cut = "a text, or a stretch between texts, longer than 1 MiB";
            m_byte = EOF;
        }
    }

    // A path of thousands of names, each escaped, fits many times over.
    static constexpr std::size_t kLongest = 1 << 20;
    std::FILE* m_file;
    int m_byte = EOF;
    bool m_inText = false, m_escaped = false;
    std::size_t m_stretch = 0;
    std::optional<std::string> m_cut;
};

// The result's members as the parser meets them. Each element of a list (a start
// folder, a group, a file, another name, an exclusion, a skipped item) is taken when
// it is parsed and dropped from the document; what is left of the document is small:
// its version, its options and its count. A member of no known place is dropped
// unbuilt, and nesting deeper than kDeepest ends the reading.
//
// The refusals keep the order in which a report was checked when it was read whole: a
// group's own faults before those of its files, a file's in the order of its members,
// and the faults of the groups before those of the rest of the report.
class ResultReader
{
public:
    bool operator()(int depth, Json::parse_event_t event, Json& parsed)
    {
        using Event = Json::parse_event_t;
        const bool ends = event == Event::object_end || event == Event::array_end;
        // A container the parser dropped ends without an event: the depth says where it is.
        const std::size_t open = static_cast<std::size_t>(depth) + (ends ? 1 : 0);
        if (m_open.size() > open)
            m_open.resize(open);
        switch (event)
        {
        case Event::key:
            m_member = MemberPlace(m_open.back().place, parsed.get_ref<const std::string&>());
            return m_member != Place::Dropped;
        case Event::value: return Value(parsed);
        case Event::object_start: return Start(Shape::Object);
        case Event::array_start: return Start(Shape::List);
        case Event::object_end:
        case Event::array_end:
        {
            const Frame closed = m_open.back();
            m_open.pop_back();
            return End(closed, parsed);
        }
        }
        return true;
    }

    // What the document left, with what was taken from it, as `result`.
    void Finish(const Json& report, SearchResult& result)
    {
        if (!report.is_object() || !report.contains("version") || !report["version"].is_string() ||
            report["version"].get<std::string>().rfind("Twinlode ", 0) != 0 || !report.contains("start_folders") ||
            !report["start_folders"].is_array())
            throw Refusal{kNotOurs};
        Member(report, "groups", &Json::is_array, "the report");
        if (m_groupNotAnObject)
            throw Refusal{"a group is not an object"};
        if (m_startFolderRefused)
            throw Refusal{*m_startFolderRefused};
        CheckPaths(m_groups, m_startFolders);

        SearchJob job;
        if (report.contains("options"))
            ReadOptions(report["options"], job);
        const Json* filesSearched = Optional(report, "files_searched", &Json::is_number_unsigned, "the report");
        if (m_skippedRefused)
            throw Refusal{*m_skippedRefused};

        // One folder searched for copies is the start folder alone, as the faces give it.
        if (m_startFolders.size() > 1 || std::find(m_roles.begin(), m_roles.end(), true) != m_roles.end())
            for (std::size_t k = 0; k < m_startFolders.size(); ++k)
                job.folders.push_back({FileNameFromBytes(m_startFolders[k]), m_roles[k]});
        if (!m_startFolders.empty())
            job.startFolder = FileNameFromBytes(m_startFolders.front());
        result.job = std::move(job);
        result.filesSearched = filesSearched ? filesSearched->get<std::uint64_t>() : 0;
        result.skipped = std::move(m_skipped);
        result.groups = std::make_shared<const ResultGroups>(std::move(m_groups));
    }

private:
    // Where a value stands in a result. A Kept member stays in the document as parsed
    // (what is left of a container there is refused by the check of its type).
    enum class Place
    {
        Dropped,
        Report,
        Kept,
        StartFolders,
        StartFolder,
        Options,
        Excludes,
        Groups,
        Group,
        Files,
        File,
        Key,
        OtherNames,
        OtherName,
        SkippedItems,
        SkippedItem,
    };

    enum class Shape
    {
        Object,
        List,
        Scalar,
    };

    struct Frame
    {
        Place place;
        Shape shape;
        std::size_t elements = 0;  // of a list, so far
    };

    static Place MemberPlace(Place object, const std::string& key)
    {
        const auto kept = [&key](std::initializer_list<const char*> keys) {
            const bool known = std::any_of(keys.begin(), keys.end(), [&key](const char* k) { return key == k; });
            return known ? Place::Kept : Place::Dropped;
        };
        switch (object)
        {
        case Place::Report:
            return key == "start_folders" ? Place::StartFolders
                   : key == "options"     ? Place::Options
                   : key == "groups"      ? Place::Groups
                   : key == "skipped"     ? Place::SkippedItems
                                          : kept({"version", "files_searched"});
        case Place::StartFolder: return kept({"path", "path_bytes", "reference"});
        case Place::Options:
            return key == "excludes" ? Place::Excludes
                                     : kept({"sub_folders", "hidden", "use_filespec", "filespec", "min_size",
                                             "max_size", "one_file_system"});
        case Place::Group: return key == "files" ? Place::Files : kept({"sha256", "size"});
        case Place::File:
            return key == "key"           ? Place::Key
                   : key == "other_names" ? Place::OtherNames
                                          : kept({"path", "path_bytes", "reference", "shared_bytes"});
        case Place::Key: return kept({"device", "inode", "size", "mtime_ns", "ctime_ns"});
        case Place::OtherName: return kept({"path", "path_bytes"});
        case Place::SkippedItem: return kept({"path", "path_bytes", "reason"});
        default: return Place::Dropped;
        }
    }

    // An object or a list begins: the report itself, an element of the list open, or
    // the value of the member whose key came last.
    bool Start(Shape shape)
    {
        if (m_open.size() >= kDeepest)
            throw Refusal{"nested too deeply"};
        Place place = m_member;
        if (m_open.empty())
            place = shape == Shape::Object ? Place::Report : Place::Dropped;
        else if (m_open.back().shape == Shape::List)
            place = Element(shape);
        m_open.push_back({place, shape});
        if (place == Place::Group)
        {
            m_files.clear();
            m_fileRefused.reset();
            m_filesListed = 0;
        }
        if (place == Place::File)
        {
            m_fileWhere = "group " + std::to_string(m_groups.size() + 1) + ", file " +
                          std::to_string(m_open[m_open.size() - 2].elements);
            m_otherNames.clear();
            m_otherNameRefused.reset();
        }
        return place != Place::Dropped;
    }

    bool Value(const Json& parsed)
    {
        if (m_open.empty())
            return true;  // a document of one value, which Finish refuses
        if (m_open.back().shape != Shape::List)
            return m_member != Place::Dropped;
        if (m_open.back().place == Place::Excludes && parsed.is_string())
        {
            ++m_open.back().elements;
            m_excludes.push_back(wxString::FromUTF8(parsed.get_ref<const std::string&>()));
            return false;
        }
        Element(Shape::Scalar);
        return false;
    }

    // Counts an element of the open list and gives its place: Dropped for one that is
    // not of the shape due there, after saying why.
    Place Element(Shape shape)
    {
        Frame& list = m_open.back();
        ++list.elements;
        if (list.place == Place::Excludes)
        {
            if (!m_excludeRefused)
                m_excludeRefused = std::string(kOptions) + " has no valid \"excludes\"";
            return Place::Dropped;
        }
        const Place place = list.place == Place::StartFolders ? Place::StartFolder
                            : list.place == Place::Groups     ? Place::Group
                            : list.place == Place::Files      ? Place::File
                            : list.place == Place::OtherNames ? Place::OtherName
                            : list.place == Place::SkippedItems ? Place::SkippedItem
                                                                : Place::Dropped;
        if (shape == Shape::Object || place == Place::Dropped)
            return place;
        // Only the first fault of each kind is told.
        const std::string notAnObject = " " + std::to_string(list.elements) + " is not an object";
        if (place == Place::StartFolder && !m_startFolderRefused)
            m_startFolderRefused = "start folder" + notAnObject;
        if (place == Place::Group)
            m_groupNotAnObject = true;
        if (place == Place::File && !m_fileRefused)
            m_fileRefused = FileRefusal{"group " + std::to_string(m_groups.size() + 1) + ", file" + notAnObject, false};
        if (place == Place::OtherName && !m_otherNameRefused)
            m_otherNameRefused = m_fileWhere + "'s other name" + notAnObject;
        if (place == Place::SkippedItem && !m_skippedRefused)
            m_skippedRefused = "skipped item" + notAnObject;
        return Place::Dropped;
    }

    // Takes an element that ends; false drops it from the document.
    bool End(const Frame& closed, const Json& parsed)
    {
        switch (closed.place)
        {
        case Place::StartFolder: TakeStartFolder(parsed); return false;
        case Place::Group: TakeGroup(parsed); return false;
        case Place::Files:
            m_filesListed = closed.elements;
            return true;
        case Place::File: TakeFile(parsed); return false;
        case Place::OtherName: TakeOtherName(parsed); return false;
        case Place::SkippedItem: TakeSkippedItem(parsed); return false;
        default: return true;
        }
    }

    void TakeStartFolder(const Json& folder)
    {
        if (m_startFolderRefused)
            return;
        const std::string where = "start folder " + std::to_string(m_startFolders.size() + 1);
        try
        {
            std::string path = PathOf(folder, where);
            m_roles.push_back(Member(folder, "reference", &Json::is_boolean, where).get<bool>());
            m_startFolders.push_back(std::move(path));
        }
        catch (const Refusal& refusal)
        {
            m_startFolderRefused = refusal.why;
        }
    }

    void TakeGroup(const Json& group)
    {
        const std::string where = "group " + std::to_string(m_groups.size() + 1);
        const std::string& digest = Member(group, "sha256", &Json::is_string, where).get_ref<const std::string&>();
        if (digest.empty())
            throw Refusal{where + " has no valid \"sha256\""};
        const std::uint64_t size = Unsigned(group, "size", where);
        Member(group, "files", &Json::is_array, where);
        if (m_filesListed < 2)
            throw Refusal{where + " has fewer than two files"};
        // Each file's own faults, then its size against the group's, then its other
        // names. The files before the first refused one are kept, and so is that one when
        // only its other names are at fault.
        for (std::size_t f = 0; f < m_files.size(); ++f)
            if (m_files[f].key.size != size)
                throw Refusal{where + ", file " + std::to_string(f + 1) + "'s key does not have the group's size"};
        if (m_fileRefused)
            throw Refusal{m_fileRefused->why};
        const std::optional<Sha256Digest> read = DigestOf(digest);
        if (!read)
            throw Refusal{where + " has no valid \"sha256\""};
        m_groups.push_back({std::move(m_files), *read});
        m_files = {};
    }

    // A file's own faults come before its size is checked against its group's (which
    // may be listed after its files); those of its other names, after.
    void TakeFile(const Json& file)
    {
        if (m_fileRefused)
            return;
        try
        {
            m_files.push_back(KeyedFileOf(file, m_fileWhere));
        }
        catch (const Refusal& refusal)
        {
            m_fileRefused = FileRefusal{refusal.why, false};
            return;
        }
        try
        {
            if (file.contains("other_names"))
                Member(file, "other_names", &Json::is_array, m_fileWhere);
            if (m_otherNameRefused)
                throw Refusal{*m_otherNameRefused};
            m_files.back().otherNames = std::move(m_otherNames);
        }
        catch (const Refusal& refusal)
        {
            m_fileRefused = FileRefusal{refusal.why, true};
        }
    }

    void TakeOtherName(const Json& name)
    {
        if (m_otherNameRefused)
            return;
        const std::string where = m_fileWhere + "'s other name " + std::to_string(m_otherNames.size() + 1);
        try
        {
            m_otherNames.push_back(PathOf(name, where));
        }
        catch (const Refusal& refusal)
        {
            m_otherNameRefused = refusal.why;
        }
    }

    void TakeSkippedItem(const Json& item)
    {
        if (m_skippedRefused)
            return;
        const std::string where = "skipped item " + std::to_string(m_skipped.size() + 1);
        try
        {
            std::string path = PathOf(item, where);
            const std::string& reason = Member(item, "reason", &Json::is_string, where).get_ref<const std::string&>();
            m_skipped.push_back({std::move(path), wxString::FromUTF8(reason)});
        }
        catch (const Refusal& refusal)
        {
            m_skippedRefused = refusal.why;
        }
    }

    void ReadOptions(const Json& options, SearchJob& job)
    {
        if (!options.is_object())
            throw Refusal{std::string(kOptions) + " is not an object"};
        const auto flag = [&options](const char* key, bool& to) {
            if (const Json* value = Optional(options, key, &Json::is_boolean, kOptions))
                to = value->get<bool>();
        };
        flag("sub_folders", job.searchSubFolders);
        flag("hidden", job.includeHidden);
        flag("use_filespec", job.useFilespec);
        if (const Json* filespec = Optional(options, "filespec", &Json::is_string, kOptions))
            job.filespec = wxString::FromUTF8(filespec->get_ref<const std::string&>());
        Optional(options, "excludes", &Json::is_array, kOptions);
        if (m_excludeRefused)
            throw Refusal{*m_excludeRefused};
        job.excludes = std::move(m_excludes);
        if (const Json* min = Optional(options, "min_size", &Json::is_number_unsigned, kOptions))
            job.sizeRange.min = min->get<std::uint64_t>();
        // null: no upper bound, as written.
        if (options.contains("max_size") && !options["max_size"].is_null())
            job.sizeRange.max = Unsigned(options, "max_size", kOptions);
        flag("one_file_system", job.oneFileSystem);
    }

    struct FileRefusal
    {
        std::string why;
        bool afterSize;  // a fault of its other names
    };

    std::vector<Frame> m_open;        // the containers open, outermost first
    Place m_member = Place::Dropped;  // of the member whose key came last

    std::vector<std::string> m_startFolders;
    std::vector<bool> m_roles;  // reference or not, per start folder
    std::optional<std::string> m_startFolderRefused;
    std::vector<wxString> m_excludes;
    std::optional<std::string> m_excludeRefused;
    ResultGroups m_groups;
    bool m_groupNotAnObject = false;
    // The group being read: its files so far, up to the first refused one.
    std::vector<ReportedFile> m_files;
    std::optional<FileRefusal> m_fileRefused;
    std::size_t m_filesListed = 0;
    // The file being read, and its other names so far.
    std::string m_fileWhere;
    std::vector<std::string> m_otherNames;
    std::optional<std::string> m_otherNameRefused;
    std::vector<SkippedItem> m_skipped;
    std::optional<std::string> m_skippedRefused;
};

struct CloseFile
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

Problem SystemError(int error) { return {Problem::Kind::IoError, std::strerror(error), error}; }

// The report opened to read: a regular file, or nothing with `why`.
std::unique_ptr<std::FILE, CloseFile> OpenReport(const std::string& path, Trouble& why)
{
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0)
    {
        why = SystemError(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode))
    {
        why = Problem{Problem::Kind::NotAllowed, S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file"};
        return nullptr;
    }
    std::unique_ptr<std::FILE, CloseFile> file(fdopen(fd.get(), "rb"));
    if (!file)
        why = SystemError(errno);
    else
        fd.release();
    return file;
}
} // namespace

Trouble ReadResult(const std::string& path, SearchResult& result)
{
    Trouble why;
    const auto file = OpenReport(path, why);
    if (!file)
        return why;
    ReportBytes bytes(file.get());
    ResultReader reader;
    try
    {
        const Json report = Json::parse(bytes.begin(), bytes.end(), std::ref(reader));
        reader.Finish(report, result);
        return std::nullopt;
    }
    catch (const Json::exception&)
    {
        if (std::ferror(file.get()))
            return SystemError(errno);
        return Problem{Problem::Kind::NotAllowed, bytes.Cut() ? *bytes.Cut() : kNotOurs};
    }
    catch (const Refusal& refusal)
    {
        return Problem{Problem::Kind::NotAllowed, refusal.why};
    }
}
