// SPDX-License-Identifier: MIT
#include "Common/zwxFileCommon.h"

#include <wx/log.h>

namespace zsFileCommon
{
// Walks the text once, toggling inQuotes at each quote character, and cuts the consumed part off
// `text`. With a comma as separator, "a""b",c gives a"b and leaves c. An unclosed quote makes the
// rest of the text, separators included, one field.
wxString NextField(wxString& text, wxChar separator)
{
    wxString field;
    bool inQuotes = false;
    wxChar previous = ' ';
    size_t pos = 0;
    const size_t length = text.length();
    while (pos < length)
    {
        const wxChar c = text[pos++];
        if (c == '"')
        {
            const bool wasInQuotes = inQuotes;
            inQuotes = !inQuotes;
            // A quote that reopens right after a closing one is a doubled quote, so one literal
            // quote is kept. The starting value of `previous` keeps a leading quote out of this
            // case.
            if (!wasInQuotes && previous == '"')
                field += '"';
            // With the quote itself as separator, the test below is never reached, so the closing
            // quote ends the field here.
            if (separator == '"' && wasInQuotes)
                break;
        }
        else if (c == separator && !inQuotes)
        {
            break;
        }
        else
        {
            field += c;
        }
        previous = c;
    }
    // The separator goes too, so each call on non-empty text shortens it, which is what ends the
    // loop in SplitFields.
    text.erase(0, pos);
    return field;
}

wxArrayString SplitFields(wxString text, wxChar separator)
{
    wxArrayString fields;
    while (!text.empty())
        fields.Add(NextField(text, separator));
    return fields;
}

std::string CsvQuote(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    if (text.find('"') == std::string_view::npos && text.find('\r') == std::string_view::npos)
    {
        quoted += text;
        quoted += '"';
        return quoted;
    }
    for (std::size_t k = 0; k < text.size(); ++k)
    {
        // Only the CR of a CR LF pair is dropped; a lone CR stays.
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')
            continue;
        if (text[k] == '"')
            quoted += '"';
        quoted += text[k];
    }
    quoted += '"';
    return quoted;
}

wxString EscapeMarkupText(wxString text)
{
    // The ampersand goes first: otherwise the one in "&lt;" would be escaped again.
    text.Replace(wxS("&"), wxS("&amp;"));
    text.Replace(wxS("<"), wxS("&lt;"));
    return text;
}

wxString EscapeHtmlText(const wxString& text)
{
    // Escaping comes before the blanks are replaced, so the ampersand of "&nbsp;" stays intact.
    const wxString escaped = EscapeMarkupText(text);
    wxString html;
    html.reserve(escaped.length());
    wxUniChar previous = ' ';
    for (auto c = escaped.begin(); c != escaped.end(); ++c)
    {
        // A blank is kept only between a non-blank and more text.
        const bool folded = *c == ' ' && (previous == ' ' || c + 1 == escaped.end());
        if (folded)
            html += wxS("&nbsp;");
        else
            html += *c;
        // Holds the source character, not what was written: of three blanks between words, the
        // first stays and the other two become "&nbsp;".
        previous = *c;
    }
    return html;
}

void TrimLeading(wxString& text, wxString chars)
{
    if (text.empty() || chars.empty())
        return;
    size_t n = 0;
    while (n < text.length() && chars.Find(text[n]) != wxNOT_FOUND)
        ++n;
    text.erase(0, n);
}

namespace
{
bool Normalized(const wxString& path, wxFileName& name)
{
    // Every normalization but case folding.
    name.Assign(path);
    // Environment variables and ~ are expanded, and a relative path becomes absolute from the
    // current directory.
    return name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                          wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
}
} // namespace

wxString GetFolder(wxString path)
{
    wxFileName name;
    return Normalized(path, name) ? name.GetPath(wxPATH_GET_VOLUME) : wxString();
}

wxString GetFullName(wxString path)
{
    wxFileName name;
    return Normalized(path, name) ? name.GetFullName() : wxString();
}

wxString GetExtension(wxString path)
{
    wxFileName name;
    return Normalized(path, name) ? name.GetExt() : wxString();
}

bool CanWriteFile(wxFileName file)
{
    // The Visible form escapes control characters, so a line end in a name cannot break up the
    // message.
    const wxString path = DisplayName(file.GetFullPath(), NameForm::Visible);
    if (!file.IsOk())
    {
        wxLogError("Error - invalid filename:\n%s\n", path);
        return false;
    }
    if (!wxFileName::DirExists(file.GetPath(wxPATH_GET_VOLUME)))
    {
        wxLogError("Error - folder does not exist:\n%s\n", path);
        return false;
    }
    if (!file.IsDirWritable())
    {
        wxLogError("Error - no write permission on this folder:\n%s\n", path);
        return false;
    }
    // A file that does not exist yet needs only the writable folder checked above.
    if (file.FileExists() && !file.IsFileWritable())
    {
        wxLogError("Error - File is in use, or you do not have write permission:\n%s\n", path);
        return false;
    }
    return true;
}

void OpenFailedMessage(wxString path)
{
    wxLogError("Error - Failed to open file:\n%s", DisplayName(path, NameForm::Visible));
}

void DefaultViewerFailMessage(wxString path)
{
    wxLogError("Failed to open file in default viewer:\n%s", DisplayName(path, NameForm::Visible));
}
} // namespace zsFileCommon
