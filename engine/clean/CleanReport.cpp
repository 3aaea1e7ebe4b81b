// SPDX-License-Identifier: MIT
#include "engine/clean/CleanReport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>
#include <wx/base64.h>

#include "engine/model/BytePath.h"
#include "engine/os/FileDescriptor.h"

namespace
{
using Json = nlohmann::json;

// Reads a JSON result into groups, checking all of it before the caller sees any. ReadCleanReport
// opens the file through OpenReport and lets the parser's callback hand each finished group object
// to GroupOf, which builds its files through FileOf and PathOf. What is left of the document goes
// to StartFoldersOf, and CheckPaths then holds the groups against those folders. A failed check
// throws a Refusal, which ReadCleanReport turns into the problem returned.
const char* const kNotOurs = "not a Twinlode JSON result with file keys";

// A refusal carries its reason up to the one place that reports it, out of the JSON
// parser's callback, which has no other way out.
struct Refusal
{
    std::string why;
};

// `is` is the type test to apply, and a missing member and one of the wrong type give the same
// refusal. The reference returned leads into `object`, so it lasts no longer than that.
const Json& Member(const Json& object, const char* key, bool (Json::*is)() const, const std::string& where)
{
    const auto found = object.find(key);
    if (found == object.end() || !((*found).*is)())
        throw Refusal{where + " has no valid \"" + key + "\""};
    return *found;
}

std::uint64_t Unsigned(const Json& object, const char* key, const std::string& where)
{
    return Member(object, key, &Json::is_number_unsigned, where).get<std::uint64_t>();
}

// is_number_integer holds for unsigned numbers too, so values with and without a minus sign pass.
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
    // Each round takes the name from `begin` to the next slash or the end. For "/a//b" the first
    // name is "a", then `begin` and `end` are both 3, and the empty name refuses the path. A
    // trailing slash fails in the same way: "/a/" ends in an empty name.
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
std::string PathOf(const Json& file, const std::string& where)
{
    std::string path;
    // A "path_bytes" that is present but invalid refuses the report; "path" is not tried in its
    // stead, as it may not hold the exact bytes.
    if (file.contains("path_bytes"))
    {
        const std::string text = Member(file, "path_bytes", &Json::is_string, where).get<std::string>();
        const wxMemoryBuffer bytes = wxBase64Decode(text.data(), text.size());
        if (text.empty() || bytes.IsEmpty())
            throw Refusal{where + " has no valid \"path_bytes\""};
        path.assign(static_cast<const char*>(bytes.GetData()), bytes.GetDataLen());
    }
    else
        path = Member(file, "path", &Json::is_string, where).get<std::string>();
    if (!IsPlainAbsolute(path))
        throw Refusal{where + " has no absolute path of plain names"};
    return path;
}

ReportedFile FileOf(const Json& file, std::uint64_t size, const std::string& where)
{
    if (!file.is_object())
        throw Refusal{where + " is not an object"};
    ReportedFile read;
    read.path = PathOf(file, where);
    // PathOf lets "/" through because a start folder may be the root; a listed file may not.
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
    // The files of a group have equal contents, so a key with another size contradicts its group.
    if (read.key.size != size)
        throw Refusal{inKey + " does not have the group's size"};
    if (file.contains("other_names"))
    {
        const Json& names = Member(file, "other_names", &Json::is_array, where);
        for (std::size_t k = 0; k < names.size(); ++k)
        {
            const std::string name = where + "'s other name " + std::to_string(k + 1);
            if (!names[k].is_object())
                throw Refusal{name + " is not an object"};
            read.otherNames.push_back(PathOf(names[k], name));
        }
    }
    return read;
}

ReportedGroup GroupOf(const Json& group, const std::string& where)
{
    if (!group.is_object())
        throw Refusal{where + " is not an object"};
    if (Member(group, "sha256", &Json::is_string, where).get<std::string>().empty())
        throw Refusal{where + " has no valid \"sha256\""};
    const std::uint64_t size = Unsigned(group, "size", where);
    const Json& files = Member(group, "files", &Json::is_array, where);
    if (files.size() < 2)
        throw Refusal{where + " has fewer than two files"};
    ReportedGroup read;
    read.files.reserve(files.size());
    for (std::size_t f = 0; f < files.size(); ++f)
        read.files.push_back(FileOf(files[f], size, where + ", file " + std::to_string(f + 1)));
    return read;
}

// The start folders of what remains of the report once its groups were taken.
std::vector<std::string> StartFoldersOf(const Json& report)
{
    // The order of these tests matters: operator[] on a const document needs an object that has
    // the key, so is_object and contains come before it.
    if (!report.is_object() || !report.contains("version") || !report["version"].is_string() ||
        report["version"].get<std::string>().rfind("Twinlode ", 0) != 0 || !report.contains("start_folders") ||
        !report["start_folders"].is_array())
        throw Refusal{kNotOurs};
    // Each group object was taken and dropped as it was parsed: anything left is not one.
    const Json& groups = Member(report, "groups", &Json::is_array, "the report");
    if (!groups.empty())
        throw Refusal{"a group is not an object"};
    std::vector<std::string> folders;
    const Json& listed = report["start_folders"];
    for (std::size_t k = 0; k < listed.size(); ++k)
    {
        const std::string where = "start folder " + std::to_string(k + 1);
        if (!listed[k].is_object())
            throw Refusal{where + " is not an object"};
        folders.push_back(PathOf(listed[k], where));
    }
    return folders;
}

// Every path below a start folder, and none listed twice.
void CheckPaths(const std::vector<ReportedGroup>& groups, const std::vector<std::string>& folders)
{
    // `path` points into the groups, which must stay unchanged while the list is in use. `group`
    // and `file` count from 0; the messages add 1.
    struct Listed
    {
        const std::string* path;
        std::size_t group, file;
    };
    std::vector<Listed> listed;
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t f = 0; f < groups[g].files.size(); ++f)
        {
            const ReportedFile& file = groups[g].files[f];
            // Place 0 stands for the file's own path and k for other name k - 1, so that every
            // name is held to the same two rules.
            for (std::size_t k = 0; k <= file.otherNames.size(); ++k)
            {
                const std::string& path = k == 0 ? file.path : file.otherNames[k - 1];
                const auto below = [&path](const std::string& folder) { return BytePath::IsBelow(path, folder); };
                if (std::none_of(folders.begin(), folders.end(), below))
                    throw Refusal{"group " + std::to_string(g + 1) + ", file " + std::to_string(f + 1) +
                                  " lies in none of the report's start folders"};
                listed.push_back({&path, g, f});
            }
        }
    // Sorted pointers rather than a set of copies: a report of millions of files is
    // checked without holding its paths twice.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return *a.path < *b.path; });
    const auto twice = std::adjacent_find(listed.begin(), listed.end(),
                                          [](const Listed& a, const Listed& b) { return *a.path == *b.path; });
    if (twice == listed.end())
        return;
    // The entry that comes later in the report is blamed: of group 1, file 2 and group 3, file 1,
    // the message names the latter.
    const Listed& later = std::max(*twice, *(twice + 1), [](const Listed& a, const Listed& b) {
        return std::make_pair(a.group, a.file) < std::make_pair(b.group, b.file);
    });
    throw Refusal{"group " + std::to_string(later.group + 1) + ", file " + std::to_string(later.file + 1) +
                  " is listed twice"};
}

