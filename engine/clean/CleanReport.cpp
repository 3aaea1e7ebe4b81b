#include "engine/clean/CleanReport.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>
#include <wx/base64.h>

namespace
{
using Json = nlohmann::json;

// A refusal carries its reason up to the one place that reports it.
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

std::uint64_t Unsigned(const Json& object, const char* key, const std::string& where)
{
    return Member(object, key, &Json::is_number_unsigned, where).get<std::uint64_t>();
}

std::int64_t Signed(const Json& object, const char* key, const std::string& where)
{
    return Member(object, key, &Json::is_number_integer, where).get<std::int64_t>();
}

// "path_bytes" when present (the exact bytes), else "path".
std::string PathOf(const Json& file, const std::string& where)
{
    if (file.contains("path_bytes"))
    {
        const std::string text = Member(file, "path_bytes", &Json::is_string, where).get<std::string>();
        const wxMemoryBuffer bytes = wxBase64Decode(text.data(), text.size());
        if (text.empty() || bytes.IsEmpty())
            throw Refusal{where + " has no valid \"path_bytes\""};
        return std::string(static_cast<const char*>(bytes.GetData()), bytes.GetDataLen());
    }
    return Member(file, "path", &Json::is_string, where).get<std::string>();
}

ReportedFile FileOf(const Json& file, std::uint64_t size, const std::string& where)
{
    if (!file.is_object())
        throw Refusal{where + " is not an object"};
    ReportedFile read;
    read.path = PathOf(file, where);
    if (read.path.empty() || read.path[0] != '/' || read.path.back() == '/')
        throw Refusal{where + " has no absolute file path"};
    read.reference = Member(file, "reference", &Json::is_boolean, where).get<bool>();
    const Json& key = Member(file, "key", &Json::is_object, where);
    const std::string inKey = where + "'s key";
    read.key.id.device = Unsigned(key, "device", inKey);
    read.key.id.inode = Unsigned(key, "inode", inKey);
    read.key.size = Unsigned(key, "size", inKey);
    read.key.mtimeNs = Signed(key, "mtime_ns", inKey);
    read.key.ctimeNs = Signed(key, "ctime_ns", inKey);
    if (read.key.size != size)
        throw Refusal{inKey + " does not have the group's size"};
    return read;
}

std::vector<ReportedGroup> GroupsOf(const Json& report)
{
    if (!report.is_object() || !report.contains("version") || !report["version"].is_string() ||
        report["version"].get<std::string>().rfind("Twinlode ", 0) != 0 || !report.contains("start_folders") ||
        !report["start_folders"].is_array())
        throw Refusal{"not a Twinlode JSON result with file keys"};
    const Json& groups = Member(report, "groups", &Json::is_array, "the report");
    std::vector<ReportedGroup> read;
    std::set<std::string> paths;
    for (std::size_t g = 0; g < groups.size(); ++g)
    {
        const std::string where = "group " + std::to_string(g + 1);
        if (!groups[g].is_object())
            throw Refusal{where + " is not an object"};
        if (Member(groups[g], "sha256", &Json::is_string, where).get<std::string>().empty())
            throw Refusal{where + " has no valid \"sha256\""};
        const std::uint64_t size = Unsigned(groups[g], "size", where);
        const Json& files = Member(groups[g], "files", &Json::is_array, where);
        if (files.size() < 2)
            throw Refusal{where + " has fewer than two files"};
        ReportedGroup group;
        for (std::size_t f = 0; f < files.size(); ++f)
        {
            group.files.push_back(FileOf(files[f], size, where + ", file " + std::to_string(f + 1)));
            if (!paths.insert(group.files.back().path).second)
                throw Refusal{where + ", file " + std::to_string(f + 1) + " is listed twice"};
        }
        read.push_back(std::move(group));
    }
    return read;
}
} // namespace

bool ReadCleanReport(const std::string& path, std::vector<ReportedGroup>& groups, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        why = std::strerror(errno);
        return false;
    }
    try
    {
        groups = GroupsOf(Json::parse(in));
        return true;
    }
    catch (const Json::exception&)
    {
        why = "not a Twinlode JSON result with file keys";
    }
    catch (const Refusal& refusal)
    {
        why = refusal.why;
    }
    return false;
}
