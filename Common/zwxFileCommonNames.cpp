// SPDX-License-Identifier: MIT
// The shown forms of file names (see NameForm).
#include <cstdio>
#include <string>

#include <wx/strconv.h>

#include "Common/zwxFileCommon.h"

namespace zsFileCommon
{
namespace
{
// Maps each byte that is not valid UTF-8 to U+100000 + byte and back. The decoder is
// lenient beyond that: it also lets through encoded surrogates and sequences above
// U+10FFFF, which is why a shown form is never built from its output but from bytes.
wxMBConvUTF8& ByteExactConverter()
{
    static wxMBConvUTF8 converter(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return converter;
}

// Length of the valid UTF-8 sequence that starts at `text[pos]`, with its code point
// in `code`; 0 when none starts there.
std::size_t DecodeAt(std::string_view text, std::size_t pos, char32_t& code)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t smallest;
    if (lead < 0x80)
    {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1F;
        smallest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0F;
        smallest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07;
        smallest = 0x10000;
    }
    else
    {
        return 0;
    }
    if (text.size() - pos < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k)
    {
        if ((byte(k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(k) & 0x3F);
    }
    const bool overlong = code < smallest;
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

bool IsHidden(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F)                        // controls
           || c == 0x061C || c == 0x200E || c == 0x200F                // bidirectional marks
           || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)  // embeddings, overrides, isolates
           || (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;  // noncharacters
}

bool Escapes(char32_t c, NameForm form)
{
    switch (form)
    {
    case NameForm::Visible:
        return IsHidden(c);
    case NameForm::Terminal:
        return c != '\n' && IsHidden(c);
    default:
        return false;
    }
}

void AppendHex(std::string& to, const char* format, unsigned value)
{
    char text[16];
    to.append(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, format, value)));
}

// True when the backslash at `text[pos]` would read as the start of an escape in the
// shown form: before x, u, U or another backslash, or before a character that is
// itself shown escaped.
bool ReadsAsEscape(std::string_view text, std::size_t pos, NameForm form)
{
    if (pos + 1 == text.size())
        return false;
    char32_t next = 0;
    if (DecodeAt(text, pos + 1, next) == 0)
        return true;
    return next == 'x' || next == 'u' || next == 'U' || next == '\\' || Escapes(next, form);
}

// Whether every byte is printable ASCII and none a backslash: then the shown form is the
// bytes as they are. Most names are, and a result shows hundreds of thousands of them;
// a loop without an early exit is vectorized.
bool PlainAscii(std::string_view bytes)
{
    bool plain = true;
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        plain &= byte >= 0x20 && byte < 0x7F && byte != '\\';
    }
    return plain;
}

// `ownBackslashes`: the text is a name, whose backslashes are its own; otherwise it is a
// text whose names are shown already, and its backslashes are theirs. Valid UTF-8.
std::string Shown(std::string_view bytes, NameForm form, bool ownBackslashes)
{
    if (PlainAscii(bytes))
        return std::string(bytes);
    std::string shown;
    shown.reserve(bytes.size());
    std::size_t kept = 0;  // bytes before this are in `shown`
    for (std::size_t pos = 0; pos < bytes.size();)
    {
        char32_t code = 0;
        const std::size_t length = DecodeAt(bytes, pos, code);
        const bool doubled = ownBackslashes && length == 1 && code == '\\' && ReadsAsEscape(bytes, pos, form);
        if (length > 0 && !doubled && !Escapes(code, form))
        {
            pos += length;
            continue;
        }
        shown.append(bytes.substr(kept, pos - kept));
        if (length == 0)
            AppendHex(shown, "\\x%02X", static_cast<unsigned char>(bytes[pos]));
        else if (doubled)
            shown.append("\\\\");
        else
            AppendHex(shown, code > 0xFFFF ? "\\U%08X" : "\\u%04X", code);
        pos += length == 0 ? 1 : length;
        kept = pos;
    }
    shown.append(bytes.substr(kept));
    return shown;
}

wxString FromShown(const std::string& shown) { return wxString::FromUTF8Unchecked(shown.data(), shown.size()); }

// Back to the bytes a text stands for; the converter encodes every code unit.
wxString ShownFromText(const wxString& text, NameForm form, bool ownBackslashes)
{
    const wxScopedCharBuffer bytes = text.mb_str(ByteExactConverter());
    return FromShown(Shown(std::string_view(bytes.data(), bytes.length()), form, ownBackslashes));
}
} // namespace

void UseByteExactFileNames()
{
    wxConvFileName = &ByteExactConverter();
}

wxString DisplayNameFromBytes(std::string_view bytes, NameForm form)
{
    return FromShown(Shown(bytes, form, true));
}

wxString QuotedName(std::string_view bytes)
{
    return "'" + DisplayNameFromBytes(bytes, NameForm::Visible) + "'";
}

std::string DisplayNameUtf8(std::string_view bytes, NameForm form)
{
    return Shown(bytes, form, true);
}

wxString DisplayName(const wxString& text, NameForm form)
{
    return ShownFromText(text, form, true);
}

wxString ShownText(const wxString& text, NameForm form)
{
    return ShownFromText(text, form, false);
}
} // namespace zsFileCommon
