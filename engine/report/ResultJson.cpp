#include "engine/report/ResultJson.h"

#include "Common/AppTexts.h"

#include <cstdio>

#include <wx/base64.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/model/FileEntries.h"
#include "engine/model/ResultTotals.h"

namespace
{
using Json = nlohmann::ordered_json;

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

std::string Dump(const Json& value)
{
    // Every text was made valid UTF-8 on its way in; "replace" keeps a stray byte in
    // an option given by a caller from throwing halfway through the file.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Member(const std::string& key, const Json& value) { return Dump(key) + ": " + Dump(value); }

// `key` with the shown form of `bytes`, and `key`_bytes when that is not the name itself.
// Members as text rather than a JSON object: this runs once per file.
std::string PathMembers(const std::string& key, const std::string& bytes)
{
    const std::string shown = Utf8(zsFileCommon::DisplayNameFromBytes(bytes));
    std::string members = Member(key, shown);
    if (shown != bytes)
        members += ", " + Member(key + "_bytes", Utf8(wxBase64Encode(bytes.data(), bytes.size())));
    return members;
}

// Checks every write; after the first failure the rest are skipped. Plain stdio rather
// than wxFFile, which logs each failure itself: a write error is reported once.
class Output
{
public:
    explicit Output(const wxString& path) : m_file(std::fopen(FileNameToBytes(path).c_str(), "we")), m_ok(m_file) {}
    ~Output()
    {
        if (m_file)
            std::fclose(m_file);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    bool IsOpened() const { return m_file; }
    Output& operator<<(const std::string& text)
    {
        m_ok = m_ok && std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
        return *this;
    }
    // Buffered writes may fail only here (a full disk): a result cut short must not pass.
    bool Finish()
    {
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return m_ok && closed;
    }

private:
    std::FILE* m_file;
    bool m_ok;
};
} // namespace

std::string JsonText(const wxString& text) { return Utf8(zsFileCommon::DisplayName(text)); }

bool WriteResultJson(const wxString& writePath, const wxString& outputFile, const FileEntries& entries,
                     const JsonRunFacts& facts, const std::function<bool()>& cancelled)
{
    Output out(writePath);
    if (!out.IsOpened())
    {
        zsFileCommon::OpenFailedMessage(outputFile);
        return false;
    }
    out << "{\n  " << Member("version", Utf8(AppTexts::VersionText())) << ",\n  "
        << PathMembers("start_folder", facts.startFolder) << ",\n  " << Member("options", facts.options) << ",\n  "
        << Member("files_searched", facts.filesSearched) << ",\n  \"groups\": [";

    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        if (cancelled())
            return false;
        if (entries.StartsGroup(i))
        {
            out << (i == 0 ? "\n    {" : "]},\n    {") << Member("sha256", Utf8(entries.DigestText(i))) << ", "
                << Member("size", entries[i].size) << ", \"files\": [";
        }
        else
        {
            out << ", ";
        }
        out << "{" << PathMembers("path", entries.Path(i)) << "}";
    }
    out << (entries.empty() ? "],\n" : "]}\n  ],\n");

    const ResultTotals totals = ComputeTotals(entries);
    out << "  " << Member("duplicates", totals.duplicates) << ",\n  "
        << Member("redundant_copies", totals.redundantCopies) << ",\n  "
        << Member("reclaimable_bytes", totals.reclaimableBytes) << ",\n  \"skipped\": [";
    for (std::size_t k = 0; k < facts.skipped.size(); ++k)
    {
        const SkippedItem& item = facts.skipped[k];
        out << (k == 0 ? "\n    {" : ",\n    {") << PathMembers("path", item.path) << ", "
            << Member("reason", Utf8(item.reason)) << "}";
    }
    out << (facts.skipped.empty() ? "]\n}\n" : "\n  ]\n}\n");

    if (out.Finish())
        return true;
    wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(outputFile, zsFileCommon::NameForm::Visible));
    return false;
}