struct CloseFile
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

Problem SystemError(int error) { return {Problem::Kind::IoError, std::strerror(error), error}; }

// The report opened to read: a regular file, or nothing with `why`.
std::unique_ptr<std::FILE, CloseFile> OpenReport(const std::string& path, Trouble& why)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO. The type is then
    // read from the descriptor, not from the path again, so it is that of the file opened.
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
    // fdopen takes the descriptor over only when it succeeds. Until release, `fd` still owns it
    // and closes it on failure; without release it would be closed twice.
    std::unique_ptr<std::FILE, CloseFile> file(fdopen(fd.get(), "rb"));
    if (!file)
        why = SystemError(errno);
    else
        fd.release();
    return file;
}
} // namespace

Trouble ReadCleanReport(const std::string& path, std::vector<ReportedGroup>& groups)
{
    Trouble why;
    const auto file = OpenReport(path, why);
    if (!file)
        return why;
    std::vector<ReportedGroup> read;
    std::string memberOfReport;  // the top-level member being read
    try
    {
        // Each group is taken as soon as it is parsed and dropped from the document, and
        // so is each skipped entry: the document never stands whole in memory.
        const Json report = Json::parse(file.get(), [&](int depth, Json::parse_event_t event, Json& parsed) {
            // The report itself is at depth 0, its keys at depth 1, and the objects in its member
            // arrays end at depth 2. The last key seen at depth 1 therefore tells which array an
            // object belongs to.
            if (depth == 1 && event == Json::parse_event_t::key)
                memberOfReport = parsed.get<std::string>();
            if (depth != 2 || event != Json::parse_event_t::object_end)
                return true;
            if (memberOfReport == "groups")
                read.push_back(GroupOf(parsed, "group " + std::to_string(read.size() + 1)));
            // False drops the object from the document. Start folders also end at depth 2, but
            // must stay for StartFoldersOf.
            return memberOfReport != "groups" && memberOfReport != "skipped";
        });
        CheckPaths(read, StartFoldersOf(report));
        // The caller's groups are replaced only here, after the last check, so a refusal leaves
        // them as they were.
        groups = std::move(read);
        return std::nullopt;
    }
    catch (const Json::exception&)
    {
        // To the parser a failed read looks like the end of the text, so the stream is asked
        // before the document is blamed.
        if (std::ferror(file.get()))
            return SystemError(errno);
        return Problem{Problem::Kind::NotAllowed, kNotOurs};
    }
    catch (const Refusal& refusal)
    {
        return Problem{Problem::Kind::NotAllowed, refusal.why};
    }
}
